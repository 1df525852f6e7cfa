#include "renderer/internal/GLFunctions.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

namespace gale::detail {

namespace {

GLFunctions makeRealTable() {
    GLFunctions f{};
    f.useProgram = glUseProgram;
    f.deleteProgram = glDeleteProgram;
    f.enable = glEnable;
    f.disable = glDisable;
    f.blendFunc = glBlendFunc;
    f.activeTexture = glActiveTexture;
    f.bindTexture = glBindTexture;
    f.deleteTextures = glDeleteTextures;
    // GLES2 libraries export only core entry points; the extension is reached through EGL.
    f.bindVertexArrayOES =
        reinterpret_cast<PFNGLBINDVERTEXARRAYOESPROC>(eglGetProcAddress("glBindVertexArrayOES"));
    f.enableVertexAttribArray = glEnableVertexAttribArray;
    f.disableVertexAttribArray = glDisableVertexAttribArray;
    f.vertexAttribPointer = glVertexAttribPointer;
    f.uniform1i = glUniform1i;
    f.uniform1f = glUniform1f;
    f.uniform2f = glUniform2f;
    f.uniform3f = glUniform3f;
    f.uniform4f = glUniform4f;
    f.uniform1fv = glUniform1fv;
    f.uniform3fv = glUniform3fv;
    f.uniform4fv = glUniform4fv;
    f.uniformMatrix3fv = glUniformMatrix3fv;
    f.uniformMatrix4fv = glUniformMatrix4fv;
    f.drawElements = glDrawElements;
    return f;
}

} // namespace

const GLFunctions& realGLFunctions() {
    static const GLFunctions real = makeRealTable();
    return real;
}

GLFunctions& gl() {
    static GLFunctions current = realGLFunctions();
    return current;
}

} // namespace gale::detail

/*
 * Builds the table of real GLES2 entry points and hands out the one the engine calls through. The
 * core functions are taken by address from the GLES2 library, and the vertex-array and
 * buffer-mapping extension functions are looked up by name through eglGetProcAddress.
 * realGLFunctions keeps one immutable table built on its first call. gl() keeps a second, writable
 * table copied from it on gl()'s own first call. So the first call of gl() is also what triggers
 * the extension lookups.
 */
#include "renderer/internal/GLFunctions.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

namespace gale::detail {

namespace {

// Assigns every member of GLFunctions, in the order the header declares them, so a new member is
// easy to miss in either place.
GLFunctions makeRealTable() {
    // Value-initialising leaves every pointer null, so a member this function forgets to assign
    // stays null rather than holding garbage.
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

    f.getError = glGetError;
    f.pixelStorei = glPixelStorei;
    f.genTextures = glGenTextures;
    f.texParameteri = glTexParameteri;
    f.texImage2D = glTexImage2D;
    f.compressedTexImage2D = glCompressedTexImage2D;
    f.texSubImage2D = glTexSubImage2D;

    f.genBuffers = glGenBuffers;
    f.deleteBuffers = glDeleteBuffers;
    f.bindBuffer = glBindBuffer;
    f.bufferData = glBufferData;
    f.bufferSubData = glBufferSubData;
    f.drawElements = glDrawElements;
    f.drawArrays = glDrawArrays;
    f.lineWidth = glLineWidth;
    // Looked up through EGL like bindVertexArrayOES. These four extension pointers may be null, so
    // callers must test them before use.
    f.genVertexArraysOES =
        reinterpret_cast<PFNGLGENVERTEXARRAYSOESPROC>(eglGetProcAddress("glGenVertexArraysOES"));
    f.deleteVertexArraysOES =
        reinterpret_cast<PFNGLDELETEVERTEXARRAYSOESPROC>(eglGetProcAddress("glDeleteVertexArraysOES"));
    f.mapBufferOES = reinterpret_cast<PFNGLMAPBUFFEROESPROC>(eglGetProcAddress("glMapBufferOES"));
    f.unmapBufferOES = reinterpret_cast<PFNGLUNMAPBUFFEROESPROC>(eglGetProcAddress("glUnmapBufferOES"));

    f.clear = glClear;
    f.clearDepthf = glClearDepthf;
    f.depthFunc = glDepthFunc;
    f.depthMask = glDepthMask;
    f.cullFace = glCullFace;
    f.isEnabled = glIsEnabled;
    f.getBooleanv = glGetBooleanv;
    f.getFloatv = glGetFloatv;
    f.getIntegerv = glGetIntegerv;
    f.getString = glGetString;
    f.viewport = glViewport;
    f.scissor = glScissor;
    f.stencilFunc = glStencilFunc;
    f.stencilOp = glStencilOp;
    f.stencilMask = glStencilMask;
    f.colorMask = glColorMask;

    f.createProgram = glCreateProgram;
    f.createShader = glCreateShader;
    f.deleteShader = glDeleteShader;
    f.shaderSource = glShaderSource;
    f.compileShader = glCompileShader;
    f.getShaderiv = glGetShaderiv;
    f.getShaderInfoLog = glGetShaderInfoLog;
    f.attachShader = glAttachShader;
    f.bindAttribLocation = glBindAttribLocation;
    f.linkProgram = glLinkProgram;
    f.getProgramiv = glGetProgramiv;
    f.getProgramInfoLog = glGetProgramInfoLog;
    f.getActiveAttrib = glGetActiveAttrib;
    f.getAttribLocation = glGetAttribLocation;
    f.getActiveUniform = glGetActiveUniform;
    f.getUniformLocation = glGetUniformLocation;

    f.genFramebuffers = glGenFramebuffers;
    f.deleteFramebuffers = glDeleteFramebuffers;
    f.bindFramebuffer = glBindFramebuffer;
    f.framebufferTexture2D = glFramebufferTexture2D;
    f.framebufferRenderbuffer = glFramebufferRenderbuffer;
    f.checkFramebufferStatus = glCheckFramebufferStatus;
    f.genRenderbuffers = glGenRenderbuffers;
    f.deleteRenderbuffers = glDeleteRenderbuffers;
    f.bindRenderbuffer = glBindRenderbuffer;
    f.renderbufferStorage = glRenderbufferStorage;
    f.clearColor = glClearColor;
    f.clearStencil = glClearStencil;
    f.readPixels = glReadPixels;
    return f;
}

} // namespace

// Returns the same object on every call. Nothing can change it, so it can always serve as the
// reference for restoring or wrapping gl().
const GLFunctions& realGLFunctions() {
    // Initialised once, on the first call. Later calls skip makeRealTable and its
    // eglGetProcAddress lookups.
    static const GLFunctions real = makeRealTable();
    return real;
}

// Every GL call in the engine goes through this writable table. A test may overwrite single
// entries, and assigning realGLFunctions() back restores them all.
GLFunctions& gl() {
    // A separate copy of the real table, so writes through gl() never reach the table returned by
    // realGLFunctions().
    static GLFunctions current = realGLFunctions();
    return current;
}

} // namespace gale::detail

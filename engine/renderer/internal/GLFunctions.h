// GLFunctions - the GL entry points the state cache, the programs' uniform setters and the renderer's
// batch draws call, gathered in one table. The engine calls GL through it so a test can swap in
// counting wrappers and prove that no redundant call reaches GL. Internal to the renderer; nothing
// outside it includes this header.
#pragma once

#include <GLES2/gl2.h>

namespace gale::detail {

struct GLFunctions {
    void (*useProgram)(GLuint program);
    void (*deleteProgram)(GLuint program);
    void (*enable)(GLenum cap);
    void (*disable)(GLenum cap);
    void (*blendFunc)(GLenum sfactor, GLenum dfactor);
    void (*activeTexture)(GLenum texture);
    void (*bindTexture)(GLenum target, GLuint texture);
    void (*deleteTextures)(GLsizei n, const GLuint* textures);
    void (*bindVertexArrayOES)(GLuint array); // null when the driver has no vertex array objects
    void (*enableVertexAttribArray)(GLuint index);
    void (*disableVertexAttribArray)(GLuint index);
    void (*vertexAttribPointer)(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                const void* pointer);
    void (*uniform1i)(GLint location, GLint v0);
    void (*uniform1f)(GLint location, GLfloat v0);
    void (*uniform2f)(GLint location, GLfloat v0, GLfloat v1);
    void (*uniform3f)(GLint location, GLfloat v0, GLfloat v1, GLfloat v2);
    void (*uniform4f)(GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3);
    void (*uniform1fv)(GLint location, GLsizei count, const GLfloat* value);
    void (*uniform3fv)(GLint location, GLsizei count, const GLfloat* value);
    void (*uniform4fv)(GLint location, GLsizei count, const GLfloat* value);
    void (*uniformMatrix3fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
    void (*uniformMatrix4fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
    void (*drawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
};

/// The table the engine calls through. Main thread only.
GLFunctions& gl();
/// The table of the real GL entry points (extension entry points resolved on first use).
const GLFunctions& realGLFunctions();

} // namespace gale::detail

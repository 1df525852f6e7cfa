// GLFunctions - every GL entry point the renderer calls, gathered in one table. The engine calls GL
// only through it (layers above reach GL through the renderer's functions), so a test can swap in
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

    // Texture storage.
    GLenum (*getError)();
    void (*pixelStorei)(GLenum pname, GLint param);
    void (*genTextures)(GLsizei n, GLuint* textures);
    void (*texParameteri)(GLenum target, GLenum pname, GLint param);
    void (*texImage2D)(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
                       GLint border, GLenum format, GLenum type, const void* pixels);
    void (*compressedTexImage2D)(GLenum target, GLint level, GLenum internalformat, GLsizei width,
                                 GLsizei height, GLint border, GLsizei imageSize, const void* data);
    void (*texSubImage2D)(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                          GLsizei height, GLenum format, GLenum type, const void* pixels);

    // Buffers, vertex array objects and indexed drawing.
    void (*genBuffers)(GLsizei n, GLuint* buffers);
    void (*deleteBuffers)(GLsizei n, const GLuint* buffers);
    void (*bindBuffer)(GLenum target, GLuint buffer);
    void (*bufferData)(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
    void (*bufferSubData)(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
    void (*drawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
    void (*drawArrays)(GLenum mode, GLint first, GLsizei count);
    void (*lineWidth)(GLfloat width);
    void (*genVertexArraysOES)(GLsizei n, GLuint* arrays);          // null without vertex array objects
    void (*deleteVertexArraysOES)(GLsizei n, const GLuint* arrays); // null without vertex array objects
    void* (*mapBufferOES)(GLenum target, GLenum access);            // null without GL_OES_mapbuffer
    GLboolean (*unmapBufferOES)(GLenum target);                     // null without GL_OES_mapbuffer

    // Frame state: clearing, depth, viewport and scissor, and the queries that read them back.
    void (*clear)(GLbitfield mask);
    void (*clearDepthf)(GLfloat depth);
    void (*depthFunc)(GLenum func);
    void (*depthMask)(GLboolean flag);
    void (*cullFace)(GLenum mode);
    GLboolean (*isEnabled)(GLenum cap);
    void (*getBooleanv)(GLenum pname, GLboolean* data);
    void (*getFloatv)(GLenum pname, GLfloat* data);
    void (*getIntegerv)(GLenum pname, GLint* data);
    const GLubyte* (*getString)(GLenum name);
    void (*viewport)(GLint x, GLint y, GLsizei width, GLsizei height);
    void (*scissor)(GLint x, GLint y, GLsizei width, GLsizei height);

    // Stencil and colour masks (clipping).
    void (*stencilFunc)(GLenum func, GLint ref, GLuint mask);
    void (*stencilOp)(GLenum fail, GLenum zfail, GLenum zpass);
    void (*stencilMask)(GLuint mask);
    void (*colorMask)(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);

    // Shaders and programs.
    GLuint (*createProgram)();
    GLuint (*createShader)(GLenum type);
    void (*deleteShader)(GLuint shader);
    void (*shaderSource)(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length);
    void (*compileShader)(GLuint shader);
    void (*getShaderiv)(GLuint shader, GLenum pname, GLint* params);
    void (*getShaderInfoLog)(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog);
    void (*attachShader)(GLuint program, GLuint shader);
    void (*bindAttribLocation)(GLuint program, GLuint index, const GLchar* name);
    void (*linkProgram)(GLuint program);
    void (*getProgramiv)(GLuint program, GLenum pname, GLint* params);
    void (*getProgramInfoLog)(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog);
    void (*getActiveAttrib)(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size,
                            GLenum* type, GLchar* name);
    GLint (*getAttribLocation)(GLuint program, const GLchar* name);
    void (*getActiveUniform)(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size,
                             GLenum* type, GLchar* name);
    GLint (*getUniformLocation)(GLuint program, const GLchar* name);

    // Frame buffers and render buffers (off-screen targets), clear values and read-back.
    void (*genFramebuffers)(GLsizei n, GLuint* framebuffers);
    void (*deleteFramebuffers)(GLsizei n, const GLuint* framebuffers);
    void (*bindFramebuffer)(GLenum target, GLuint framebuffer);
    void (*framebufferTexture2D)(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level);
    void (*framebufferRenderbuffer)(GLenum target, GLenum attachment, GLenum renderbuffertarget,
                                    GLuint renderbuffer);
    GLenum (*checkFramebufferStatus)(GLenum target);
    void (*genRenderbuffers)(GLsizei n, GLuint* renderbuffers);
    void (*deleteRenderbuffers)(GLsizei n, const GLuint* renderbuffers);
    void (*bindRenderbuffer)(GLenum target, GLuint renderbuffer);
    void (*renderbufferStorage)(GLenum target, GLenum internalformat, GLsizei width, GLsizei height);
    void (*clearColor)(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
    void (*clearStencil)(GLint s);
    void (*readPixels)(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels);
};

/// The table the engine calls through. Main thread only.
GLFunctions& gl();
/// The table of the real GL entry points (extension entry points resolved on first use).
const GLFunctions& realGLFunctions();

} // namespace gale::detail

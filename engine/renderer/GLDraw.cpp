/*
 * Thin wrappers that send buffer binding and filling, attribute setup and draw calls straight to
 * the GL function table. None of them goes through the state cache, so these bindings are not
 * recorded there.
 */
#include "renderer/GLDraw.h"

#include "renderer/internal/GLFunctions.h"

namespace gale::GL {

using detail::gl;

void bindArrayBuffer(std::uint32_t buffer) { gl().bindBuffer(GL_ARRAY_BUFFER, buffer); }

void streamArrayBufferData(std::size_t bytes, const void* data) {
    // GL_STREAM_DRAW marks the store as refilled for each draw; the byte count is cast to GL's
    // signed size type.
    gl().bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
}

void vertexAttribPointer(std::uint32_t index, int size, std::uint32_t type, bool normalized, int stride,
                         const void* pointer) {
    // Maps the bool to GL_TRUE or GL_FALSE for GL.
    gl().vertexAttribPointer(index, size, type, normalized ? GL_TRUE : GL_FALSE, stride, pointer);
}

void enableVertexAttribArray(std::uint32_t index) { gl().enableVertexAttribArray(index); }

void drawArrays(std::uint32_t mode, int first, int count) { gl().drawArrays(mode, first, count); }

void bindElementArrayBuffer(std::uint32_t buffer) { gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer); }

void drawElements(std::uint32_t mode, int count, std::uint32_t type, const void* indices) {
    gl().drawElements(mode, count, type, indices);
}

void lineWidth(float width) { gl().lineWidth(width); }

} // namespace gale::GL

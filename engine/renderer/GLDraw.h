// GLDraw - the few GL calls a node that feeds its own vertices makes from a custom command: binding
// and filling an array or element buffer, pointing and enabling attributes, and drawing arrays or
// indices. They go through the renderer's GL function table like every other GL call. Main thread
// (the context's) only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gale::GL {

/// Binds `buffer` (0: none) as the array buffer.
void bindArrayBuffer(std::uint32_t buffer);
/// Replaces the bound array buffer's store with `bytes` from `data`, for data refilled often.
void streamArrayBufferData(std::size_t bytes, const void* data);
/// `pointer` is an offset into the bound array buffer, or client memory when none is bound.
void vertexAttribPointer(std::uint32_t index, int size, std::uint32_t type, bool normalized, int stride,
                         const void* pointer);
/// Enables one attribute array: for filling a vertex array object while it is bound.
void enableVertexAttribArray(std::uint32_t index);
void drawArrays(std::uint32_t mode, int first, int count);
/// Binds `buffer` (0: none) as the element array buffer.
void bindElementArrayBuffer(std::uint32_t buffer);
/// `indices` is an offset into the bound element array buffer, or client memory when none is bound.
void drawElements(std::uint32_t mode, int count, std::uint32_t type, const void* indices);
void lineWidth(float width);

} // namespace gale::GL

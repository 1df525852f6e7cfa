// VertexArrays - vertex array objects for nodes above the renderer that keep their own vertex
// buffers: whether they can be used, and making and deleting one through the renderer's GL table.
#pragma once

#include <cstdint>

namespace gale::GL {

/// True when the configuration reports vertex array objects and the driver gave their entry points.
bool vertexArraysAvailable();
/// A new vertex array object's name, or 0 when they are not available.
std::uint32_t genVertexArray();
/// Unbinds it through the state cache first; nothing for 0 or when they are not available.
void deleteVertexArray(std::uint32_t name);

} // namespace gale::GL

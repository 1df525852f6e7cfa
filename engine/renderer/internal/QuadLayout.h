// QuadLayout - how the renderer's batch and texture atlases lay quads out for GL: the index pattern
// of two triangles per quad and the vertex attribute pointers of V3F_C4B_T2F. Internal to the
// renderer; needs a current context only for the attribute pointers.
#pragma once

#include <cstdint>

namespace gale::detail {

/// Writes the six indices (0 1 2, 3 2 1, offset by 4 per quad) of `quadCount` quads; 16-bit indices
/// reach only 16384 quads, which callers keep to.
void fillQuadIndices(std::uint16_t* indices, std::int64_t quadCount);

/// Points position, colour and texture coordinates at V3F_C4B_T2F records in the bound array buffer.
void pointQuadVertexAttributes();

} // namespace gale::detail

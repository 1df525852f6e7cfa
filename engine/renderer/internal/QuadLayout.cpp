/*
 * Writes the index pattern and vertex attribute pointers for quads drawn as pairs of indexed
 * triangles. fillQuadIndices only fills the buffer it is given. pointQuadVertexAttributes sets
 * offsets into whichever array buffer is bound when it is called.
 */
#include "renderer/internal/QuadLayout.h"

#include "core/Types.h"
#include "renderer/GLProgram.h"
#include "renderer/internal/GLFunctions.h"

#include <GLES2/gl2.h>

#include <cstddef>

namespace gale::detail {

void fillQuadIndices(std::uint16_t* indices, std::int64_t quadCount) {
    for (std::int64_t q = 0; q < quadCount; ++q) {
        // The product is cast to 16 bits, so quads from 16384 on would wrap. For q = 2 the base is
        // 8 and the six indices are 8 9 10 11 10 9.
        const auto base = static_cast<std::uint16_t>(q * 4);
        std::uint16_t* index = indices + q * 6;
        index[0] = base;
        index[1] = static_cast<std::uint16_t>(base + 1);
        index[2] = static_cast<std::uint16_t>(base + 2);
        index[3] = static_cast<std::uint16_t>(base + 3);
        index[4] = static_cast<std::uint16_t>(base + 2);
        index[5] = static_cast<std::uint16_t>(base + 1);
    }
}

void pointQuadVertexAttributes() {
    constexpr GLsizei stride = sizeof(V3F_C4B_T2F);
    GLFunctions& f = gl();
    f.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE normalises the four colour bytes to 0..1 for the shader.
    f.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    f.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

} // namespace gale::detail

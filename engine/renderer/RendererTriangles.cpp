// The renderer's triangle batch and its handling of mesh commands: triangles commands are copied into
// the triangle arrays in world space with their indices rebased, and consecutive mesh commands of one
// material share one set-up.
#include "renderer/Renderer.h"

#include "core/Log.h"
#include "core/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/MeshCommand.h"
#include "renderer/TrianglesCommand.h"
#include "renderer/internal/GLFunctions.h"
#include "renderer/internal/IndexedRuns.h"
#include "renderer/internal/QuadLayout.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>

namespace gale {

namespace {

using detail::gl;

constexpr std::uint32_t kPosColorTexFlags = (1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                            (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                                            (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD);

// Whether the command can go into the batch at all: its vertices must fit the vertex array (16-bit
// indices reach no further) and every index must name one of its own vertices, or the rebased index
// would read a neighbour's vertex.
bool isDrawable(const TrianglesCommand* command) {
    const TrianglesCommand::Triangles& t = command->getTriangles();
    if (t.vertCount <= 0 || t.indexCount <= 0 || !t.verts || !t.indices) {
        return false;
    }
    if (t.vertCount > Renderer::VBO_SIZE) {
        log("Renderer: a triangles command of %lld vertices is more than the batch holds (%d); not drawn",
            static_cast<long long>(t.vertCount), Renderer::VBO_SIZE);
        return false;
    }
    const std::uint16_t highest = *std::max_element(t.indices, t.indices + t.indexCount);
    if (highest >= t.vertCount) {
        log("Renderer: a triangles command indexes vertex %u of %lld; not drawn", static_cast<unsigned>(highest),
            static_cast<long long>(t.vertCount));
        return false;
    }
    return true;
}

} // namespace

void Renderer::processTrianglesCommand(TrianglesCommand* command) {
    flush3D();
    if (_numberQuads > 0) {
        drawBatchedQuads();
        _lastMaterialID = 0;
    }
    if (!isDrawable(command)) {
        return;
    }
    const std::int64_t vertCount = command->getVertexCount();
    const std::int64_t total = command->getIndexCount();
    if (command->isSkipBatching() || _filledVertex + vertCount > VBO_SIZE || _filledIndex + total > INDEX_VBO_SIZE) {
        drawBatchedTriangles();
    }
    // More indices than the batch holds: runs of whole triangles (the capacity is a multiple of 3),
    // each with its own copy of the vertices.
    for (std::int64_t first = 0; first < total;) {
        const std::int64_t count = std::min<std::int64_t>(total - first, INDEX_VBO_SIZE);
        if (_filledVertex + vertCount > VBO_SIZE || _filledIndex + count > INDEX_VBO_SIZE) {
            drawBatchedTriangles();
        }
        _batchedTrianglesCommands.push_back({command, count});
        fillVerticesAndIndices(command, first, count);
        first += count;
    }
    if (command->isSkipBatching()) {
        drawBatchedTriangles();
    }
}

void Renderer::fillVerticesAndIndices(const TrianglesCommand* command, std::int64_t firstIndex,
                                      std::int64_t indexCount) {
    const TrianglesCommand::Triangles& t = command->getTriangles();
    V3F_C4B_T2F* target = &_verts[static_cast<std::size_t>(_filledVertex)];
    std::memcpy(target, t.verts, static_cast<std::size_t>(t.vertCount) * sizeof(V3F_C4B_T2F));
    const float* m = command->getModelView().m;
    for (std::int64_t i = 0; i < t.vertCount; ++i) {
        Vec3& p = target[i].vertices;
        const float x = p.x;
        const float y = p.y;
        const float z = p.z;
        p.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        p.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        p.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
    const auto base = static_cast<std::uint16_t>(_filledVertex);
    std::uint16_t* indices = &_indices[static_cast<std::size_t>(_filledIndex)];
    for (std::int64_t i = 0; i < indexCount; ++i) {
        indices[i] = static_cast<std::uint16_t>(t.indices[firstIndex + i] + base);
    }
    _filledVertex += t.vertCount;
    _filledIndex += indexCount;
}

void Renderer::drawBatchedTriangles() {
    if (_filledVertex <= 0 || _filledIndex <= 0 || _batchedTrianglesCommands.empty()) {
        return;
    }
    const auto vertexBytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F) * static_cast<std::size_t>(_filledVertex));
    const auto indexBytes = static_cast<GLsizeiptr>(sizeof(std::uint16_t) * static_cast<std::size_t>(_filledIndex));
    if (_useVAO) {
        GL::bindVAO(_trianglesVAO.get());
        gl().bindBuffer(GL_ARRAY_BUFFER, _trianglesVertexBuffer.get());
        // Written into the storage made at set-up (room for a whole batch), as the quad batch is.
        void* mapped = _useMapBuffer ? gl().mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
        if (mapped) {
            std::memcpy(mapped, _verts.data(), static_cast<std::size_t>(vertexBytes));
            gl().unmapBufferOES(GL_ARRAY_BUFFER);
        } else {
            gl().bufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, _verts.data());
        }
        gl().bindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        gl().bindBuffer(GL_ARRAY_BUFFER, _trianglesVertexBuffer.get());
        gl().bufferSubData(GL_ARRAY_BUFFER, 0, vertexBytes, _verts.data());
        GL::enableVertexAttribs(kPosColorTexFlags);
        detail::pointQuadVertexAttributes();
    }
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _trianglesIndexBuffer.get());
    gl().bufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, indexBytes, _indices.data());

    drawIndexedRuns(_batchedTrianglesCommands,
                    [](const auto& entry) { return static_cast<std::int64_t>(entry.indexCount); });
    unbindBatchBuffers();
    _batchedTrianglesCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

void Renderer::processMeshCommand(MeshCommand* command) {
    flush2D();
    if (command->isSkipBatching()) {
        flush3D();
        command->execute(_pass);
    } else if (_lastBatchedMeshCommand && _lastBatchedMeshCommand->getMaterialID() == command->getMaterialID()) {
        // GL still holds the open batch's texture, blending and buffers.
        command->batchDraw(_pass);
    } else {
        flush3D();
        command->preBatchDraw();
        command->batchDraw(_pass);
        _lastBatchedMeshCommand = command;
    }
    ++_drawnBatches;
    _drawnVertices += command->getIndexCount();
}

} // namespace gale

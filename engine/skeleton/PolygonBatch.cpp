/*
 * Collects triangles of one texture into a vertex array and a 16-bit index array, both sized once
 * at creation, and draws them with a single indexed call from client memory. add flushes when the
 * texture changes or either array would overflow, then appends indices shifted by the vertices
 * already held and copies positions, texture coordinates and one colour per vertex. flush binds
 * the texture, unbinds buffer objects, points the three attributes into the vertex array, draws,
 * reports counts to the renderer and empties the batch.
 */
#include "skeleton/PolygonBatch.h"

#include "renderer/GLDraw.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <GLES2/gl2.h> // constants only: GL is called through the renderer

#include <cstddef>
#include <new>

namespace skel {

namespace {

constexpr int kMaxVertices = 65536; // the largest count a 16-bit index reaches

constexpr std::uint32_t kAllAttributes = 1u << gale::GLProgram::VERTEX_ATTRIB_POSITION |
                                         1u << gale::GLProgram::VERTEX_ATTRIB_COLOR |
                                         1u << gale::GLProgram::VERTEX_ATTRIB_TEX_COORD;

} // namespace

PolygonBatch* PolygonBatch::createWithCapacity(int capacity) {
    // Out-of-range capacities pass 0 indices, which makes init fail.
    return createWithCapacity(capacity, capacity > 0 && capacity <= kMaxVertices ? capacity * 3 : 0);
}

PolygonBatch* PolygonBatch::createWithCapacity(int capacity, int indexCapacity) {
    auto* batch = new (std::nothrow) PolygonBatch();
    if (batch && batch->initWithCapacity(capacity, indexCapacity)) {
        batch->autorelease();
        return batch;
    }
    if (batch) {
        // A batch whose init failed is released here instead of autoreleased, so it never reaches
        // the caller.
        batch->release();
    }
    return nullptr;
}

bool PolygonBatch::initWithCapacity(int capacity, int indexCapacity) {
    if (capacity <= 0 || capacity > kMaxVertices || indexCapacity <= 0) {
        return false;
    }
    _vertices = new (std::nothrow) gale::V2F_C4B_T2F[static_cast<std::size_t>(capacity)];
    _triangles = new (std::nothrow) std::uint16_t[static_cast<std::size_t>(indexCapacity)];
    // If only one array was obtained it stays in its member, where the destructor frees it.
    if (!_vertices || !_triangles) {
        return false;
    }
    _capacity = capacity;
    _indexCapacity = indexCapacity;
    return true;
}

PolygonBatch::~PolygonBatch() {
    delete[] _vertices;
    delete[] _triangles;
}

void PolygonBatch::add(gale::Texture2D* texture, const float* worldVertices, const float* uvs, int verticesCount,
                       const int* triangles, int trianglesCount, const gale::Color4B& color) {
    const int vertices = verticesCount / 2;
    // An attachment that could not fit even in an empty batch is dropped without flushing.
    if (vertices > _capacity || trianglesCount > _indexCapacity) {
        return;
    }
    if (texture != _texture || _verticesCount + vertices > _capacity ||
        _trianglesCount + trianglesCount > _indexCapacity) {
        flush();
        // _texture changes only after the flush, so what was gathered is drawn with its own
        // texture.
        _texture = texture;
    }
    // Indices are shifted by the vertices already gathered: with 10 gathered, triangle 0, 1, 2 is
    // stored as 10, 11, 12. The vertex total stays within 65536, so an index into the gathered
    // vertices fits in 16 bits.
    const int base = _verticesCount;
    std::uint16_t* index = _triangles + _trianglesCount;
    for (int i = 0; i < trianglesCount; ++i) {
        index[i] = static_cast<std::uint16_t>(triangles[i] + base);
    }
    _trianglesCount += trianglesCount;

    gale::V2F_C4B_T2F* vertex = _vertices + base;
    for (int i = 0; i < vertices; ++i, ++vertex) {
        vertex->vertices.x = worldVertices[2 * i];
        vertex->vertices.y = worldVertices[2 * i + 1];
        vertex->colors = color;
        vertex->texCoords.u = uvs[2 * i];
        vertex->texCoords.v = uvs[2 * i + 1];
    }
    _verticesCount += vertices;
}

void PolygonBatch::flush() {
    if (_verticesCount == 0) {
        return;
    }
    gale::GL::bindTexture2D(_texture ? _texture->getName() : 0);
    // Attributes and indices come from client memory: no buffer object may stay bound, or GL would
    // read the pointers as offsets into it.
    gale::GL::bindVAO(0);
    gale::GL::bindArrayBuffer(0);
    gale::GL::bindElementArrayBuffer(0);
    gale::GL::enableVertexAttribs(kAllAttributes);
    constexpr int stride = sizeof(gale::V2F_C4B_T2F);
    auto* base = reinterpret_cast<const char*>(_vertices);
    gale::GL::vertexAttribPointer(gale::GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, false, stride,
                                  base + offsetof(gale::V2F_C4B_T2F, vertices));
    // Colour bytes are normalised, so 255 reads as 1.0 in the shader.
    gale::GL::vertexAttribPointer(gale::GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, true, stride,
                                  base + offsetof(gale::V2F_C4B_T2F, colors));
    gale::GL::vertexAttribPointer(gale::GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, false, stride,
                                  base + offsetof(gale::V2F_C4B_T2F, texCoords));
    gale::GL::drawElements(GL_TRIANGLES, _trianglesCount, GL_UNSIGNED_SHORT, _triangles);
    if (_renderer) {
        _renderer->addDrawnBatches(1);
        _renderer->addDrawnVertices(_verticesCount);
    }
    // Resetting the counts is all that empties the batch; the arrays are reused.
    _verticesCount = 0;
    _trianglesCount = 0;
}

} // namespace skel

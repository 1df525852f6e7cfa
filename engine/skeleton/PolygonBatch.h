// PolygonBatch - gathers textured, coloured triangles of one texture into preallocated arrays and
// draws them with one glDrawElements, from client memory, when the texture changes, when the arrays
// are full or when asked. Used from a skeleton node's custom command; main thread (the GL context's)
// only. Nothing is allocated after creation.
#pragma once

#include "core/Ref.h"
#include "core/Types.h"

#include <cstdint>

namespace gale {
class Renderer;
class Texture2D;
} // namespace gale

namespace skel {

class PolygonBatch : public gale::Ref {
public:
    /// An autoreleased batch with room for `capacity` vertices and capacity x 3 indices; null when
    /// capacity is not in 1..65536 (indices are 16-bit) or the memory cannot be had.
    static PolygonBatch* createWithCapacity(int capacity);
    /// The same with room for `indexCapacity` indices.
    static PolygonBatch* createWithCapacity(int capacity, int indexCapacity);

    ~PolygonBatch() override;

    /// Appends verticesCount / 2 vertices (positions from worldVertices, texture coordinates from uvs,
    /// every one in `color`) and trianglesCount indices into them. Flushes first when the texture
    /// differs from the one gathered so far or the arrays would overflow. An attachment larger than
    /// the whole batch is not drawn. `texture` is borrowed until the next flush.
    void add(gale::Texture2D* texture, const float* worldVertices, const float* uvs, int verticesCount,
             const int* triangles, int trianglesCount, const gale::Color4B& color);
    /// Draws what was gathered (nothing when empty) with the current program and blend state, adds
    /// one draw call and the vertex count to the renderer's counters, and empties the batch.
    void flush();

    /// The renderer whose draw counters flushes add to; borrowed, may be null.
    void setRenderer(gale::Renderer* renderer) { _renderer = renderer; }

    int getCapacity() const { return _capacity; }
    int getIndexCapacity() const { return _indexCapacity; }
    int getVerticesCount() const { return _verticesCount; }
    int getTrianglesCount() const { return _trianglesCount; }
    /// The vertices gathered since the last flush.
    const gale::V2F_C4B_T2F* getVertices() const { return _vertices; }

private:
    PolygonBatch() = default;
    bool initWithCapacity(int capacity, int indexCapacity);

    int _capacity = 0;      // vertices
    int _indexCapacity = 0; // 16-bit indices
    gale::V2F_C4B_T2F* _vertices = nullptr;
    int _verticesCount = 0;
    std::uint16_t* _triangles = nullptr;
    int _trianglesCount = 0;
    gale::Texture2D* _texture = nullptr; // not retained: the texture of the vertices gathered so far
    gale::Renderer* _renderer = nullptr; // not retained
};

} // namespace skel

// TextureAtlas - an array of textured quads sharing one texture, their 16-bit index pattern and the
// GL buffers (and vertex array object, where the GPU has them) holding both; any run of its quads
// draws with one indexed draw call. The caller sets the GL program and blending before drawing, and
// counts the draw in its renderer's statistics.
// Main thread only (GL calls).
#pragma once

#include "core/Log.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Types.h"
#include "renderer/GLHandle.h"

#include <cstdint>
#include <string>

namespace gale {

class Texture2D;

class TextureAtlas : public Ref {
public:
    /// 16-bit indices address 65,536 vertices: 16,384 quads. Larger capacities are refused.
    static constexpr std::int64_t kMaxQuads = 16384;

    TextureAtlas();
    ~TextureAtlas() override;

    /// Retains the texture (null allowed) and allocates `capacity` zeroed quads with their indices and
    /// GL buffers; a second call replaces what the first made. False when the capacity is negative or
    /// above kMaxQuads, or memory cannot be had (the atlas is then unchanged).
    bool initWithTexture(Texture2D* texture, std::int64_t capacity);

    std::int64_t getTotalQuads() const { return _totalQuads; }
    std::int64_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture.get(); } // borrowed
    /// Retains the new texture, releases the old.
    void setTexture(Texture2D* texture);

    /// The quad array, for the caller to write into (`getCapacity` quads); marks the atlas changed.
    V3F_C4B_T2F_Quad* getQuads();
    const std::uint16_t* getIndices() const { return _indices; }

    /// Copies the quad to the index and extends the count to cover it. An index outside the capacity
    /// is refused (logged).
    void updateQuad(const V3F_C4B_T2F_Quad* quad, std::int64_t index);
    /// Moves the quads from the index up by one and puts the quad there. Refused (logged) when the
    /// atlas is full or the index is beyond the quads in use.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, std::int64_t index);
    /// Moves the quads after the index down by one. Refused (logged) for an index not in use.
    void removeQuadAtIndex(std::int64_t index);
    /// Forgets every quad in use; nothing is freed.
    void removeAllQuads() { _totalQuads = 0; }
    /// Adds to the count of quads in use (at most the capacity).
    void increaseTotalQuadsWith(std::int64_t amount);

    /// Changes the capacity, keeping the first quads (the count shrinks with it). False when the
    /// capacity is negative or above kMaxQuads or memory cannot be had; the atlas is then unchanged.
    bool resizeCapacity(std::int64_t newCapacity);

    /// Draws every quad in use.
    void drawQuads();
    /// Draws `numberOfQuads` quads from `start` with one indexed draw call; nothing for 0. A run
    /// reaching past the capacity is refused (logged).
    void drawNumberOfQuads(std::int64_t numberOfQuads, std::int64_t start = 0);

    std::string getDescription() const;

private:
    void setupIndices();
    /// Creates the buffers (and the vertex array object) and uploads both arrays.
    void setupGLObjects();
    /// Uploads both whole arrays into the buffers.
    void mapBuffers();
    /// Whether the vertex buffer is refreshed by orphaning and mapping it (vertex array objects and
    /// GL_OES_mapbuffer both present).
    bool canMapBuffer() const;
    /// Frees the quad and index arrays and deletes the GL buffers and vertex array object.
    void releaseStorage();

    std::uint16_t* _indices = nullptr; // malloc'd; 6 per quad of capacity
    GLVertexArray _vao; // 0 without vertex array objects
    GLBuffer _vertexBuffer;
    GLBuffer _indexBuffer;
    bool _dirty = false;
    std::int64_t _totalQuads = 0;
    std::int64_t _capacity = 0;
    RefPtr<Texture2D> _texture;
    V3F_C4B_T2F_Quad* _quads = nullptr; // malloc'd; _capacity of them
    RepeatedLog _capacityLog; // a batch node that cannot grow asks again with every sprite it adds
};

} // namespace gale

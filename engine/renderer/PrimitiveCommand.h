// PrimitiveCommand - a primitive drawn from vertex streams, with or without an index buffer, and the
// buffers it reads: VertexBuffer and IndexBuffer own one GL buffer each, VertexStreamSet says which
// attribute reads which buffer how, IndexedPrimitive says what to draw from them. Main thread only.
#pragma once

#include "core/Mat4.h"
#include "core/Types.h"
#include "renderer/GLHandle.h"
#include "renderer/RenderCommand.h"

#include <cstdint>
#include <map>

namespace gale {

class GLProgramState;
struct RenderPass;

/// Vertices in one GL array buffer.
class VertexBuffer {
public:
    /// Creates the buffer and uploads vertexCount records of sizePerVertex bytes (data may be null:
    /// storage only). False with a log line for sizes that are not positive.
    bool init(int sizePerVertex, int vertexCount, const void* data);
    std::uint32_t getVBO() const { return _vbo.get(); }
    int getSizePerVertex() const { return _sizePerVertex; }
    int getVertexCount() const { return _vertexCount; }

private:
    GLBuffer _vbo;
    int _sizePerVertex = 0;
    int _vertexCount = 0;
};

/// Indices in one GL element array buffer.
class IndexBuffer {
public:
    enum class IndexType : std::int32_t { INDEX_TYPE_SHORT_16 = 0, INDEX_TYPE_UINT_32 = 1 };

    /// Creates the buffer and uploads indexCount indices (data may be null). False with a log line
    /// for a count that is not positive, or 32-bit indices where the GPU lacks them.
    bool init(IndexType type, int indexCount, const void* data);
    std::uint32_t getVBO() const { return _vbo.get(); }
    IndexType getType() const { return _type; }
    /// 4 for 32-bit indices, 2 for 16-bit.
    int getSizePerIndex() const { return _type == IndexType::INDEX_TYPE_UINT_32 ? 4 : 2; }
    int getIndexCount() const { return _indexCount; }

private:
    GLBuffer _vbo;
    IndexType _type = IndexType::INDEX_TYPE_SHORT_16;
    int _indexCount = 0;
};

/// Where one vertex attribute reads its values.
struct VertexStream {
    VertexBuffer* buffer = nullptr; // borrowed
    bool normalize = false;
    int offset = 0;                 // bytes into each vertex
    int attributeIndex = 0;
    std::uint32_t type = 0x1406;    // GL_FLOAT
    int size = 0;                   // components
};

class VertexStreamSet {
public:
    /// Adds or replaces the stream of its attribute. False with a log line for a null buffer or an
    /// attribute index outside 0..15.
    bool setStream(const VertexStream& stream);
    /// Enables exactly the streams' attribute arrays and points each at its buffer.
    void use() const;
    const std::map<int, VertexStream>& getStreams() const { return _streams; }

private:
    std::map<int, VertexStream> _streams; // by attribute index
};

class IndexedPrimitive {
public:
    /// Both borrowed; indices may be null (then start and count name vertices).
    IndexedPrimitive(VertexStreamSet* streams, IndexBuffer* indices, int start, int count, std::uint32_t primitiveType)
        : _streams(streams), _indices(indices), _start(start), _count(count), _primitiveType(primitiveType) {}

    /// Nothing without streams. Draws count indices from index start (or count vertices from vertex
    /// start); false with a log line when that range lies outside the index buffer.
    bool draw() const;

    int getStart() const { return _start; }
    int getCount() const { return _count; }
    std::uint32_t getPrimitiveType() const { return _primitiveType; }

private:
    VertexStreamSet* _streams;
    IndexBuffer* _indices;
    int _start;
    int _count;
    std::uint32_t _primitiveType;
};

class PrimitiveDrawCommand : public RenderCommand {
public:
    PrimitiveDrawCommand();

    /// The program state and the primitive are borrowed until the frame is drawn.
    void init(float globalZOrder, std::uint32_t textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              IndexedPrimitive* primitive, const Mat4& mv, std::uint32_t flags);

    /// Binds the texture on unit 0, sets blending, applies the program state and draws the primitive.
    /// False when nothing was drawn.
    bool execute(const RenderPass& pass) const;

    IndexedPrimitive* getPrimitive() const { return _primitive; }
    std::uint32_t getTextureID() const { return _textureID; }

private:
    std::uint32_t _textureID = 0;
    GLProgramState* _glProgramState = nullptr; // not retained
    BlendFunc _blendType = BlendFunc::DISABLE;
    IndexedPrimitive* _primitive = nullptr; // not owned
    Mat4 _mv;
};

} // namespace gale

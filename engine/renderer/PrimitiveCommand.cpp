/*
 * Creates GL buffers for vertices and indices and draws primitives from them. VertexBuffer and
 * IndexBuffer each upload one buffer through uploadBuffer and remember its layout. VertexStreamSet
 * maps attribute indices to streams and, in use, enables those attributes and points each at its
 * buffer. IndexedPrimitive::draw calls use and then draws with drawElements when it has an index
 * buffer, or with drawArrays when it does not. PrimitiveDrawCommand::execute binds the texture,
 * sets the blend function and applies the program state before it asks its primitive to draw.
 */
#include "renderer/PrimitiveCommand.h"

#include "core/Log.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderPass.h"
#include "renderer/internal/GLFunctions.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace gale {

namespace {
using detail::gl;

// Binds the new buffer to the target only for the upload and binds 0 afterwards, so later GL calls
// on that target do not act on this buffer.
GLBuffer uploadBuffer(GLenum target, GLsizeiptr bytes, const void* data) {
    GLBuffer buffer = makeGLBuffer();
    gl().bindBuffer(target, buffer.get());
    gl().bufferData(target, bytes, data, GL_STATIC_DRAW);
    gl().bindBuffer(target, 0);
    return buffer;
}
} // namespace

bool VertexBuffer::init(int sizePerVertex, int vertexCount, const void* data) {
    if (sizePerVertex <= 0 || vertexCount <= 0) {
        log("VertexBuffer: %d vertices of %d bytes refused", vertexCount, sizePerVertex);
        return false;
    }
    // Widening before multiplying keeps the byte count out of int range: 65536 vertices of 65536
    // bytes each would overflow int but fits in GLsizeiptr.
    _vbo = uploadBuffer(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizePerVertex) * vertexCount, data);
    _sizePerVertex = sizePerVertex;
    _vertexCount = vertexCount;
    return static_cast<bool>(_vbo);
}

bool IndexBuffer::init(IndexType type, int indexCount, const void* data) {
    if (indexCount <= 0) {
        log("IndexBuffer: %d indices refused", indexCount);
        return false;
    }
    // ES 2 draws 32-bit indices only with this extension.
    if (type == IndexType::INDEX_TYPE_UINT_32 &&
        !Configuration::getInstance()->checkForGLExtension("GL_OES_element_index_uint")) {
        log("IndexBuffer: 32-bit indices are not supported by this GPU");
        return false;
    }
    // The type must be stored first because getSizePerIndex reads it: with 100 32-bit indices the
    // upload is 400 bytes, not 200.
    _type = type;
    _vbo = uploadBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(getSizePerIndex()) * indexCount, data);
    _indexCount = indexCount;
    return static_cast<bool>(_vbo);
}

bool VertexStreamSet::setStream(const VertexStream& stream) {
    if (!stream.buffer || stream.attributeIndex < 0 ||
        stream.attributeIndex >= static_cast<int>(GL::kMaxVertexAttribs)) {
        log("VertexStreamSet: a stream for attribute %d without a buffer or out of range refused",
            stream.attributeIndex);
        return false;
    }
    // The map is keyed by attribute index, so a second stream for the same attribute replaces the
    // first.
    _streams[stream.attributeIndex] = stream;
    return true;
}

void VertexStreamSet::use() const {
    // Builds one bit per stream's attribute index; streams on attributes 0 and 2 give 0b101 = 5.
    // Every index passed the range check in setStream, so the shift stays inside the mask.
    std::uint32_t flags = 0;
    for (const auto& [index, stream] : _streams) {
        flags |= 1u << index;
    }
    GL::enableVertexAttribs(flags);
    for (const auto& [index, stream] : _streams) {
        // With an array buffer bound, GL reads the last argument of vertexAttribPointer as a byte
        // offset into that buffer. The stride is the buffer's vertex size, so each attribute steps
        // a whole vertex.
        gl().bindBuffer(GL_ARRAY_BUFFER, stream.buffer->getVBO());
        gl().vertexAttribPointer(static_cast<GLuint>(index), stream.size, stream.type,
                                 stream.normalize ? GL_TRUE : GL_FALSE, stream.buffer->getSizePerVertex(),
                                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(stream.offset)));
    }
}

bool IndexedPrimitive::draw() const {
    if (!_streams) {
        return false;
    }
    // The sum is taken in 64 bits so that a large start plus a large count cannot wrap. With 100
    // indices, start 90 and count 20 end at 110, which is past the buffer, so the draw is refused.
    if (_start < 0 || _count < 0 ||
        (_indices && static_cast<std::int64_t>(_start) + _count > _indices->getIndexCount())) {
        log("IndexedPrimitive: %d indices from %d lie outside the index buffer", _count, _start);
        return false;
    }
    _streams->use();
    if (_indices) {
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indices->getVBO());
        const GLenum type =
            _indices->getType() == IndexBuffer::IndexType::INDEX_TYPE_UINT_32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        // The byte offset is start times the index size: start 6 with 16-bit indices begins 12
        // bytes into the buffer.
        const auto offset =
            static_cast<std::uintptr_t>(_start) * static_cast<std::uintptr_t>(_indices->getSizePerIndex());
        gl().drawElements(_primitiveType, _count, type, reinterpret_cast<const void*>(offset));
    } else {
        gl().drawArrays(_primitiveType, _start, _count);
    }
    // Both targets are unbound after the draw so that later drawing does not read this primitive's
    // buffers.
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl().bindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

PrimitiveDrawCommand::PrimitiveDrawCommand() {
    _type = Type::PRIMITIVE;
}

void PrimitiveDrawCommand::init(float globalZOrder, std::uint32_t textureID, GLProgramState* glProgramState,
                                const BlendFunc& blendType, IndexedPrimitive* primitive, const Mat4& mv,
                                std::uint32_t flags) {
    // The base init stores the Z order and, for 3-D flags, the origin taken from mv.
    RenderCommand::init(globalZOrder, mv, flags);
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _primitive = primitive;
    _mv = mv;
}

bool PrimitiveDrawCommand::execute(const RenderPass& pass) const {
    if (!_primitive || !_glProgramState) {
        return false;
    }
    // Texture, blend and program state are all set before the draw. The result is the primitive's
    // own, so a refused range also reports false.
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    _glProgramState->apply(_mv, pass);
    return _primitive->draw();
}

} // namespace gale

/*
 * Keeps a CPU array of quads and a matching 16-bit index array, and mirrors both into a GL vertex
 * buffer and index buffer, wrapped in a vertex array object when the platform offers one.
 * initWithTexture must run first: it allocates both arrays, fills the indices, and creates and
 * uploads the GL objects. The edit methods then change the quad array or the in-use count, and
 * most of them set _dirty. drawNumberOfQuads uploads the quads in use only while _dirty is set,
 * then issues one indexed triangle draw over the requested run. resizeCapacity swaps in new arrays
 * and re-uploads them into the buffers that already exist.
 */
#include "renderer/TextureAtlas.h"

#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "renderer/internal/GLFunctions.h"
#include "renderer/internal/QuadLayout.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace gale {

namespace {

using detail::gl;

// The unit that every byte count on the quad array and the vertex buffer is scaled by.
constexpr std::size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
// Two triangles per quad take six 16-bit indices, so 12 bytes; this also turns a start quad into a
// byte offset into the index buffer, e.g. start 10 gives offset 120.
constexpr std::size_t kIndexBytesPerQuad = 6 * sizeof(std::uint16_t);

// Vertex array objects are used only when the configuration reports support and all three
// extension entry points were loaded; otherwise attributes are pointed again on every draw.
bool vaoAvailable() {
    return Configuration::getInstance()->supportsShareableVAO() && gl().genVertexArraysOES &&
           gl().deleteVertexArraysOES && gl().bindVertexArrayOES;
}

// calloc of at least one element, so a capacity of 0 still gives a distinct, freeable array.
template <class T> T* allocateZeroed(std::int64_t count) {
    // For example, a count of 0 becomes calloc(1, sizeof(T)), a non-null pointer, so the callers'
    // null checks trip only on a real allocation failure.
    return static_cast<T*>(std::calloc(static_cast<std::size_t>(std::max<std::int64_t>(count, 1)), sizeof(T)));
}

} // namespace

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas() {
    // Frees both arrays and resets the buffers and vertex array object.
    releaseStorage();
}

bool TextureAtlas::initWithTexture(Texture2D* texture, std::int64_t capacity) {
    // The bound is checked before anything is allocated; the log goes through _capacityLog rather
    // than the plain log.
    if (capacity < 0 || capacity > kMaxQuads) {
        _capacityLog.log("TextureAtlas: capacity %lld is outside 0 to %lld", static_cast<long long>(capacity),
                         static_cast<long long>(kMaxQuads));
        return false;
    }
    // Built aside, so a failure leaves the atlas as it was.
    auto* quads = allocateZeroed<V3F_C4B_T2F_Quad>(capacity);
    // No overflow: capacity is at most 16384 here, so at most 98304 indices.
    auto* indices = allocateZeroed<std::uint16_t>(capacity * 6);
    // Either failure frees both allocations; std::free of a null pointer does nothing.
    if (!quads || !indices) {
        log("TextureAtlas: cannot allocate %lld quads", static_cast<long long>(capacity));
        std::free(quads);
        std::free(indices);
        return false;
    }
    // A second init replaces the arrays and GL objects of the first.
    releaseStorage();
    _quads = quads;
    _indices = indices;
    // The new quads are zeroed, and none are counted as in use yet.
    _totalQuads = 0;
    _capacity = capacity;
    setTexture(texture);
    // Indices must be filled before setupGLObjects, which uploads them into the index buffer.
    setupIndices();
    setupGLObjects();
    // Set so the first draw uploads the quads.
    _dirty = true;
    return true;
}

void TextureAtlas::releaseStorage() {
    std::free(_quads);
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
    _vertexBuffer.reset();
    _indexBuffer.reset();
    _vao.reset();
}

void TextureAtlas::setTexture(Texture2D* texture) { _texture = texture; }

V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
    // A writable pointer is handed out and later writes cannot be observed, so the atlas is marked
    // changed now; the in-use count is left alone.
    _dirty = true;
    return _quads;
}

// The pattern is written for every quad of the capacity, so the index buffer never needs changing
// until the capacity does.
void TextureAtlas::setupIndices() { detail::fillQuadIndices(_indices, _capacity); }

void TextureAtlas::setupGLObjects() {
    // Fallback: plain buffers without a vertex array object; drawNumberOfQuads then sets the
    // attribute state on each draw.
    if (!vaoAvailable()) {
        _vertexBuffer = makeGLBuffer();
        _indexBuffer = makeGLBuffer();
        mapBuffers();
        return;
    }
    _vao = makeGLVertexArray();
    // Bound first, so the enabled attributes, their pointers and the element buffer binding below
    // are all recorded in it.
    GL::bindVAO(_vao.get());
    _vertexBuffer = makeGLBuffer();
    _indexBuffer = makeGLBuffer();

    gl().bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer.get());
    // Storage for the whole capacity is allocated here; draws later write only the quads in use
    // into it.
    gl().bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_capacity * kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    gl().enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    gl().enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    gl().enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    // Called while _vertexBuffer is bound, so the attribute pointers refer to it.
    detail::pointQuadVertexAttributes();

    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer.get());
    gl().bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_capacity * kIndexBytesPerQuad), _indices,
                    GL_STATIC_DRAW);

    // The vertex array object is unbound before the element buffer binding is cleared; clearing it
    // while the object is bound would erase the object's index buffer.
    GL::bindVAO(0);
    gl().bindBuffer(GL_ARRAY_BUFFER, 0);
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::mapBuffers() {
    // The vertex array object is unbound first, so binding the index buffer does not change the
    // element buffer one of them recorded. Both buffers are reallocated to the current capacity
    // under their existing names, which keeps the recorded attribute pointers valid after a
    // resize.
    GL::bindVAO(0);
    gl().bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer.get());
    gl().bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_capacity * kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    gl().bindBuffer(GL_ARRAY_BUFFER, 0);
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer.get());
    gl().bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_capacity * kIndexBytesPerQuad), _indices,
                    GL_STATIC_DRAW);
    gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, std::int64_t index) {
    // The index may lie past the quads in use. For example, with 3 in use, updating index 7 raises
    // the count to 8, and quads 3 to 6 keep whatever they held.
    if (!quad || index < 0 || index >= _capacity) {
        log("TextureAtlas: updateQuad index %lld is outside the capacity %lld", static_cast<long long>(index),
            static_cast<long long>(_capacity));
        return;
    }
    _quads[index] = *quad;
    _totalQuads = std::max(_totalQuads, index + 1);
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, std::int64_t index) {
    // An index equal to the count appends; a full atlas refuses even that.
    if (!quad || index < 0 || index > _totalQuads || _totalQuads >= _capacity) {
        log("TextureAtlas: insertQuad at %lld refused (%lld of %lld quads in use)", static_cast<long long>(index),
            static_cast<long long>(_totalQuads), static_cast<long long>(_capacity));
        return;
    }
    // The regions overlap, hence memmove. For example, with 5 in use, inserting at 2 moves quads 2
    // to 4 up to 3 to 5; the full check guarantees that slot 5 exists.
    std::memmove(_quads + index + 1, _quads + index, static_cast<std::size_t>(_totalQuads - index) * kQuadBytes);
    _quads[index] = *quad;
    ++_totalQuads;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(std::int64_t index) {
    if (index < 0 || index >= _totalQuads) {
        log("TextureAtlas: removeQuadAtIndex %lld is not in use (%lld quads)", static_cast<long long>(index),
            static_cast<long long>(_totalQuads));
        return;
    }
    // For example, with 5 in use, removing index 1 moves quads 2 to 4 down to 1 to 3; slot 4 keeps
    // a stale copy beyond the count.
    std::memmove(_quads + index, _quads + index + 1, static_cast<std::size_t>(_totalQuads - index - 1) * kQuadBytes);
    --_totalQuads;
    _dirty = true;
}

void TextureAtlas::increaseTotalQuadsWith(std::int64_t amount) {
    // The amount may be negative. Only the count changes; _dirty is left as it was.
    const std::int64_t total = _totalQuads + amount;
    if (total < 0 || total > _capacity) {
        log("TextureAtlas: %lld quads in use would be outside the capacity %lld", static_cast<long long>(total),
            static_cast<long long>(_capacity));
        return;
    }
    _totalQuads = total;
}

bool TextureAtlas::resizeCapacity(std::int64_t newCapacity) {
    if (newCapacity < 0 || newCapacity > kMaxQuads) {
        _capacityLog.log("TextureAtlas: capacity %lld is outside 0 to %lld", static_cast<long long>(newCapacity),
                         static_cast<long long>(kMaxQuads));
        return false;
    }
    // The same capacity returns true at once and changes nothing, not even _dirty.
    if (newCapacity == _capacity) {
        return true;
    }
    // Built aside and swapped in, so a failure keeps every quad.
    auto* quads = allocateZeroed<V3F_C4B_T2F_Quad>(newCapacity);
    auto* indices = allocateZeroed<std::uint16_t>(newCapacity * 6);
    if (!quads || !indices) {
        log("TextureAtlas: cannot allocate %lld quads", static_cast<long long>(newCapacity));
        std::free(quads);
        std::free(indices);
        return false;
    }
    // _quads is null before the first init, and then nothing is copied. Otherwise the smaller
    // capacity's worth is copied: shrinking from 100 to 40 keeps quads 0 to 39.
    if (_quads) {
        std::memcpy(quads, _quads, static_cast<std::size_t>(std::min(_capacity, newCapacity)) * kQuadBytes);
    }
    std::free(_quads);
    std::free(_indices);
    _quads = quads;
    _indices = indices;
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;
    // The index pattern is rebuilt for the new capacity.
    setupIndices();
    // Buffers exist only after initWithTexture; without them there is nothing to re-upload.
    if (_vertexBuffer) {
        mapBuffers();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() { drawNumberOfQuads(_totalQuads, 0); }

bool TextureAtlas::canMapBuffer() const {
    return gl().mapBufferOES && gl().unmapBufferOES && Configuration::getInstance()->supportsMapBuffer();
}

void TextureAtlas::drawNumberOfQuads(std::int64_t numberOfQuads, std::int64_t start) {
    // A zero or negative count returns without logging.
    if (numberOfQuads <= 0) {
        return;
    }
    // The run is checked against the capacity, not the count; a missing vertex buffer means the
    // atlas was never initialised.
    if (start < 0 || start + numberOfQuads > _capacity || !_vertexBuffer) {
        log("TextureAtlas: cannot draw %lld quads from %lld of %lld", static_cast<long long>(numberOfQuads),
            static_cast<long long>(start), static_cast<long long>(_capacity));
        return;
    }
    // A null texture binds texture 0.
    GL::bindTexture2D(_texture ? _texture->getName() : 0);
    // Index count: 10 quads draw 60 indices.
    const auto count = static_cast<GLsizei>(numberOfQuads * 6);
    // GL takes the byte offset into the bound index buffer as a pointer value.
    const auto* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(start) * kIndexBytesPerQuad);
    // Only the quads in use are uploaded, e.g. 3 in use gives 3 * kQuadBytes bytes.
    const auto usedBytes = static_cast<GLsizeiptr>(_totalQuads * static_cast<std::int64_t>(kQuadBytes));

    if (_vao) {
        if (_dirty) {
            gl().bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer.get());
            // Written into the storage of the whole capacity: orphaning it would make the driver
            // allocate new storage on every upload.
            void* mapped = canMapBuffer() ? gl().mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES) : nullptr;
            // Mapping may be unavailable or fail; then the same bytes go through bufferSubData.
            if (mapped) {
                std::memcpy(mapped, _quads, static_cast<std::size_t>(usedBytes));
                gl().unmapBufferOES(GL_ARRAY_BUFFER);
            } else {
                gl().bufferSubData(GL_ARRAY_BUFFER, 0, usedBytes, _quads);
            }
            gl().bindBuffer(GL_ARRAY_BUFFER, 0);
            // Cleared after the upload, so frames with no edits skip it.
            _dirty = false;
        }
        GL::bindVAO(_vao.get());
        gl().drawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset);
        GL::bindVAO(0);
    } else {
        // Without a vertex array object, the attributes must be enabled and pointed on every draw
        // while the vertex buffer is bound.
        gl().bindBuffer(GL_ARRAY_BUFFER, _vertexBuffer.get());
        if (_dirty) {
            gl().bufferSubData(GL_ARRAY_BUFFER, 0, usedBytes, _quads);
            _dirty = false;
        }
        // The mask sets one bit per attribute index to enable.
        GL::enableVertexAttribs(1u << GLProgram::VERTEX_ATTRIB_POSITION | 1u << GLProgram::VERTEX_ATTRIB_COLOR |
                                1u << GLProgram::VERTEX_ATTRIB_TEX_COORD);
        detail::pointQuadVertexAttributes();
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer.get());
        gl().drawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, offset);
        gl().bindBuffer(GL_ARRAY_BUFFER, 0);
        gl().bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

std::string TextureAtlas::getDescription() const {
    // The count is narrowed to int for the format.
    return formatString("<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
}

} // namespace gale

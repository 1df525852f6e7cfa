/*
 * Accumulates vertices in three growable CPU arrays (Tracks: triangles, points, lines), each with
 * its own GL buffer, optional vertex array object and custom command. drawPolygon appends a
 * triangle fan and a mitred outline to the triangle track. clear drops the counts but keeps the
 * memory. draw queues one command per non-empty track. That command's drawTrack later uploads the
 * whole capacity if the track is dirty, binds the VAO or sets the attribute pointers, and draws
 * the counted vertices.
 */
#include "scene/draw/DrawNode.h"

#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Configuration.h"
#include "renderer/GLDraw.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

#include <GLES2/gl2.h> // constants only: GL is called through the renderer

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>

namespace gale {

namespace {

// The starting capacities are in vertices, the unit ensureCapacity counts in.
constexpr int kInitialTriangles = 512;
constexpr int kInitialPoints = 64;
constexpr int kInitialLines = 256;
// Below this, 1 + dot(a, b) means the outline turns back on itself: no miter exists.
constexpr double kMinMiterDenominator = 1e-6;

// Each channel is clamped to [0, 1], then scaled and truncated: 0.5 becomes 127, 1.2 becomes 255
// and -0.1 becomes 0.
Color4B toColor4B(const Color4F& c) {
    auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return Color4B(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

// This rotates a quarter turn counter-clockwise: (1, 0) becomes (0, 1).
Vec2 perp(const Vec2& v) { return Vec2(-v.y, v.x); }

Vec2 normalized(const Vec2& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // A zero-length edge (repeated point) gives a zero normal instead of dividing by zero.
    return length > 0.0f ? Vec2(v.x / length, v.y / length) : Vec2(0.0f, 0.0f);
}

// The pointers are offsets into whatever array buffer is bound, so a track's buffer must be bound
// before this call.
void setVertexPointers() {
    constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, false, stride,
                            reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, vertices)));
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, true, stride,
                            reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, colors)));
    GL::vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, false, stride,
                            reinterpret_cast<const void*>(offsetof(V2F_C4B_T2F, texCoords)));
}

// This bit mask names the three attributes for enableVertexAttribs on the path without a VAO.
constexpr std::uint32_t kAllAttributes =
    1u << GLProgram::VERTEX_ATTRIB_POSITION | 1u << GLProgram::VERTEX_ATTRIB_COLOR |
    1u << GLProgram::VERTEX_ATTRIB_TEX_COORD;

} // namespace

DrawNode* DrawNode::create() {
    DrawNode* node = new (std::nothrow) DrawNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    if (node) {
        // release, not delete: the node is already reference-counted, and the destructor frees
        // whatever arrays init managed to allocate.
        node->release();
    }
    return nullptr;
}

DrawNode::~DrawNode() {
    if (_useVAO) {
        GL::bindVAO(0); // the handles delete the buffers and vertex array objects
    }
    for (Track* track : {&_triangles, &_points, &_lines}) {
        std::free(track->vertices);
    }
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(kShaderPositionLengthTextureColor));
    // If one allocation fails, the later ones are skipped and creation fails; free(nullptr) in the
    // destructor covers them.
    if (!ensureCapacity(_triangles, kInitialTriangles) || !ensureCapacity(_points, kInitialPoints) ||
        !ensureCapacity(_lines, kInitialLines)) {
        return false;
    }
    // This must be known before setUpBuffer, which records attribute state in a VAO only when one
    // is used.
    _useVAO = Configuration::getInstance()->supportsShareableVAO();
    for (Track* track : {&_triangles, &_lines, &_points}) {
        setUpBuffer(*track);
    }
    if (_useVAO) {
        GL::bindVAO(0);
    }
    // Unbinding leaves no track's buffer bound for unrelated GL code.
    GL::bindArrayBuffer(0);
    // The tracks are marked dirty so the first drawTrack uploads each one.
    _triangles.dirty = _points.dirty = _lines.dirty = true;
    return true;
}

void DrawNode::setUpBuffer(Track& track) {
    if (_useVAO) {
        track.vao = makeGLVertexArray();
        GL::bindVAO(track.vao.get());
    }
    track.vbo = makeGLBuffer();
    GL::bindArrayBuffer(track.vbo.get());
    // This sizes the GPU buffer to the whole capacity, not the count, matching the re-upload in
    // drawTrack.
    GL::streamArrayBufferData(sizeof(V2F_C4B_T2F) * static_cast<std::size_t>(track.capacity), track.vertices);
    if (_useVAO) {
        // With a VAO, the enables and pointers are recorded in it once, so drawTrack only binds
        // it.
        for (std::uint32_t attribute : {GLProgram::VERTEX_ATTRIB_POSITION, GLProgram::VERTEX_ATTRIB_COLOR,
                                        GLProgram::VERTEX_ATTRIB_TEX_COORD}) {
            GL::enableVertexAttribArray(attribute);
        }
        setVertexPointers();
    }
}

bool DrawNode::ensureCapacity(Track& track, int n) {
    if (n < 0) {
        return false;
    }
    // The sum is done in long long so count + n cannot overflow int.
    if (static_cast<long long>(track.count) + n <= track.capacity) {
        return true;
    }
    // Growth adds max(capacity, n). For example, capacity 512 with n 12 gives 1024, and capacity
    // 512 with n 2000 gives 2512; since count never exceeds capacity, the result always fits count
    // + n.
    const long long capacity = static_cast<long long>(track.capacity) + std::max(track.capacity, n);
    if (capacity > std::numeric_limits<int>::max()) {
        log("DrawNode: cannot grow to %lld vertices", capacity);
        return false;
    }
    // On failure realloc keeps the old block, so the track is left intact.
    void* grown = std::realloc(track.vertices, static_cast<std::size_t>(capacity) * sizeof(V2F_C4B_T2F));
    if (!grown) {
        log("DrawNode: out of memory for %lld vertices", capacity);
        return false;
    }
    track.vertices = static_cast<V2F_C4B_T2F*>(grown);
    track.capacity = static_cast<int>(capacity);
    return true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (!verts || count < 3) {
        log("DrawNode: a polygon needs at least 3 points (got %d)", verts ? count : 0);
        return;
    }
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // 3 (n - 2) for the fill, 6 per edge for the outline.
    const long long needed = outline ? 3LL * (3LL * count - 2) : 3LL * (count - 2);
    // The limit is checked before the cast, so an oversized request is dropped, not wrapped.
    if (needed > std::numeric_limits<int>::max() || !ensureCapacity(_triangles, static_cast<int>(needed))) {
        log("DrawNode: polygon of %d points dropped", count);
        return;
    }

    // Vertices are written past count and counted only at the end, so an early return adds nothing
    // to the track.
    V2F_C4B_T2F* out = _triangles.vertices + _triangles.count;
    const Color4B fill = toColor4B(fillColor);
    // The fan is anchored at verts[0]; a square gives the triangles (0, 1, 2) and (0, 2, 3).
    for (int i = 0; i < count - 2; ++i) {
        *out++ = {verts[0], fill, {0.0f, 0.0f}};
        *out++ = {verts[i + 1], fill, {0.0f, 0.0f}};
        *out++ = {verts[i + 2], fill, {0.0f, 0.0f}};
    }

    if (outline) {
        struct Extrude {
            Vec2 offset;
            Vec2 normal;
        };
        Extrude* extrude = static_cast<Extrude*>(std::malloc(sizeof(Extrude) * static_cast<std::size_t>(count)));
        if (!extrude) {
            log("DrawNode: polygon of %d points dropped", count);
            return;
        }
        for (int i = 0; i < count; ++i) {
            // The indices wrap around, so for i = 0 the previous point is verts[count - 1].
            const Vec2 p = verts[(i - 1 + count) % count];
            const Vec2 c = verts[i];
            const Vec2 q = verts[(i + 1) % count];
            const Vec2 a = normalized(perp(Vec2(c.x - p.x, c.y - p.y)));
            const Vec2 b = normalized(perp(Vec2(q.x - c.x, q.y - c.y)));
            // The offset is (a + b) / (1 + a·b), a miter whose projection onto each normal is 1.
            // For a = b = (1, 0) it gives (1, 0); for a = (1, 0) and b = (0, 1) it gives the
            // corner (1, 1).
            const double denominator = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + 1.0;
            Vec2 offset;
            // When a = -b the denominator is 0 and no miter exists.
            if (denominator < kMinMiterDenominator) {
                // The edges double back: square the corner off along the next edge's normal.
                offset = b;
            } else {
                const float scale = static_cast<float>(1.0 / denominator);
                offset = Vec2((a.x + b.x) * scale, (a.y + b.y) * scale);
            }
            extrude[i] = {offset, b};
        }
        const Color4B border = toColor4B(borderColor);
        const float w = borderWidth;
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            // extrude[i].normal is b at vertex i, the normal of the edge from i to j.
            const Vec2 e = extrude[i].normal;
            const Vec2 vi = verts[i], vj = verts[j];
            const Vec2 oi = extrude[i].offset, oj = extrude[j].offset;
            // Inner and outer points lie w along the miter offset on either side; the texture
            // coordinate carries the edge normal, negated on the inner side.
            const V2F_C4B_T2F innerI{{vi.x - oi.x * w, vi.y - oi.y * w}, border, {-e.x, -e.y}};
            const V2F_C4B_T2F innerJ{{vj.x - oj.x * w, vj.y - oj.y * w}, border, {-e.x, -e.y}};
            const V2F_C4B_T2F outerI{{vi.x + oi.x * w, vi.y + oi.y * w}, border, {e.x, e.y}};
            const V2F_C4B_T2F outerJ{{vj.x + oj.x * w, vj.y + oj.y * w}, border, {e.x, e.y}};
            *out++ = innerI;
            *out++ = innerJ;
            *out++ = outerJ;
            *out++ = innerI;
            *out++ = outerI;
            *out++ = outerJ;
        }
        std::free(extrude);
    }
    // This equals the number of vertices written above, fill plus outline.
    _triangles.count += static_cast<int>(needed);
    _triangles.dirty = true;
}

void DrawNode::clear() {
    // Memory and GPU buffers are kept; with zero counts, draw queues nothing until new shapes
    // arrive.
    _triangles.count = _points.count = _lines.count = 0;
    _triangles.dirty = _points.dirty = _lines.dirty = true;
}

void DrawNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    if (!renderer) {
        return;
    }
    if (_triangles.count) {
        // Each command is a member re-initialised every frame; its lambda keeps this node and
        // renderer pointers and runs later, when the renderer executes its queue.
        _triangles.command.init(_globalZOrder, transform, flags);
        _triangles.command.func = [this, renderer, transform] {
            drawTrack(renderer, _triangles, transform, nullptr, GL_TRIANGLES, true);
        };
        renderer->addCommand(&_triangles.command);
    }
    if (_points.count) {
        _points.command.init(_globalZOrder, transform, flags);
        _points.command.func = [this, renderer, transform] {
            drawTrack(renderer, _points, transform, kShaderPositionColorTexAsPointsize, GL_POINTS, false);
        };
        renderer->addCommand(&_points.command);
    }
    if (_lines.count) {
        _lines.command.init(_globalZOrder, transform, flags);
        _lines.command.func = [this, renderer, transform] {
            // The width is set before each line draw and is not restored afterwards.
            GL::lineWidth(2.0f);
            drawTrack(renderer, _lines, transform, kShaderPositionLengthTextureColor, GL_LINES, false);
        };
        renderer->addCommand(&_lines.command);
    }
}

void DrawNode::drawTrack(Renderer* renderer, Track& track, const Mat4& transform, const char* programName,
                         unsigned int mode, bool blend) {
    // A null name selects the node's own program, which the triangle track uses.
    GLProgram* program = programName ? GLProgramCache::getInstance()->getGLProgram(programName) : getGLProgram();
    if (!program) {
        return;
    }
    program->use();
    // The uniforms come from the renderer's pass at execution time, the camera pass that
    // Scene::render began.
    program->setUniformsForBuiltins(transform, renderer->getRenderPass());
    if (blend) {
        GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    }
    if (track.dirty) {
        GL::bindArrayBuffer(track.vbo.get());
        // Dirty tracks re-upload their whole capacity, keeping the buffer size that setUpBuffer
        // chose.
        GL::streamArrayBufferData(sizeof(V2F_C4B_T2F) * static_cast<std::size_t>(track.capacity), track.vertices);
        track.dirty = false;
    }
    if (_useVAO) {
        GL::bindVAO(track.vao.get());
    } else {
        // Without a VAO, the attributes and pointers must be set each draw, after binding this
        // track's buffer.
        GL::enableVertexAttribs(kAllAttributes);
        GL::bindArrayBuffer(track.vbo.get());
        setVertexPointers();
    }
    GL::drawArrays(mode, 0, track.count);
    GL::bindArrayBuffer(0);
    if (_useVAO) {
        GL::bindVAO(0);
    }
    // These statistics count one batch per track drawn.
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(track.count);
}

} // namespace gale

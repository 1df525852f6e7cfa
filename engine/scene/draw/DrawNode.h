// DrawNode - a node that collects filled polygons (with an optional outline band) in a vertex array
// of its own and draws them every frame through a custom command. Its GL buffers are made in init,
// refilled on the first draw after a change, and deleted with the node (main thread, context current).
// Point and line buffers exist beside the triangles and stay empty: nothing here adds to them.
#pragma once

#include "core/Types.h"
#include "core/Vec2.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLHandle.h"
#include "scene/Node.h"

#include <cstdint>

namespace gale {

class DrawNode : public Node {
public:
    /// Null on failure.
    static DrawNode* create();

    /// Blend (ONE, ONE_MINUS_SRC_ALPHA) for premultiplied colours, the position-length-texture-colour
    /// program, room for 512 triangle, 64 point and 256 line vertices, and the GL buffers.
    bool init() override;

    /// Appends the polygon as a fan of `count` - 2 triangles in `fillColor`, and when `borderWidth`
    /// and the border's alpha are above 0, a band of that half-width along every edge. Fewer than 3
    /// points, null vertices, or a size the array cannot grow to are refused (logged) and add nothing.
    void drawPolygon(const Vec2* vertices, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    /// Empties the arrays; their room and the GL buffers stay.
    void clear();

    /// Queues one custom command for each array that holds vertices.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

    int getTrianglesCount() const { return _triangles.count; }
    int getTrianglesCapacity() const { return _triangles.capacity; }
    /// The triangle vertices drawn so far (getTrianglesCount of them).
    const V2F_C4B_T2F* getTriangles() const { return _triangles.vertices; }

protected:
    DrawNode() = default;
    ~DrawNode() override;

    /// One array of vertices with its GL buffer (and vertex array object where they are used).
    struct Track {
        GLVertexArray vao; // 0 without vertex array objects
        GLBuffer vbo;
        int capacity = 0; // vertices
        int count = 0;    // vertices
        V2F_C4B_T2F* vertices = nullptr; // owned (malloc), grown with realloc
        bool dirty = false;
        CustomCommand command;
    };

    /// Room for `count` + n vertices: the room grows by max(room, n). False (the array as it was)
    /// when the size overflows or the allocation fails.
    static bool ensureCapacity(Track& track, int n);
    void setUpBuffer(Track& track);
    void drawTrack(Renderer* renderer, Track& track, const Mat4& transform, const char* programName,
                   unsigned int mode, bool blend);

    Track _triangles;
    Track _points;
    Track _lines;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _useVAO = false;
};

} // namespace gale

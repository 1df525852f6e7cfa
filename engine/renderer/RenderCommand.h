// RenderCommand - one unit of drawing that a node hands to the renderer while the scene is visited.
// Commands live inside the node that issues them and are re-initialised every frame; the renderer
// keeps only a borrowed pointer until the end of the frame, never copying or freeing one.
#pragma once

#include "core/Mat4.h"

#include <cstdint>

namespace gale {

class RenderCommand {
public:
    enum class Type : std::int32_t {
        UNSET = 0,
        QUAD = 1,
        CUSTOM = 2,
        BATCH = 3,
        GROUP = 4,
        MESH = 5,
        PRIMITIVE = 6,
        TRIANGLES = 7,
    };

    /// The visit flag that asks for a 3-D command (the scene graph's own flags use 1 and 2 only).
    static constexpr std::uint32_t FLAGS_RENDER_AS_3D = 8;

    virtual ~RenderCommand() = default;

    /// Stores the global Z order. With FLAGS_RENDER_AS_3D the command becomes 3-D and keeps the
    /// transform's origin, whose depth in the view of the pass that draws it the renderer takes when
    /// it draws; otherwise it is 2-D with depth 0. Transparency and skip-batching are left alone.
    /// Inline: every drawn node calls it each frame.
    void init(float globalZOrder, const Mat4& modelViewTransform, std::uint32_t flags) {
        _globalOrder = globalZOrder;
        _depth = 0.0f;
        _is3D = (flags & FLAGS_RENDER_AS_3D) != 0;
        if (_is3D) {
            _origin[0] = modelViewTransform.m[12];
            _origin[1] = modelViewTransform.m[13];
            _origin[2] = modelViewTransform.m[14];
        }
    }

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }
    /// A command that skips batching is drawn alone, with a flush before and after it.
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool skip) { _skipBatching = skip; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    /// Depth in the view of the pass that drew the command last (larger is farther); the sort key of
    /// transparent 3-D commands.
    float getDepth() const { return _depth; }
    /// The depth of a 3-D command's origin in the view: the negated view-space z. 2-D commands keep 0.
    void updateDepth(const Mat4& view);

protected:
    RenderCommand() = default;

    Type _type = Type::UNSET;
    float _globalOrder = 0.0f;
    bool _isTransparent = true; // read only for 3-D commands
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
    float _origin[3] = {0.0f, 0.0f, 0.0f}; // model-view translation of a 3-D command
};

} // namespace gale

// RenderPass - what one drawing pass needs to know of the view it draws for: the view-projection the
// built-in uniforms use, the view 3-D commands take their depth in, the window that culling tests
// against, and the frame time. The scene builds one per camera (the director one for its own last
// pass) and hands it to the renderer; nothing of it is looked up elsewhere while drawing.
#pragma once

#include "core/Geometry.h"
#include "core/Mat4.h"

#include <cstddef>
#include <cstdint>

namespace gale {

struct Light;

struct RenderPass {
    /// Projection x view of the camera drawing: the built-in projection ("GE_PMatrix").
    Mat4 viewProjection;
    /// The camera's view (the inverse of its world transform): 3-D commands are sorted by their depth
    /// in it.
    Mat4 view;
    /// The window in points.
    Size viewportSize;
    /// Pixels per point.
    float contentScaleFactor = 1.0f;
    /// Only the default camera's pass culls: boxes outside the window are then left out.
    bool isDefaultCamera = false;
    /// Frames drawn since the start, and the seconds each is meant to last: the time uniforms.
    std::uint64_t frameCount = 0;
    double animationInterval = 0.0;
    /// The lights of the scene drawn (borrowed for the pass, in the scene's order); mesh commands
    /// read them.
    const Light* lights = nullptr;
    std::size_t lightCount = 0;

    /// Seconds of play for the time uniforms: frames x interval (in double precision, then rounded).
    float getTime() const { return static_cast<float>(static_cast<double>(frameCount) * animationInterval); }

    /// A pass with identity matrices, no window (nothing culled) and time 0.
    static const RenderPass& none();
};

} // namespace gale

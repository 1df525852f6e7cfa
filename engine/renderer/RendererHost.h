// RendererHost - what the renderer and its commands need of the object that owns the frame (the
// director): the window size, the renderer itself, and the visiting camera's view. The director sits
// above the renderer, so it installs itself here; with no host the renderer culls nothing and group
// commands get no render queue.
#pragma once

#include "core/Geometry.h"

namespace gale {

struct Mat4;
class Renderer;

class RendererHost {
public:
    virtual ~RendererHost() = default;
    /// The window size in points.
    virtual Size getRendererWinSize() const = 0;
    /// The renderer commands are queued on; may be null.
    virtual Renderer* getHostRenderer() const = 0;
    /// True when culling applies: no scene is running, or the running scene's default camera is the
    /// one visiting.
    virtual bool isDefaultViewVisiting() const = 0;
    /// The depth of the transform's origin in the visiting camera's view (larger is farther); 0 when
    /// no camera is visiting.
    virtual float getDepthInVisitingView(const Mat4& transform) const = 0;
};

/// The installed host, or null. Main thread only.
RendererHost* getRendererHost();
/// Installs the host (or null). Borrowed: its owner removes it on teardown.
void setRendererHost(RendererHost* host);

} // namespace gale

// SceneContext - what the scene graph needs of the machinery around it: the scheduler, the action
// manager, the event dispatcher, the texture cache, the window and the running scene. The director
// owns one and publishes it; a test can build and publish its own, so nodes, sprites and menus work
// with no director at all. Nothing here looks the director up; this file includes no feature folder.
#pragma once

#include "core/Geometry.h"
#include "core/Vec2.h"

#include <functional>

namespace gale {

class ActionManager;
class EventDispatcher;
class GLView;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

struct SceneContext {
    /// How the window is projected: the director's projection modes, in its order.
    enum class Projection { _2D = 0, _3D = 1, CUSTOM = 2 };

    /// Every pointer is borrowed: the context's owner keeps the objects and withdraws the context
    /// before they go.
    Scheduler* scheduler = nullptr;
    ActionManager* actionManager = nullptr;
    EventDispatcher* eventDispatcher = nullptr;
    TextureCache* textureCache = nullptr; // may be null: files then load no texture
    Renderer* renderer = nullptr;         // may be null: visits then queue nothing
    GLView* glView = nullptr;             // null until a view is set
    Scene* runningScene = nullptr;
    /// The window in points; (0, 0) until a view is set.
    Size winSize;
    /// Pixels per point.
    float contentScaleFactor = 1.0f;
    Projection projection = Projection::_3D;
    /// Turns a view point (points, origin top left) into scene coordinates through the current
    /// projection; empty means the point is returned as it is. Touches with no view of their own use it.
    std::function<Vec2(const Vec2&)> convertToGL;

    /// The 3-D eye's distance from the window plane: window height / 1.1566 (a 60-degree field of view).
    float getZEye() const { return winSize.height / 1.1566f; }

    // What the scene's files and nodes read, from currentOrOwn: the texture cache (null when none
    // can be had), the content scale (1 without a context) and the window size (zero without one).
    static TextureCache* textures();
    static float contentScale();
    static Size windowSize();

    /// The published context, or null when none is.
    static SceneContext* current();
    /// Makes `context` the one nodes made from now on read (borrowed; null withdraws any).
    static void publish(SceneContext* context);
    /// Withdraws `context` if it is the published one; nothing otherwise.
    static void withdraw(const SceneContext* context);

    /// The published context; when none is, the scene's own: a context that owns a fresh scheduler
    /// (the action manager scheduled on it), event dispatcher (disabled) and texture cache, so nodes
    /// made before any director share one scheduler. The next director takes that one over.
    /// Null only when allocation fails.
    static SceneContext* currentOrOwn();
    /// Hands over the context made by currentOrOwn, still published, with its objects (the caller
    /// then owns them); null when there is none.
    static SceneContext* takeOwn();

    /// Makes the scheduler, the action manager (scheduled on it at system priority), the event
    /// dispatcher and the texture cache into `context`; false (logged) when one cannot be made.
    static bool makeServices(SceneContext* context);
    /// Releases what makeServices made, the texture cache's loader stopped first; the pointers go null.
    static void releaseServices(SceneContext* context);
};

} // namespace gale

// SceneContext - what the scene graph needs of the machinery around it: the scheduler, the action
// manager, the event dispatcher, the texture cache, the window and the running scene. A scene holds
// one (the director gives its own to the scenes it runs) and every node takes it when it enters a
// parent that has it; a test can build its own, so nodes, sprites and menus work with no director at
// all, and two trees can each run on their own. Only code outside any tree falls back to the
// director's context (`ofDirector`); this file includes no feature folder.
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

    /// Every pointer is borrowed: the context's owner keeps the objects while its trees use them.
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

    /// The 3-D eye's distance from the window plane: window height / 1.1566 (a 60-degree field of view).
    float getZEye() const { return winSize.height / 1.1566f; }

    /// The live director's own context, for code that runs on a node before it is in any tree (a
    /// sprite made from a file, a layer the size of the window, actions asked of a detached node);
    /// null when there is no director (it never makes one). Defined with the director, its owner:
    /// nothing stores it for this file.
    static SceneContext* ofDirector();

    // What code on a node reads: the node's own context (the one its tree gave it) when it has one,
    // otherwise the director's, for code that runs before the node is in any tree. The texture cache: null when that context has none, and when there is no context
    // at all (which fails loudly in debug builds); the content scale: 1 without a context; the
    // window: zero without one.
    static TextureCache* textures(const SceneContext* own);
    static float contentScale(const SceneContext* own);
    static Size windowSize(const SceneContext* own);
    /// `own` when set, otherwise the director's context; null when there is neither.
    static const SceneContext* orConstruction(const SceneContext* own);

    /// Makes the scheduler, the action manager (scheduled on it at system priority), the event
    /// dispatcher and the texture cache into `context`; false (logged) when one cannot be made.
    static bool makeServices(SceneContext* context);
    /// Releases what makeServices made, the texture cache's loader stopped first; the pointers go null.
    static void releaseServices(SceneContext* context);
};

} // namespace gale

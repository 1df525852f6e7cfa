// SceneContext - what the scene graph needs of the machinery around it: the scheduler, the action
// manager, the event dispatcher, the texture cache, the window and the running scene. A scene holds
// one (the director gives its own to the scenes it runs) and every node takes it when it enters a
// parent that has it; a test can build its own, so nodes, sprites and menus work with no director at
// all, and two trees can each run on their own. Nothing here looks the director up; this file
// includes no feature folder.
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

    // What code on a node reads: the node's own context (the one its tree gave it) when it has one,
    // otherwise the construction context (below). The texture cache: null when that context has none, and
    // when there is no context at all (which fails loudly in debug builds); the content scale: 1 without a context; the window: zero without one.
    static TextureCache* textures(const SceneContext* own);
    static float contentScale(const SceneContext* own);
    static Size windowSize(const SceneContext* own);
    /// `own` when set, otherwise the construction context; null when there is neither.
    static const SceneContext* orConstruction(const SceneContext* own);

    /// What code that runs before a node is in any tree reads when it must load or size something at
    /// once (a sprite made from a file, a layer the size of the window): the context its owner names
    /// for construction (the director from its init to its end, or a test). Nodes never take their
    /// scheduler, action manager or dispatcher from it: those come with the tree they enter.
    static const SceneContext* construction();
    /// Names `context` (borrowed) the construction context; null clears it.
    static void setConstruction(const SceneContext* context);
    /// Clears the construction context if it is `context`; nothing otherwise.
    static void clearConstruction(const SceneContext* context);

    /// Makes the scheduler, the action manager (scheduled on it at system priority), the event
    /// dispatcher and the texture cache into `context`; false (logged) when one cannot be made.
    static bool makeServices(SceneContext* context);
    /// Releases what makeServices made, the texture cache's loader stopped first; the pointers go null.
    static void releaseServices(SceneContext* context);
};

} // namespace gale

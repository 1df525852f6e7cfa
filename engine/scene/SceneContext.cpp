#include "scene/SceneContext.h"

#include "core/Log.h"
#include "core/Scheduler.h"
#include "renderer/TextureCache.h"
#include "scene/ActionManager.h"
#include "scene/EventDispatcher.h"

#include <new>

namespace gale {

namespace {
SceneContext* g_published = nullptr; // borrowed; its owner withdraws it before it goes
SceneContext* g_own = nullptr;       // the scene's own context until a director takes it over
} // namespace

SceneContext* SceneContext::current() { return g_published; }

void SceneContext::publish(SceneContext* context) { g_published = context; }

void SceneContext::withdraw(const SceneContext* context) {
    if (g_published == context) {
        g_published = nullptr;
    }
}

SceneContext* SceneContext::currentOrOwn() {
    if (g_published) {
        return g_published;
    }
    if (!g_own) {
        auto* context = new (std::nothrow) SceneContext();
        if (!context || !makeServices(context)) {
            delete context;
            return nullptr;
        }
        g_own = context;
    }
    g_published = g_own;
    return g_own;
}

SceneContext* SceneContext::takeOwn() {
    SceneContext* context = g_own;
    g_own = nullptr;
    return context;
}

TextureCache* SceneContext::textures() {
    SceneContext* context = currentOrOwn();
    return context ? context->textureCache : nullptr;
}

float SceneContext::contentScale() {
    SceneContext* context = currentOrOwn();
    return context ? context->contentScaleFactor : 1.0f;
}

Size SceneContext::windowSize() {
    SceneContext* context = currentOrOwn();
    return context ? context->winSize : Size::ZERO;
}

bool SceneContext::makeServices(SceneContext* context) {
    context->scheduler = new (std::nothrow) Scheduler();
    context->actionManager = new (std::nothrow) ActionManager();
    context->eventDispatcher = new (std::nothrow) EventDispatcher();
    if (!context->scheduler || !context->actionManager || !context->eventDispatcher) {
        log("SceneContext: cannot allocate the scheduler, action manager or event dispatcher");
        releaseServices(context);
        return false;
    }
    // Actions step before every other per-frame callback.
    context->scheduler->scheduleUpdate(context->actionManager, Scheduler::PRIORITY_SYSTEM, false);
    context->textureCache = new (std::nothrow) TextureCache(context->scheduler);
    if (!context->textureCache) {
        log("SceneContext: cannot allocate the texture cache");
    } else {
        context->textureCache->setContentScaleFactor(context->contentScaleFactor);
    }
    return true;
}

void SceneContext::releaseServices(SceneContext* context) {
    // The texture cache delivers on the scheduler, so it goes first.
    if (context->textureCache) {
        context->textureCache->waitForQuit();
        context->textureCache->release();
        context->textureCache = nullptr;
    }
    if (context->scheduler) {
        context->scheduler->release();
        context->scheduler = nullptr;
    }
    if (context->actionManager) {
        context->actionManager->release();
        context->actionManager = nullptr;
    }
    if (context->eventDispatcher) {
        context->eventDispatcher->release();
        context->eventDispatcher = nullptr;
    }
}

} // namespace gale

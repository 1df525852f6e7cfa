/*
 * Resolves the context a node's code reads: its own when set, else the director's. It also builds
 * and tears down one context's services. textures, contentScale and windowSize each go through
 * orConstruction, then read one field, with a default when no context exists. makeServices and
 * releaseServices pair up, and a failed make releases whatever it had already made.
 */
#include "scene/SceneContext.h"

#include "core/Log.h"
#include "core/Scheduler.h"
#include "renderer/TextureCache.h"
#include "scene/ActionManager.h"
#include "scene/EventDispatcher.h"

#include <cassert>
#include <new>

namespace gale {

const SceneContext* SceneContext::orConstruction(const SceneContext* own) {
    // A node's own context wins even when it lacks a field; for example, a null textureCache there
    // does not fall back to the director's.
    return own ? own : ofDirector();
}

TextureCache* SceneContext::textures(const SceneContext* own) {
    const SceneContext* context = orConstruction(own);
    if (!context) {
        log("SceneContext: a texture is needed outside any tree and there is no director");
        // In release builds the assert vanishes, so the caller gets null after the log and must
        // handle it.
        assert(context && "a node needs a scene context: add it to a tree first, or make a director");
        return nullptr;
    }
    return context->textureCache;
}

float SceneContext::contentScale(const SceneContext* own) {
    const SceneContext* context = orConstruction(own);
    // 1.0 means one pixel per point.
    return context ? context->contentScaleFactor : 1.0f;
}

Size SceneContext::windowSize(const SceneContext* own) {
    const SceneContext* context = orConstruction(own);
    // Size::ZERO is what Scene's init stores when built with no context and no director.
    return context ? context->winSize : Size::ZERO;
}

bool SceneContext::makeServices(SceneContext* context) {
    context->scheduler = new (std::nothrow) Scheduler();
    context->actionManager = new (std::nothrow) ActionManager();
    context->eventDispatcher = new (std::nothrow) EventDispatcher();
    if (!context->scheduler || !context->actionManager || !context->eventDispatcher) {
        log("SceneContext: cannot allocate the scheduler, action manager or event dispatcher");
        // releaseServices skips null pointers, so it releases exactly the services that were
        // allocated.
        releaseServices(context);
        return false;
    }
    // Actions step before every other per-frame callback.
    context->scheduler->scheduleUpdate(context->actionManager, Scheduler::PRIORITY_SYSTEM, false);
    // A missing texture cache is logged but not fatal: the context still returns true, and files
    // then load no texture.
    context->textureCache = new (std::nothrow) TextureCache(context->scheduler);
    if (!context->textureCache) {
        log("SceneContext: cannot allocate the texture cache");
    } else {
        // The cache takes the context's scale at creation; a later change to contentScaleFactor is
        // not pushed here.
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
        // Each pointer is nulled after release, so calling releaseServices twice releases nothing
        // twice.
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

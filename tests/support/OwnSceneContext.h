// OwnSceneContext - a scene context a test makes for itself, with no director: a scheduler (the
// action manager scheduled on it), an enabled event dispatcher and a texture cache, a window size and
// the 2-D projection; the renderer is the test's to give. A scene given it (`scene->setSceneContext`)
// hands it to every node that enters. Code outside any tree (a sprite made from a file) reads only
// the director's context, so a test without a director hands such code what it needs itself (a
// texture from `get()->textureCache`). Header only: it needs the scene library.
#pragma once

#include "renderer/TextureCache.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneContext.h"

namespace gale::test {

class OwnSceneContext {
public:
    explicit OwnSceneContext(const Size& winSize = Size(100, 100)) {
        SceneContext::makeServices(&_context);
        _context.eventDispatcher->setEnabled(true);
        _context.winSize = winSize;
        _context.projection = SceneContext::Projection::_2D;
    }
    ~OwnSceneContext() {
        SceneContext::releaseServices(&_context);
    }
    OwnSceneContext(const OwnSceneContext&) = delete;
    OwnSceneContext& operator=(const OwnSceneContext&) = delete;

    SceneContext* get() { return &_context; }
    SceneContext* operator->() { return &_context; }

private:
    SceneContext _context;
};

} // namespace gale::test

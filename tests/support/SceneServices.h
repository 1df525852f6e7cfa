// SceneServices - the renderer's and the scene's process-wide services a program makes at its
// start-up, and the director, made by tests (support/StartUpServices.h has the core's). Header only:
// it needs the scene library.
#pragma once

#include "renderer/Configuration.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "scene/Director.h"
#include "scene/IMEDispatcher.h"
#include "scene/ObjectFactory.h"
#include "scene/sprites/Animation.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/text/FontFNT.h"
#include "scene/text/FontFreeType.h"
#include "support/StartUpServices.h"

namespace gale::test {

/// The services of the layers up to the scene that are not made yet, in construction order; not the
/// director.
inline void makeSceneServices() {
    makeCoreServices();
    Configuration::makeInstance();
    GLProgramCache::makeInstance();
    GLProgramStateCache::makeInstance();
    ObjectFactory::makeInstance();
    IMEDispatcher::makeInstance();
    AnimationCache::makeInstance();
    SpriteFrameCache::makeInstance();
    FNTConfigurationCache::makeInstance();
    FreeTypeLibrary::makeInstance();
}

/// The director (made unless one is live) with the services below it.
inline Director* makeDirector() {
    makeSceneServices();
    return Director::makeInstance();
}

} // namespace gale::test

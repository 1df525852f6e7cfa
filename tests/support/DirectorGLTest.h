// DirectorGLTest - the headless GL fixture for tests that run the director: the GL state cache
// forgotten and the GPU facts gathered before each test; after it the director ended and purged, the
// pool cleared and the process-wide caches destroyed while the context is still current.
#pragma once

#include "support/GLTestContext.h"

#include "core/FileUtils.h"
#include "core/Ref.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "scene/Director.h"

namespace gale::test {

class DirectorGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        GL::invalidateStateCache();
        Configuration::getInstance()->gatherGPUInfo();
    }
    void TearDown() override {
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop(); // the purge destroys the director's caches
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        GLProgramCache::destroyInstance();
        Configuration::destroyInstance();
        FileUtils::destroyInstance();
        GLTest::TearDown();
    }
};

} // namespace gale::test

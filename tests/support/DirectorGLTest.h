// DirectorGLTest - the renderer's GL fixture for tests that run the director: after each test the
// director is ended and purged and the pool cleared, before the caches go while the context is still
// current.
#pragma once

#include "support/RendererGLTest.h"

#include "core/Ref.h"
#include "scene/Director.h"
#include "support/SceneServices.h"

namespace gale::test {

class DirectorGLTest : public RendererGLTest {
protected:
    // The director is there from the start: its context is what files loaded before any tree read.
    void SetUp() override {
        RendererGLTest::SetUp();
        if (!IsSkipped()) {
            makeDirector();
        }
    }
    void TearDown() override {
        // Unless the test purged it already (or was skipped before it was made).
        if (Director* director = Service<Director>::get()) {
            director->end();
            director->mainLoop(); // the purge destroys the director's caches and the file utilities
        }
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        RendererGLTest::TearDown();
    }
};

} // namespace gale::test

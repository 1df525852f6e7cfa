// RendererGLTest - the headless GL fixture with the renderer's process-wide state reset around each
// test: the state cache forgotten, the GPU facts gathered, and every cache destroyed while the
// context is still current. Also a tiny helper to build a program from two sources.
#pragma once

#include "support/GLTestContext.h"

#include "renderer/Configuration.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"

namespace gale::test {

class RendererGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        GL::invalidateStateCache();
        Configuration::makeInstance()->gatherGPUInfo();
    }
    void TearDown() override {
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        Configuration::destroyInstance();
        GLTest::TearDown();
    }

    /// A program built the way the cache builds one; null (released) when compiling or linking fails.
    static GLProgram* buildProgram(const char* vertex, const char* fragment) {
        auto* program = new GLProgram();
        if (!program->initWithByteArrays(vertex, fragment) || !program->link()) {
            program->release();
            return nullptr;
        }
        program->updateUniforms();
        return program;
    }
};

} // namespace gale::test

// StartUpServices - the process-wide services a program makes at its start-up, made by tests: the
// engine makes none on demand, so a suite makes those of the layers it links before each test (a
// previous test's director purge may have ended them), and a test that needs more makes them itself.
// This part is core only; support/SceneServices.h adds the renderer's, the scene's and the director.
#pragma once

#include "core/FileUtils.h"
#include "core/Ref.h"

#include <gtest/gtest.h>

namespace gale::test {

/// The core's services that are not made yet: the autorelease pools, the script engine manager and
/// plain file utilities.
inline void makeCoreServices() {
    AutoreleasePoolManager::makeInstance();
    ScriptEngineManager::makeInstance();
    FileUtils::makeInstance();
}

/// Runs `make` before each test of the suite (before its fixture is constructed). For one
/// registration per suite at static initialisation: `const bool made = makeBeforeEachTest(&f);`.
inline bool makeBeforeEachTest(void (*make)()) {
    class MakeBeforeEachTest : public ::testing::EmptyTestEventListener {
    public:
        explicit MakeBeforeEachTest(void (*make)()) : _make(make) {}
        void OnTestStart(const ::testing::TestInfo& /*test*/) override { _make(); }

    private:
        void (*_make)();
    };
    ::testing::UnitTest::GetInstance()->listeners().Append(new MakeBeforeEachTest(make));
    return true;
}

} // namespace gale::test

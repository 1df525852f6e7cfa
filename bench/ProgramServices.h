// ProgramServices - the process-wide services a program makes at its start-up, made by the benchmarks:
// the engine makes none on demand, so a benchmark makes those of the layers it links before it asks
// for any, at the start of each benchmark function (the director's purge at the end of the one before
// may have ended the scene's). What is live already is kept. The lists are the tests' (tests/support),
// so a service a program comes to make at its start-up is added there once for both.
#pragma once

#include "support/SceneServices.h"
#include "support/StartUpServices.h"

namespace gale::bench {

/// The core's: the autorelease pools, the script engine manager and plain file utilities.
inline void makeCoreServices() {
    test::makeCoreServices();
}

/// The core's, the renderer's and the scene's, in construction order; not the director.
inline void makeSceneServices() {
    test::makeSceneServices();
}

} // namespace gale::bench

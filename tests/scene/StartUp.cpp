// The suite's start-up: the services of the layers up to the scene (not the director), made before
// each test as a program makes them.
#include "support/SceneServices.h"

namespace {
const bool made = gale::test::makeBeforeEachTest(&gale::test::makeSceneServices);
} // namespace

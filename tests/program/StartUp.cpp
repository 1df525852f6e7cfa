// The suite's start-up: the autorelease pools, made before each test as every program makes them
// first; the rest is made by the application (or the code) each test runs.
#include "support/StartUpServices.h"

namespace {
void makePools() { gale::AutoreleasePoolManager::makeInstance(); }
const bool made = gale::test::makeBeforeEachTest(&makePools);
} // namespace

// The suite's start-up: the core's and the renderer's services, made before each test as a program
// makes them.
#include "renderer/Configuration.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "support/StartUpServices.h"

namespace {
void makeRendererServices() {
    gale::test::makeCoreServices();
    gale::Configuration::makeInstance();
    gale::GLProgramCache::makeInstance();
    gale::GLProgramStateCache::makeInstance();
}
const bool made = gale::test::makeBeforeEachTest(&makeRendererServices);
} // namespace

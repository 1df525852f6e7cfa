// The suite's start-up: the core's services, made before each test as a program makes them.
#include "support/StartUpServices.h"

namespace {
const bool made = gale::test::makeBeforeEachTest(&gale::test::makeCoreServices);
} // namespace

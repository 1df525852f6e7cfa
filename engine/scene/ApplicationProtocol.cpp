#include "scene/ApplicationProtocol.h"

#include "core/Services.h"

namespace gale {

namespace {
ApplicationProtocol* g_application = nullptr; // not owned: the program owns its application
} // namespace

ApplicationProtocol* ApplicationProtocol::getInstance() { return g_application; }

ApplicationProtocol::ApplicationProtocol() { g_application = this; }

ApplicationProtocol::~ApplicationProtocol() {
    if (g_application == this) {
        g_application = nullptr;
    }
    // The script-engine holder, then the autorelease pools (core/Services.cpp).
    Services::destroyStage(Services::Stage::APPLICATION);
}

} // namespace gale

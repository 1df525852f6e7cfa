#include "scene/ApplicationProtocol.h"

#include "core/Services.h"

namespace gale {

ApplicationProtocol* ApplicationProtocol::getInstance() { return Service<ApplicationProtocol>::get(); }

// Borrowed: the program owns its application.
ApplicationProtocol::ApplicationProtocol() { Service<ApplicationProtocol>::borrow("Application", this); }

ApplicationProtocol::~ApplicationProtocol() {
    Service<ApplicationProtocol>::forget(this);
    // Every service of the application's stage, in reverse construction order (core/Services.cpp).
    Services::destroyStage(Services::Stage::APPLICATION);
}

} // namespace gale

#include "ui/wrappers/MoviePlayer.h"

namespace gale::ui {

namespace {
MoviePlayerFactory* g_factory = nullptr;
}

void MoviePlayerFactory::setInstance(MoviePlayerFactory* factory) { g_factory = factory; }

MoviePlayerFactory* MoviePlayerFactory::getInstance() { return g_factory; }

} // namespace gale::ui

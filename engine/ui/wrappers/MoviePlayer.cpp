/*
 * Files the platform's movie player factory in the service registry under one name, owned through
 * install or borrowed through setInstance, and reads it back.
 */
#include "ui/wrappers/MoviePlayer.h"

#include "core/Services.h"

namespace gale::ui {

void MoviePlayerFactory::install(MoviePlayerFactory* factory) {
    Service<MoviePlayerFactory>::install("MoviePlayerFactory", factory);
}

void MoviePlayerFactory::setInstance(MoviePlayerFactory* factory) {
    Service<MoviePlayerFactory>::borrow("MoviePlayerFactory", factory);
}

MoviePlayerFactory* MoviePlayerFactory::getInstance() { return Service<MoviePlayerFactory>::get(); }

} // namespace gale::ui

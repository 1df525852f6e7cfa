#include "support/GameContext.h"

#include "core/Services.h"

const GameContext& GameContext::current() {
    static const GameContext kNone; // never changed: what is read before the stage and after it
    const GameContext* context = gale::Service<GameContext>::get();
    return context != nullptr ? *context : kNone;
}

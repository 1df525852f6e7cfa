// The tutorial's steps by number: the one place that knows every step, apart from their base.
#include "tutorial/HelpState.h"
#include "host/FlowHost.h"
#include "tutorial/HelpStateBox.h"
#include "tutorial/HelpStateElecticBall.h"
#include "tutorial/QuorimHelpState.h"
#include "tutorial/WindHelpState.h"

#include "core/Log.h"

namespace {

HelpState* makeStep(int step, Game& game) {
    switch (step) {
    case 2:
        return WindHelpState::create(game);
    case 3:
        return HelpStateElecticBall::create(game);
    case 4:
        return HelpStateBox::create(game);
    default:
        return QuorimHelpState::create(game);
    }
}
} // namespace

HelpState* HelpState::create(int step, Game& game) { return create(step, game, FlowHost::get()); }

HelpState* HelpState::create(int step, Game& game, FlowHost* flow) {
    HelpState* state = makeStep(step, game);
    if (state != nullptr) {
        state->_flow = flow;
    }
    if (state != nullptr && !state->init()) {
        gale::log("HelpState: tutorial step %d cannot place its object", step);
        state->release();
        return nullptr;
    }
    return state;
}


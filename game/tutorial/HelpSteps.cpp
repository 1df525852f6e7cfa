// The tutorial's steps by number: the one place that knows every step, apart from their base.
#include "tutorial/HelpState.h"
#include "host/FlowHost.h"
#include "tutorial/HelpStateBox.h"
#include "tutorial/HelpStateElecticBall.h"
#include "tutorial/QuorimHelpState.h"
#include "tutorial/WindHelpState.h"

#include "core/Log.h"

namespace {

// Steps 2, 3 and 4 have their own classes; any other number, including 1, 0 or a negative one,
// gets QuorimHelpState.
HelpState* makeStep(int step, RunHost& run) {
    switch (step) {
    case 2:
        return WindHelpState::create(run);
    case 3:
        return HelpStateElecticBall::create(run);
    case 4:
        return HelpStateBox::create(run);
    default:
        return QuorimHelpState::create(run);
    }
}
} // namespace

HelpState* HelpState::create(int step, RunHost& run) { return create(step, run, FlowHost::get()); }

// _flow is set before init runs. A step whose init fails is logged and released, dropping the
// caller's count of one. A null from makeStep (out of memory) returns null without a log.
HelpState* HelpState::create(int step, RunHost& run, FlowHost* flow) {
    HelpState* state = makeStep(step, run);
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


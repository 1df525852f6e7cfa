// QuorimHelpState - tutorial step 1, keeping upright: the figure starts leaning slightly right; after
// two seconds the run stops with a tip to tap the left half, and only that tap goes on to the figure.
// Once the figure leans back the step is done.
#pragma once

#include "tutorial/HelpState.h"

class QuorimHelpState : public HelpState {
public:
    /// Owned by the caller (count one); null when out of memory.
    static QuorimHelpState* create(RunHost& run);

    void update(float dt) override;
    bool onTouchBegan(gale::Touch* touch) override;

protected:
    explicit QuorimHelpState(RunHost& run) : HelpState(1, run) {}
};

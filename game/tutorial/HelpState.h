// HelpState - one step of the tutorial, the script of a short run inside its own game: it places the
// step's one rope object, holds the frame at the right moments with a tip on the board, decides which
// touches reach the figure, and reports the next step or this one again to the game's flow it is
// handed. The four steps derive from it (tutorial/). Made with a reference count of one for its owner, the game it scripts.
#pragma once

#include "core/WeakRef.h"
#include "play/RunScript.h"

class FlowHost;
class HelpTipsLayer;
class RunHost;

namespace gale {
class Touch;
}

class HelpState : public RunScript {
public:
    /// The step's script: 2 the gust, 3 the electric ball, 4 the box, 1 and any other value keeping
    /// upright. The step places its object in the run of `run` at once, so the game's batches and
    /// figure must exist. It reports to `flow`. Owned by the caller (count one); null when out of memory or the
    /// object cannot be made.
    static HelpState* create(int step, RunHost& run, FlowHost* flow);
    /// The same, reporting to the published flow.
    static HelpState* create(int step, RunHost& run);

    int getStep() const override { return _step; }
    /// The step holds the frame: nothing of the run moves.
    bool isBlocking() const override { return _blocking; }
    /// Hides the tip that is up and plays the same step again in a new game.
    void restartStep() override;
    /// Counts the step's time; the steps then follow their script.
    void update(float dt) override;
    /// True when the step takes the touch for itself (it does not reach the figure).
    bool onTouchBegan(gale::Touch* touch) override;
    void onTouchEnded(gale::Touch* touch) override;
    HelpState* getHelpState() override { return this; }
    /// Slides a curtain over the screen, then `nextStep`.
    void finishStep();
    /// The next step in a new game; after the last one an ordinary run.
    void nextStep();

    bool isPassThrough() const { return _passThrough; }
    int getPhase() const { return _phase; }
    float getTimer() const { return _timer; }
    /// The tip board; null until the step first shows a tip.
    HelpTipsLayer* getTips() const { return _tips.get(); }

protected:
    // Tip texts (ids of the text table).
    static constexpr int kTipTapLeft = 14;
    static constexpr int kTipTapRight = 15;
    static constexpr int kTipWind = 16;
    static constexpr int kTipJump = 17;
    static constexpr int kTipBox = 18;
    static constexpr int kTipGoOn = 19;
    static constexpr int kTipAllDone = 20;
    /// A tap after "tap anywhere" counts only once the tip has been up this long (s).
    static constexpr float kTapDelay = 0.5f;

    HelpState(int step, RunHost& run) : _step(step), _run(run) {}
    ~HelpState() override = default;
    /// Places the step's object; false when it cannot be made.
    virtual bool init() { return true; }

    /// The tip board, added to the game at z 999 when first needed; null when it cannot be made.
    HelpTipsLayer* tips();
    /// The tip on the board (made when first needed); nothing when the board cannot be made.
    void showTip(int textId, bool leftHand = false, bool rightHand = false);
    void hideTip();
    /// The touch fell on the left half of the visible area.
    static bool isLeftHalf(const gale::Touch* touch);
    /// The figure's lean (degrees, positive leaning right).
    float figureRotation() const;
    float figureDistance() const;
    /// Ends the figure's push (it lasts until its shortest push time is over).
    void endFigureTouch();

    int _step;
    bool _passThrough = false; // touches go on to the figure
    bool _blocking = false;    // the game stops right after the step's update
    float _timer = 0;          // seconds, restarted at some phase changes
    int _phase = 0;
    gale::WeakRef<HelpTipsLayer> _tips; // a child of the game, not retained
    RunHost& _run;                      // the run of the game that owns this step
    FlowHost* _flow = nullptr;          // not owned: the game stage's flow
};

// Box and MovingBox - boxes hanging beside the rope that knock a walking or jumping figure off when the
// near pole end touches them; a rushing figure passes through. Red (type 4) and yellow (type 5, with
// an eye that blinks and follows the pole) hang still on the course; blue moving boxes (type 6) run
// 240 px up the rope faster than the course, then 240 px back, over and over. In the ice sceneries red
// and yellow boxes wear a snow cap.
#pragma once

#include "play/GameObject.h"

#include "core/RefPtr.h"

namespace gale {
class Action;
class FiniteTimeAction;
}

class Box : public GameObject {
public:
    /// Distances of the box's centre from the screen edge on its side.
    static constexpr float kRedEdgeOffset = 140.0f;
    static constexpr float kYellowEdgeOffset = 120.0f;

    /// Null when `type` is no red or yellow box or the frames are missing. `placed` as for
    /// GameObject::create.
    static Box* create(kGameObjectType type, RunHost& host, bool placed = true);

    bool isFinished() const override { return _finished; }
    void reset() override;
    void setSide(bool left) override;
    void update(float dt) override;
    /// A pulsing frame around the box (the tutorial's pointer), removed when the box finishes.
    void showHighlightFrame();

    /// The yellow box's eye parts; null for a red box.
    gale::Sprite* getEyeBackground() const { return _eyeBackground; }
    gale::Sprite* getPupil() const { return _pupil; }
    bool hasSnowCap() const { return _snowCap; }

protected:
    using GameObject::GameObject;
    virtual bool initWithType(kGameObjectType type);
    float edgeOffset() const;
    /// Fall of the figure and the knock particles where the pole touched; true when it happened.
    bool knockIfTouched();
    /// One frame down the rope at the scroll speed plus `ownSpeed`: false when the box did not move
    /// (the figure stands, it knocked the pole, or it left the top and finished).
    bool scrollStep(float dt, float ownSpeed);
    /// Done with the course: may be pooled; a highlight frame goes.
    void finish();

private:
    void addSnowCap();
    /// Makes the blinking actions (a yellow box's, once).
    void makeBlinking();
    void startBlinking();
    /// Turns the pupil toward `target` (game-layer coordinates) on a 9 px radius.
    void updateEye(const gale::Vec2& target);

    bool _finished = false;
    bool _snowCap = false;
    gale::Sprite* _eyeBackground = nullptr; // children; the scene graph keeps them
    gale::Sprite* _pupil = nullptr;
    gale::Sprite* _eyelid = nullptr;
    gale::Sprite* _highlight = nullptr;
    // The eyelid's blinking, made once and run again at each placement: once or twice a cycle, each
    // cycle ending in its pause (its length drawn at each placement). Null for a red box.
    gale::RefPtr<gale::Action> _blinkOnce;
    gale::RefPtr<gale::Action> _blinkTwice;
    gale::RefPtr<gale::FiniteTimeAction> _blinkOnceCycle;
    gale::RefPtr<gale::FiniteTimeAction> _blinkTwiceCycle;
    gale::RefPtr<gale::FiniteTimeAction> _pauseOnce;
    gale::RefPtr<gale::FiniteTimeAction> _pauseTwice;
    float _onceLead = 0;  // the blinks before each cycle's pause, in seconds
    float _twiceLead = 0;
};

class MovingBox : public Box {
public:
    static constexpr float kOwnSpeed = 60.0f;  // px/s relative to the course
    static constexpr float kRunLength = 240.0f; // px before it turns

    /// Null when the frame is missing. `placed` as for GameObject::create.
    static MovingBox* create(RunHost& host, bool placed = true);

    void reset() override;
    void setSide(bool left) override;
    void update(float dt) override;

    float getOwnSpeed() const { return _ownSpeed; }

protected:
    using Box::Box;
    bool initWithType(kGameObjectType type) override;

private:
    float _ownSpeed = kOwnSpeed;
    float _travelled = 0;
};

// Strell - the figure carrying the pole on the rope: the run's distance, speeds and state, and the
// touches that push and jump it. A stand-in until the figure itself lands: it keeps the state and the
// numbers the game scene reads and draws nothing.
#pragma once

#include "scene/Node.h"

#include <new>

namespace gale {
class Touch;
}

class Strell : public gale::Node {
public:
    // The figure's states; the game may be paused only up to JUMPING.
    static constexpr int STOPPED = 0;
    static constexpr int WALKING = 1;
    static constexpr int RUSHING = 2;
    static constexpr int JUMPING = 3;
    static constexpr int ELECTROCUTED = 4;
    static constexpr int FALLING = 5;
    static constexpr int GONE = 6;

    /// Anchored at its foot point; null on failure.
    static Strell* create() {
        auto* strell = new (std::nothrow) Strell();
        if (strell == nullptr || !strell->init()) {
            delete strell;
            return nullptr;
        }
        strell->autorelease();
        return strell;
    }

    virtual float getDistance() const { return _distance; }
    virtual float getSpeed() const { return _speed; }
    virtual float getDropSpeed() const { return _dropSpeed; }
    virtual int getState() const { return _state; }
    virtual bool onTouchBegan(gale::Touch*) { return true; }
    virtual void onTouchEnded(gale::Touch*) {}
    virtual void onTouchCancelled(gale::Touch*) {}

    void startWalking() { _state = WALKING; }
    void step(float dt) { _distance += _speed * dt; }
    void startRush() { _state = RUSHING; }
    void endRush() { _state = WALKING; }
    void setState(int state) { _state = state; }
    void setDistance(float distance) { _distance = distance; }

protected:
    Strell() { setAnchorPoint(gale::Vec2(0.5f, 0.0f)); }

private:
    float _distance = 0; // pixels walked; 100 are one metre
    float _speed = 0;    // forward px/s
    float _dropSpeed = 0;
    int _state = STOPPED;
};

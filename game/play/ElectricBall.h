// ElectricBall - a charged ball sitting on the rope (type 3). It electrocutes a walking figure whose
// foot it touches; a jumping or rushing figure passes over it.
#pragma once

#include "play/GameObject.h"

#include "core/RefPtr.h"

namespace gale {
class Action;
}

class ElectricBall : public GameObject {
public:
    /// Null when the frames are missing.
    static ElectricBall* create(RunHost& host, bool placed = true);

    bool isFinished() const override { return _finished; }
    /// On the rope (visible centre x, y 0), crackling.
    void reset() override;
    void update(float dt) override;
    /// The area in which the ball electrocutes a walking figure's foot: centred on the ball, 40 px
    /// narrower and lower than its frame.
    gale::Rect getContactArea() const;

protected:
    using GameObject::GameObject;
    bool init() override;

private:
    /// Smoke over the ball (when the particle file can be read) and the discharged frame.
    void shock();

    bool _finished = false;
    gale::RefPtr<gale::Action> _crackle; // made once, run again at each placement; null without frames
};

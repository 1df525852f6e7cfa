// Wind - a gust (types 0, 1, 2 = its level) that waits outside the screen until the figure comes
// within its reach, crosses at 200, 250 or 300 px/s at pole height, and pushes the figure over when its
// centre comes within half its width + 36 of the screen centre.
#pragma once

#include "play/GameObject.h"

#include "core/RefPtr.h"

#include <vector>

namespace gale {
class Action;
}

class Wind : public GameObject {
public:
    static constexpr int WAITING = 0;
    static constexpr int BLOWING = 1;
    static constexpr int FINISHED = 2;

    /// Null when `type` is no gust level or the frames are missing. `placed` as for
    /// GameObject::create.
    static Wind* create(kGameObjectType type, RunHost& host, bool placed = true);

    bool isFinished() const override { return _state == FINISHED; }
    void reset() override;
    /// Waits until the figure's distance reaches p - 400 / |speed| * 150: the gust then reaches the
    /// figure as the figure reaches p. Its y stays at pole height.
    void setCoursePosition(float p) override;
    void setSide(bool left) override;
    void update(float dt) override;

    int getState() const { return _state; }
    int getLevel() const { return static_cast<int>(_type); }
    float getSpeed() const { return _speed; }
    float getTriggerDistance() const { return _triggerDistance; }

protected:
    using GameObject::GameObject;
    bool initWithType(kGameObjectType type);

private:
    void addLevelSprites();
    void placeAtStart();
    /// Makes the gust's animations once, so that a gust reaching the figure allocates nothing new.
    void prepareBlow();
    void blow();
    void onBlowDone();

    float _speed = 0; // px/s; negative moves left
    bool _left = false;
    float _triggerDistance = 0;
    int _state = WAITING;
    gale::RefPtr<gale::Action> _blow;                   // the animation, then onBlowDone; null without frames
    std::vector<gale::RefPtr<gale::Action>> _childBlows; // the copies' animations, by child
};

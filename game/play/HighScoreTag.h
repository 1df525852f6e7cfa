// HighScoreTag - the best distance marked across the rope: a line with a "BEST %dM" plate that waits
// below the screen until the figure comes near its best, then rises at the figure's forward speed and
// reports that it has passed once it is above the top (the game then removes it).
#pragma once

#include "scene/sprites/Sprite.h"

class RunHost;

class HighScoreTag : public gale::Sprite {
public:
    /// The marker for a best distance of `best` metres; at 11 or less it has passed at once and draws
    /// nothing. Null when it cannot be made. The host is borrowed and outlives the marker.
    static HighScoreTag* create(int best, RunHost& host);

    /// Called by the game once per frame.
    void update(float dt) override;
    /// The marker has scrolled out of sight.
    bool hasPassed() const { return _passed; }
    bool isScrolling() const { return _scrolling; }
    /// d + y_f at which it starts to rise: best * 100 + 100.
    float getTriggerDistance() const { return _triggerDistance; }

protected:
    explicit HighScoreTag(RunHost& host) : _host(host) {}
    bool initWithBest(int best);

private:
    RunHost& _host;
    float _triggerDistance = 0;
    bool _scrolling = false;
    bool _passed = false;
};

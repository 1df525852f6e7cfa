// SeaCraft - the scenery pieces that sail: the whale, the boat, the animated ship, the viking ship and
// the pirate ship. Each drifts left a little; the whale surfaces again and again, the ship rocks. Their
// animations are made with the piece and start once, at its first placement, and go on while it waits
// in the pool.
#pragma once

#include "play/scenery/DecorObject.h"

#include "core/RefPtr.h"

namespace gale {
class Action;
class FiniteTimeAction;
} // namespace gale

/// Type 15: surfaces (four frames) and waits a pause drawn once, for ever.
class Whale : public DecorObject {
public:
    static constexpr float kFrameTime = 0.1f;

    static Whale* create(RunHost& host, bool placed = true);
    int getZOrderHint() const override { return -3; }
    void reset() override;
    /// Draws the pause, then starts surfacing and resets.
    void begin() override;
    /// The pause between two surfacings (s), drawn at the whale's first placement.
    float getPause() const { return _pause; }

protected:
    using DecorObject::DecorObject;
    bool init() override;

private:
    float _pause = 0;
    // Surfacing then the pause, for ever; the pause's length and the cycle's duration (the sum a
    // sequence made then would have) set when it starts. Null without frames.
    gale::RefPtr<gale::Action> _surfacing;
    gale::RefPtr<gale::FiniteTimeAction> _cycle;
    gale::RefPtr<gale::FiniteTimeAction> _wait;
    float _surfaceTime = 0;
};

/// Type 18.
class Boat : public DecorObject {
public:
    static Boat* create(RunHost& host, bool placed = true);
    int getZOrderHint() const override { return -2; }
    void reset() override;

protected:
    using DecorObject::DecorObject;
    bool init() override;
};

/// Type 19: its three frames in an endless loop.
class Ship : public DecorObject {
public:
    static constexpr float kFrameTime = 0.2f;

    static Ship* create(RunHost& host, bool placed = true);
    int getZOrderHint() const override { return -2; }
    void reset() override;
    /// Starts rocking, then resets.
    void begin() override;

protected:
    using DecorObject::DecorObject;
    bool init() override;

private:
    gale::RefPtr<gale::Action> _rocking; // null without frames
};

/// Type 20: comes in on the right.
class VikingShip : public DecorObject {
public:
    static VikingShip* create(RunHost& host, bool placed = true);
    int getZOrderHint() const override { return -2; }
    void reset() override;

protected:
    using DecorObject::DecorObject;
    bool init() override;
};

/// Type 21: comes in on the right.
class PirateShip : public DecorObject {
public:
    static PirateShip* create(RunHost& host, bool placed = true);
    int getZOrderHint() const override { return -2; }
    void reset() override;

protected:
    using DecorObject::DecorObject;
    bool init() override;
};

// SeaCraft - the scenery pieces that sail: the whale, the boat, the animated ship, the viking ship and
// the pirate ship. Each drifts left a little; the whale surfaces again and again, the ship rocks. Their
// animations start once, when the piece is made, and go on while it waits in the pool.
#pragma once

#include "play/scenery/DecorObject.h"

/// Type 15: surfaces (four frames) and waits a pause drawn once, for ever.
class Whale : public DecorObject {
public:
    static constexpr float kFrameTime = 0.1f;

    static Whale* create(RunHost& host);
    int getZOrderHint() const override { return -3; }
    void reset() override;
    /// The pause between two surfacings (s), drawn when the whale was made.
    float getPause() const { return _pause; }

protected:
    using DecorObject::DecorObject;
    bool init() override;

private:
    float _pause = 0;
};

/// Type 18.
class Boat : public DecorObject {
public:
    static Boat* create(RunHost& host);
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

    static Ship* create(RunHost& host);
    int getZOrderHint() const override { return -2; }
    void reset() override;

protected:
    using DecorObject::DecorObject;
    bool init() override;
};

/// Type 20: comes in on the right.
class VikingShip : public DecorObject {
public:
    static VikingShip* create(RunHost& host);
    int getZOrderHint() const override { return -2; }
    void reset() override;

protected:
    using DecorObject::DecorObject;
    bool init() override;
};

/// Type 21: comes in on the right.
class PirateShip : public DecorObject {
public:
    static PirateShip* create(RunHost& host);
    int getZOrderHint() const override { return -2; }
    void reset() override;

protected:
    using DecorObject::DecorObject;
    bool init() override;
};

// SpaceDecor - the space theme's moving pieces: big planets that breathe and turn, meteors falling in
// from the right and rockets climbing at an angle. Meteors and rockets keep their own velocity on top
// of the course scroll. Endless actions are made with the piece and start once, at its first
// placement, so a piece back from the pool runs the same single copy of them; a reset changes only
// place, rotation and velocity.
#pragma once

#include "play/scenery/DecorObject.h"

#include "core/RefPtr.h"

namespace gale {
class Action;
}

/// Types 44 to 48, drawn at 1.5 times their size.
class Planet : public DecorObject {
public:
    static constexpr float kScale = 1.5f;

    static Planet* create(kDecorObjectType type, RunHost& host, bool placed = true);
    virtual bool initWithType(kDecorObjectType type);
    int getZOrderHint() const override { return -2; }
    void reset() override;
    /// Starts breathing and turning, then resets.
    void begin() override;
    float getHeight() const override;

protected:
    using DecorObject::DecorObject;

private:
    gale::RefPtr<gale::Action> _breathing; // null when an action could not be made
};

/// Types 58 and 59.
class Meteor : public DecorObject {
public:
    static Meteor* create(kDecorObjectType type, RunHost& host, bool placed = true);
    virtual bool initWithType(kDecorObjectType type);
    int getZOrderHint() const override { return -1; }
    void reset() override;
    /// x += own x speed; y += own y speed plus the course scroll.
    void update(float dt) override;
    float getSpeedY() const { return _speedY; }

protected:
    using DecorObject::DecorObject;

private:
    float _speedY = 0; // units per second
};

/// Types 56 and 57, each with its two flame frames in an endless loop.
class Rocket : public DecorObject {
public:
    static constexpr float kFrameTime = 0.1f;

    static Rocket* create(kDecorObjectType type, RunHost& host, bool placed = true);
    virtual bool initWithType(kDecorObjectType type);
    int getZOrderHint() const override { return -1; }
    void reset() override;
    /// Starts the flame, then resets.
    void begin() override;
    /// x += own x speed; y += own y speed plus the course scroll.
    void update(float dt) override;
    float getSpeedY() const { return _speedY; }

protected:
    using DecorObject::DecorObject;

private:
    float _speedY = 0; // units per second
    gale::RefPtr<gale::Action> _flame; // null without frames
};

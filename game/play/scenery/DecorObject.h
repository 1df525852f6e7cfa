// DecorObject - one piece of scenery drifting past behind the rope: a sprite of one decor type in the
// game's decor batch, moved up with the course scroll plus its own drift. This file holds the base
// with the factory, and the pieces without animation: clouds, static pieces, sea ripples and the
// rush's speed lines. Sea craft are in SeaCraft.h, space pieces in SpaceDecor.h. Pieces reach the run
// only through their RunHost (the figure for the scroll, the random source for their placement).
#pragma once

#include "play/scenery/DecorTable.h"

#include "scene/sprites/Sprite.h"

#include <new>

class GameRandom;
class RunHost;

class DecorObject : public gale::Sprite {
public:
    /// The piece of a type (3 to 60), autoreleased; null for any other type or when its frame is not
    /// in the sprite-frame cache. The host is borrowed and outlives the piece. Unless `placed` is
    /// false the piece has had its begin(); without it the piece is made ahead, has drawn no random
    /// number and runs no action, and begin() before it is added makes it what a placed one is.
    static DecorObject* create(kDecorObjectType type, RunHost& host, bool placed = true);

    virtual kDecorObjectType getDecorType() const { return _decorType; }
    /// The local z inside the decor batch.
    virtual int getZOrderHint() const = 0;
    /// A new random placement across the screen and a new drift; y is left to the caller.
    virtual void reset() = 0;
    /// The first placement, once: reset(), after the endless animation of a piece that has one (its
    /// own random numbers drawn first).
    virtual void begin() { reset(); }
    /// The drawn height used for spacing.
    virtual float getHeight() const;
    /// x += own drift; y += course scroll (both per second).
    void update(float dt) override;

    /// Own horizontal drift, units per second.
    float getSpeedX() const { return _speedX; }

protected:
    explicit DecorObject(RunHost& host) : _host(host) {}

    /// The sprite of `frameName` for `type`.
    bool initWithFrame(kDecorObjectType type, const char* frameName);
    /// The figure's forward speed minus its drop speed while it walks, rushes or jumps, else 0.
    float scrollSpeed() const;
    GameRandom& random() const;

    /// The end of every create: the piece begun when `placed` and autoreleased once `init(piece)`
    /// succeeds, else deleted.
    template <class T, class Init> static T* finishCreate(T* piece, Init init, bool placed) {
        if (piece == nullptr || !init(piece)) {
            delete piece;
            return nullptr;
        }
        if (placed) {
            piece->begin();
        }
        piece->autorelease();
        return piece;
    }

    float _speedX = 0;
    kDecorObjectType _decorType = kDecorCloud1;
    RunHost& _host;
};

/// Types 3 to 6: a cloud above the sea pieces, drifting sideways.
class Cloud : public DecorObject {
public:
    static Cloud* create(kDecorObjectType type, RunHost& host, bool placed = true);
    virtual bool initWithType(kDecorObjectType type);
    int getZOrderHint() const override { return -1; }
    void reset() override;

protected:
    using DecorObject::DecorObject;
};

/// Islands, palms, shadows, green patches, plants, deep space, small bodies and planets: no drift, on
/// either side of the rope; deep space at twice its size behind everything, at fixed places.
class StaticDecorObject : public DecorObject {
public:
    static StaticDecorObject* create(kDecorObjectType type, RunHost& host, bool placed = true);
    /// Whether a type is drawn by this class (it has a picture of its own in the table).
    static bool hasPicture(kDecorObjectType type);
    virtual bool initWithType(kDecorObjectType type);
    int getZOrderHint() const override { return DecorTable::isDeepSpace(_decorType) ? -10 : -2; }
    void reset() override;
    /// Twice the content height for deep space.
    float getHeight() const override;

protected:
    using DecorObject::DecorObject;
};

/// Types 16 and 17: a ripple on the sea, drifting either way.
class SeaRipple : public DecorObject {
public:
    static SeaRipple* create(kDecorObjectType type, RunHost& host, bool placed = true);
    virtual bool initWithType(kDecorObjectType type);
    int getZOrderHint() const override { return -2; }
    void reset() override;

protected:
    using DecorObject::DecorObject;
};

/// Type 60: a streak of a rush, 300 units per second faster than the course. Never pooled.
class SpeedLine : public DecorObject {
public:
    static constexpr float kOwnSpeed = 300.0f;

    static SpeedLine* create(RunHost& host, bool placed = true);
    int getZOrderHint() const override { return -2; }
    void reset() override;
    void update(float dt) override;

protected:
    using DecorObject::DecorObject;
    bool init() override;
};

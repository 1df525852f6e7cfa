// GameObject - the common base of the rope objects (gusts, electric balls, boxes, moving boxes, coins):
// a sprite in one of the game's batch nodes at a course position p along the rope, drawn at screen
// y = y_f - (p - d) (y_f the figure's height, d its distance), then moved up with the course scroll by
// its own update. Each kind tests itself against the figure it reads through its RunHost.
#pragma once

#include "model/CoursePatterns.h"

#include "core/Vec2.h"
#include "scene/sprites/Sprite.h"

class RunHost;

class GameObject : public gale::Sprite {
public:
    /// The object of a kind: 0-2 a gust, 3 an electric ball, 4-5 a box, 6 a moving box, 7 a coin;
    /// null for any other type or when the object cannot be made. Autoreleased. The host is
    /// borrowed and outlives the object. Unless `placed` is false the object has had its first
    /// reset(); without it the object is made ahead: it has drawn no random number and runs no
    /// action yet, and reset() before it is added makes it what a placed one would have been.
    static GameObject* create(kGameObjectType type, RunHost& host, bool placed = true);

    kGameObjectType getType() const { return _type; }

    /// The object may go back to its pool.
    virtual bool isFinished() const = 0;
    /// Makes a pooled or new object ready again (runs before its course position and side are set).
    virtual void reset() = 0;
    /// Places the object at course position p: y = y_f - (p - d), x kept.
    virtual void setCoursePosition(float p);
    /// Moves the object to its side of the rope; the base (the electric ball) stays on the rope.
    virtual void setSide(bool left);

protected:
    GameObject(kGameObjectType type, RunHost& host) : _type(type), _host(host) {}

    /// The course scroll: the figure's speed minus its drop speed while it walks, rushes or jumps,
    /// else 0.
    float scrollSpeed() const;
    /// The figure walks, rushes or jumps.
    bool figureMoves() const;
    /// The pole end on the object's side of the screen centre.
    gale::Vec2 nearPoleEnd() const;
    /// The object's bottom edge is above the visible top.
    bool isAboveScreen() const;
    /// A self-removing particle system from `file` at `point` on the effect layer; nothing (the
    /// failure logged by the particle system) when the file cannot be read.
    void burst(const char* file, const gale::Vec2& point);

    kGameObjectType _type;
    RunHost& _host;
};

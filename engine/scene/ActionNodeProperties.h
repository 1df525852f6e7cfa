// ActionNodeProperties - the actions that change their target node: interval actions that drive one
// property over their duration (rotation, position, scale and opacity), and the instant ones that
// place the node or take it out of its parent. The interval ones read their start value from the
// node when started, so one action object can run again from wherever the node then is; all change
// the node only through its virtual members, so node subclasses see every change.
#pragma once

#include "core/RefPtr.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "scene/ActionInterval.h"

#include <cstdint>

namespace gale {

/// Turns the node by an angle (degrees). In 2-D the x and y of the angles are the X and Y skew
/// rotations; in 3-D they are the three components of the node's 3-D rotation.
class RotateBy : public ActionInterval {
public:
    /// Turns both skew rotations by `deltaAngle`.
    static RotateBy* create(float duration, float deltaAngle);
    /// Turns the X and Y skew rotations by separate angles.
    static RotateBy* create(float duration, float deltaAngleX, float deltaAngleY);
    /// Turns the 3-D rotation by `deltaAngle3D`.
    static RotateBy* create(float duration, const Vec3& deltaAngle3D);

    void startWithTarget(Node* target) override;
    /// In 2-D with equal start skews and equal deltas, one `setRotation`; otherwise each skew apart.
    void update(float progress) override;
    RotateBy* clone() const override;
    /// The same turn with the angles negated.
    RotateBy* reverse() const override;

private:
    RotateBy(bool is3D, const Vec3& deltaAngle) : _is3D(is3D), _deltaAngle(deltaAngle) {}

    bool _is3D;
    Vec3 _deltaAngle; // degrees; z unused in 2-D
    Vec3 _startAngle; // degrees, read at start
};

/// Moves the node by an offset. Moves stack: whatever moved the node between two updates (another
/// move, game code) is kept, and the offset is applied on top of it.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    MoveBy* clone() const override;
    /// A move by the opposite offset.
    MoveBy* reverse() const override;

protected:
    explicit MoveBy(const Vec3& deltaPosition) : _positionDelta(deltaPosition) {}

    Vec3 _positionDelta;
    Vec3 _startPosition;    // read at start, then shifted by outside motion
    Vec3 _previousPosition; // where the last update put the node
};

/// Moves the node to a position: the offset is worked out at each start from where the node is.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);

    void startWithTarget(Node* target) override;
    MoveTo* clone() const override;
    // reverse (inherited): a move by minus the offset of the last start; a zero move before any start.

private:
    explicit MoveTo(const Vec3& endPosition) : MoveBy(Vec3()), _endPosition(endPosition) {}

    Vec3 _endPosition;
};

/// Scales the node's three axes to one factor, each from its own start scale.
class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale);

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    ScaleTo* clone() const override;
    /// Null: an absolute scale has no opposite.
    ScaleTo* reverse() const override;

private:
    explicit ScaleTo(float scale) : _endScaleX(scale), _endScaleY(scale), _endScaleZ(scale) {}

    float _startScaleX = 1.0f;
    float _startScaleY = 1.0f;
    float _startScaleZ = 1.0f;
    float _endScaleX;
    float _endScaleY;
    float _endScaleZ;
    float _deltaX = 0.0f;
    float _deltaY = 0.0f;
    float _deltaZ = 0.0f;
};

/// Changes the node's opacity to a value. Intermediate values are truncated toward zero.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, std::uint8_t opacity);

    std::uint8_t getToOpacity() const { return _toOpacity; }
    /// The opacity the node had at the last start.
    std::uint8_t getFromOpacity() const { return _fromOpacity; }

    void startWithTarget(Node* target) override;
    void update(float progress) override;
    FadeTo* clone() const override;
    /// Null: an absolute opacity has no opposite.
    FadeTo* reverse() const override;

protected:
    FadeTo(std::uint8_t toOpacity, std::uint8_t fromOpacity) : _toOpacity(toOpacity), _fromOpacity(fromOpacity) {}

    std::uint8_t _toOpacity;
    std::uint8_t _fromOpacity; // read at start
};

class FadeOut;

/// Fades the node in to 255. As the reverse of a FadeOut, it fades back to the opacity that FadeOut
/// found when it started.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    ~FadeIn() override;

    void startWithTarget(Node* target) override;
    /// A plain FadeIn: the reverse link is not copied.
    FadeIn* clone() const override;
    /// A FadeOut of the same duration that fades back to this action's start opacity. The FadeOut
    /// retains this action, so the link stays valid whoever else lets go of it.
    FadeTo* reverse() const override;

private:
    friend class FadeOut;
    FadeIn() : FadeTo(255, 0) {}
    void setReverseAction(FadeTo* action);

    RefPtr<FadeTo> _reverseAction; // the action this one undoes, or null
};

/// Fades the node out to 0. As the reverse of a FadeIn, it fades back to the opacity that FadeIn
/// found when it started.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    ~FadeOut() override;

    void startWithTarget(Node* target) override;
    /// A plain FadeOut: the reverse link is not copied.
    FadeOut* clone() const override;
    /// A FadeIn of the same duration that fades back to this action's start opacity; it retains
    /// this action.
    FadeTo* reverse() const override;

private:
    friend class FadeIn;
    FadeOut() : FadeTo(0, 255) {}
    void setReverseAction(FadeTo* action);

    RefPtr<FadeTo> _reverseAction; // the action this one undoes, or null
};

/// Moves the target to a position.
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);

    void update(float progress) override;
    Place* clone() const override;
    Place* reverse() const override;

private:
    explicit Place(const Vec2& position) : _position(position) {}

    Vec2 _position;
};

/// Takes the target out of its parent and, when `cleanup` is set, removes its actions and timers.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool cleanup);

    void update(float progress) override;
    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;

private:
    explicit RemoveSelf(bool cleanup) : _isNeedCleanUp(cleanup) {}

    bool _isNeedCleanUp;
};

} // namespace gale

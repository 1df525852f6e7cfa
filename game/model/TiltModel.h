// TiltModel - the figure's balance on the rope: an unstable rotation (degrees, positive leaning right)
// that falls further under its own weight, pushed by holds on the screen halves and by gusts. The
// figure node owns one and turns its answers into animations, sounds and states. Pure: no nodes.
#pragma once

class TiltModel {
public:
    static constexpr float kPushOmega = 60;     // deg/s of a held half
    static constexpr float kWeightOmega = 60;   // deg/s at a lean of 90 degrees
    static constexpr float kMinPushTime = 0.2f; // a tap pushes at least this long (s)
    static constexpr float kGustTime = 0.3f;    // a gust acts this long (s)
    static constexpr float kEyesAngle = 25;
    static constexpr float kFallAngle = 50;

    enum class Touch {
        PUSH,   // the touch pushes (tapOmega set)
        JUMP,   // both halves held while walking: the flags are cleared, the figure jumps
        IGNORED // both halves held while jumping: nothing changes
    };
    struct Step {
        bool fell = false;        // |rotation| reached kFallAngle
        bool eyesChanged = false; // eyes() changed in this step
    };

    /// A touch began on the left half (else the right). `jumping`: the figure is in the air.
    Touch touchBegan(bool leftHalf, bool jumping);
    /// A counted touch ended or was cancelled; its push lasts until kMinPushTime after it began.
    void touchEnded();
    /// A gust of level 0, 1 or 2 (80, 120, 160 deg/s), direction +1 clockwise, -1 counter-clockwise.
    /// False (ignored) for another level.
    bool setWind(int level, int direction);
    /// Integrates dt seconds. While jumping only a gust turns the figure.
    Step step(float dt, bool jumping);
    /// Forgets the push of the held halves (a rush starts upright).
    void clearPush() { _tapOmega = 0; }

    float rotation() const { return _rotation; }
    void setRotation(float degrees) { _rotation = degrees; }
    /// 0 closed (upright), 1 open leaning left, 2 open leaning right.
    int eyes() const { return _eyes; }
    float tapOmega() const { return _tapOmega; }
    bool isGustActive() const { return _windActive; }

private:
    float _rotation = 0;
    float _tapOmega = 0;
    float _windOmega = 0;
    bool _leftHeld = false;
    bool _rightHeld = false;
    bool _released = false;
    float _holdTime = 0;
    bool _windActive = false;
    float _windTime = 0;
    int _eyes = 0;
};

/*
 * Integrates the figure's tilt. touchBegan and touchEnded track which halves are held and set the
 * push rate, and setWind arms a gust. step, called each frame, adds the push, a weight term and
 * any gust to the rotation, then reports a fall or a change of the eyes. A released touch keeps
 * pushing until kMinPushTime after the last touch began, so even a short tap turns the figure.
 */
#include "model/TiltModel.h"

#include <cmath>
#include <numbers>

TiltModel::Touch TiltModel::touchBegan(bool leftHalf, bool jumping) {
    (leftHalf ? _leftHeld : _rightHeld) = true;
    Touch result = Touch::PUSH;
    // A jump needs both halves held and no pending release. While a released touch still lingers
    // for its minimum push, a touch on the other half only pushes.
    if (_leftHeld && _rightHeld && !_released) {
        if (jumping) {
            result = Touch::IGNORED;
        } else {
            _leftHeld = _rightHeld = false;
            _tapOmega = 0;
            result = Touch::JUMP;
        }
    } else {
        // A left touch that still counts wins: any new touch then pushes left.
        _tapOmega = _leftHeld ? -kPushOmega : kPushOmega;
    }
    // Also runs after JUMP and IGNORED, so the minimum push always counts from the newest touch.
    _holdTime = 0;
    _released = false;
    return result;
}

void TiltModel::touchEnded() {
    if (_leftHeld || _rightHeld) {
        _released = true;
    }
}

bool TiltModel::setWind(int level, int direction) {
    static constexpr float kGustOmega[] = {80, 120, 160};
    if (level < 0 || level > 2) {
        return false;
    }
    _windOmega = static_cast<float>(direction) * kGustOmega[level];
    _windActive = true;
    _windTime = 0;
    return true;
}

TiltModel::Step TiltModel::step(float dt, bool jumping) {
    const float r = _rotation;
    if (_leftHeld || _rightHeld) {
        _holdTime += dt;
        if (_released && _holdTime > kMinPushTime) {
            _leftHeld = _rightHeld = false;
            _tapOmega = 0;
        }
    }
    bool gust = false;
    if (_windActive) {
        _windTime += dt;
        // The frame in which the gust runs out no longer feels it.
        if (_windTime > kGustTime) {
            _windActive = false;
        } else {
            gust = true;
        }
    }
    float omega = 0;
    if (!jumping) {
        // The weight term is sin(rotation in radians) × 60. At 30 degrees it adds 30 deg/s further
        // right; at -30 it adds 30 deg/s further left; near upright it is almost zero, so a lean
        // feeds itself.
        omega = _tapOmega + static_cast<float>(std::sin(static_cast<double>(r / 180.0f) * std::numbers::pi) *
                                               static_cast<double>(kWeightOmega));
    }
    if (gust) {
        omega += _windOmega;
    }
    // This is an explicit Euler step: with omega 90 and dt 1/60 the figure turns 1.5 degrees.
    _rotation = r + omega * dt;

    Step result;
    const float lean = std::fabs(_rotation);
    int eyes = _eyes;
    if (lean >= kFallAngle) {
        result.fell = true;
    } else if (lean >= kEyesAngle) {
        // Eyes open only from closed, on the side of the lean at that moment. Once open they keep
        // that side until the lean drops under kEyesAngle. On a fall the eyes are left unchanged.
        if (_eyes == 0) {
            eyes = _rotation > 0 ? 2 : 1;
        }
    } else {
        eyes = 0;
    }
    result.eyesChanged = eyes != _eyes;
    _eyes = eyes;
    return result;
}

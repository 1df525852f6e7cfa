/*
 * Turns progress into audio property changes: GSFloatInterpolator maps t to a value on a curve,
 * GSPropertyModifier::modify passes it to the virtual setter, and each subclass forwards setter,
 * getter and stop action to one property of its typed target.
 */
#include "audio/GSPropertyModifier.h"

#include "audio/GSLongAudioSource.h"
#include "audio/GSSoundEngine.h"
#include "audio/GSSoundSource.h"

#include <cmath>

float GSFloatInterpolator::interpolate(float t) const {
    if (!(t < 1.0f)) {
        return _end; // also a t that is not a number
    }
    const float d = _end - _start;
    switch (_interpolationType) {
    case kLinear:
        return _start + d * t;
    case kSmoothStep: {
        // Smoothstep 3t² - 2t³, computed in double: t 0.5 gives 0.5, so the value sits halfway
        // between start and end.
        double td = t;
        return _start + d * static_cast<float>(td * td * (3.0 - 2.0 * td));
    }
    case kExponential:
        // Rising curves ease in: t 0.5 gives start + d * (2^-5 - 0.001) = start + 0.03025d; t 0
        // returns start exactly, since the formula would give start + d * (2^-10 - 0.001),
        // slightly below start.
        if (_end > _start) {
            if (t == 0.0f) {
                return _start;
            }
            return _start + d * (std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f);
        }
        // Falling or flat curves ease out: t 0.5 gives start + 0.96875d.
        return _start + d * (1.0f - std::pow(2.0f, -10.0f * t));
    default:
        return 0.0f;
    }
}

GSPropertyModifier::GSPropertyModifier(int interpolationType, float startValue, float endValue)
    : _interpolator(interpolationType, startValue, endValue), _startValue(startValue), _endValue(endValue) {}

// At t >= 1 it writes _endValue, not an interpolated value, and the stop action runs on every such
// call, not only the first.
void GSPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) {
        _stopTarget();
    }
}

void GSPropertyModifier::setStartValue(float value) {
    _startValue = value;
    _interpolator.setStart(value);
}

void GSPropertyModifier::setEndValue(float value) {
    _endValue = value;
    _interpolator.setEnd(value);
}

void GSSoundSourceFader::_setTargetProperty(float value) {
    _target->setGain(value);
}
float GSSoundSourceFader::_getTargetProperty() {
    return _target->gain();
}
void GSSoundSourceFader::_stopTarget() {
    _target->stop();
}

void GSSoundSourcePanner::_setTargetProperty(float value) {
    _target->setPan(value);
}
float GSSoundSourcePanner::_getTargetProperty() {
    return _target->pan();
}
void GSSoundSourcePanner::_stopTarget() {
    _target->stop();
}

void GSSoundSourcePitchBender::_setTargetProperty(float value) {
    _target->setPitch(value);
}
float GSSoundSourcePitchBender::_getTargetProperty() {
    return _target->pitch();
}
void GSSoundSourcePitchBender::_stopTarget() {
    _target->stop();
}

void GSSoundEngineFader::_setTargetProperty(float value) {
    _target->setMasterGain(value);
}
float GSSoundEngineFader::_getTargetProperty() {
    return _target->masterGain();
}
void GSSoundEngineFader::_stopTarget() {
    _target->stopAllSounds();
}

void GSLongAudioSourceFader::_setTargetProperty(float value) {
    _target->setVolume(value);
}
float GSLongAudioSourceFader::_getTargetProperty() {
    return _target->volume();
}
void GSLongAudioSourceFader::_stopTarget() {
    _target->pause();
}

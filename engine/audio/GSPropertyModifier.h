// GSPropertyModifier - timed changes of one audio property: an interpolator maps progress 0..1 to a
// value along a curve, and a modifier applies it to a sound source (gain, pan, pitch), the sound
// engine (master gain) or a long audio source (volume). The caller drives `modify` with elapsed time
// over duration. Targets are typed, so a modifier cannot be pointed at the wrong kind of object.
#pragma once

#include <memory>

class GSLongAudioSource;
class GSSoundEngine;
class GSSoundSource;

class GSFloatInterpolator {
public:
    enum Type { kLinear = 0, kSmoothStep = 1, kExponential = 2 };

    GSFloatInterpolator(int interpolationType, float start, float end)
        : _start(start), _end(end), _interpolationType(interpolationType) {}

    /// The value at progress t: `end` for t >= 1 (or not a number), 0 for an unknown type below 1.
    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }

private:
    float _start;
    float _end;
    int _interpolationType;
};

class GSPropertyModifier {
public:
    GSPropertyModifier(int interpolationType, float startValue, float endValue);
    virtual ~GSPropertyModifier() = default;

    /// Below 1 sets the interpolated value; at 1 or past it sets the end value, then stops the target
    /// when asked to.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator.interpolationType(); }
    void setInterpolationType(int type) { _interpolator.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

    virtual void _setTargetProperty(float) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

private:
    GSFloatInterpolator _interpolator;
    float _startValue;
    float _endValue;
    bool _stopTargetWhenComplete = false;
};

/// A modifier over a typed target, which it keeps alive.
template <class Target> class GSTargetModifier : public GSPropertyModifier {
public:
    GSTargetModifier(std::shared_ptr<Target> target, int interpolationType, float startValue, float endValue)
        : GSPropertyModifier(interpolationType, startValue, endValue), _target(std::move(target)) {}
    Target* target() const { return _target.get(); }

protected:
    std::shared_ptr<Target> _target;
};

/// Gain of a sound source; stops it when complete.
class GSSoundSourceFader : public GSTargetModifier<GSSoundSource> {
public:
    using GSTargetModifier::GSTargetModifier;
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

/// Pan of a sound source; stops it when complete.
class GSSoundSourcePanner : public GSTargetModifier<GSSoundSource> {
public:
    using GSTargetModifier::GSTargetModifier;
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

/// Pitch of a sound source; stops it when complete.
class GSSoundSourcePitchBender : public GSTargetModifier<GSSoundSource> {
public:
    using GSTargetModifier::GSTargetModifier;
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

/// Master gain of the sound engine; stops every sound when complete.
class GSSoundEngineFader : public GSTargetModifier<GSSoundEngine> {
public:
    using GSTargetModifier::GSTargetModifier;
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

/// Volume of a long audio source; pauses it when complete.
class GSLongAudioSourceFader : public GSTargetModifier<GSLongAudioSource> {
public:
    using GSTargetModifier::GSTargetModifier;
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
};

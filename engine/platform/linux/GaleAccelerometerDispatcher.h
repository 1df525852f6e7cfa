// GaleAccelerometerDispatcher - the platform's accelerometer: while switched on it reads a motion
// source at the set interval on the director's scheduler (the main thread), turns each sample to the
// interface orientation and dispatches it as an EventAcceleration through the director's event
// dispatcher. The source is SDL2's first accelerometer sensor unless a test installs a scripted one.
#pragma once

#include "core/Ref.h"
#include "core/RefPtr.h"

#include <cstddef>
#include <deque>
#include <memory>

namespace gale {

class Acceleration;
class Scheduler;

/// One reading: acceleration in g along the device's axes (a device held upright reads y = -1) and
/// its time in seconds.
struct AccelerometerSample {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

/// Where samples come from.
class AccelerometerSource {
public:
    virtual ~AccelerometerSource() = default;
    /// Starts the sensor; false when there is none (nothing will be read).
    virtual bool start() = 0;
    virtual void stop() = 0;
    /// The newest reading since the last call; false when none came.
    virtual bool read(AccelerometerSample& sample) = 0;
};

/// SDL2's first accelerometer sensor. Without one, `start` logs once and answers false.
std::unique_ptr<AccelerometerSource> makeSDLAccelerometerSource();

/// Readings a test queues; each read takes the oldest.
class ScriptedAccelerometerSource : public AccelerometerSource {
public:
    void push(const AccelerometerSample& sample) { _samples.push_back(sample); }
    bool start() override;
    void stop() override { _started = false; }
    bool read(AccelerometerSample& sample) override;

    bool isStarted() const { return _started; }
    std::size_t pending() const { return _samples.size(); }

private:
    std::deque<AccelerometerSample> _samples;
    bool _started = false;
};

class GaleAccelerometerDispatcher : public Ref {
public:
    /// The shared dispatcher the launch made (null, logged, before it is made or after it has gone).
    static GaleAccelerometerDispatcher* sharedAccelerometerDispather();
    /// Makes the shared dispatcher with the SDL source unless it is live; the sensor opens only when
    /// the dispatcher is switched on.
    static GaleAccelerometerDispatcher* makeInstance();
    /// Switches the shared dispatcher off and frees it; nothing when there is none.
    static void destroy();

    /// Turns x and y of a sample to the interface orientation: 1 portrait as read, 2 upside down
    /// (-x, -y), 3 landscape with the home button right (-y, x), 4 home button left (y, -x). Any
    /// other orientation logs "unknow orientation", leaves the sample as read and answers false.
    static bool turn(double& x, double& y, int orientation);

    /// Replaces the source (the current one stops first); null restores the SDL source. A running
    /// dispatcher starts the new source.
    void setSource(std::unique_ptr<AccelerometerSource> source);
    AccelerometerSource* source() const { return _motionManager.get(); }

    /// On: starts the source and reads it every interval; off: stops both.
    void setAccelerometerEnabled(bool enabled);
    /// Seconds between two readings (0 or less: every frame).
    void setAccelerometerInterval(float seconds);
    bool isEnabled() const { return _enabled; }
    float interval() const { return _interval; }

    /// The interface orientation samples are turned to (the desktop is portrait, 1).
    void setOrientation(int orientation) { _orientation = orientation; }

    /// One sample: copied into the acceleration record, turned, and dispatched to the director's
    /// event dispatcher. Nothing reaches anyone while there is no director.
    void accelerometer(const AccelerometerSample& sample);

private:
    GaleAccelerometerDispatcher();
    ~GaleAccelerometerDispatcher() override;
    void readSource(float dt);
    void scheduleReads();
    void unscheduleReads();

    RefPtr<Acceleration> _acceleration; // reused for every sample
    std::unique_ptr<AccelerometerSource> _motionManager;
    RefPtr<Scheduler> _scheduler; // the scheduler the reads run on while enabled
    bool _enabled = false;
    float _interval = 0.0f; // seconds
    int _orientation = 1;
};

} // namespace gale

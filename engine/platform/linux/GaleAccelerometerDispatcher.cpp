/*
 * Feeds accelerometer samples to the engine's event dispatcher. A source, the SDL sensor by
 * default or a scripted queue, is started and stopped by the enabled switch. While enabled, the
 * director's scheduler calls readSource at each interval; it reads one sample, rotates x and y for
 * the orientation, stores them in the shared Acceleration record and dispatches an event while the
 * director is live. The shared instance lives in the service slot, whose end hook turns reading
 * off before releasing it, so the source is stopped and the timer removed first.
 */
#include "platform/linux/GaleAccelerometerDispatcher.h"

#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/Services.h"
#include "platform/linux/SDLFunctions.h"
#include "scene/Director.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"

#include <utility>

namespace gale {

namespace {

class SDLAccelerometerSource : public AccelerometerSource {
public:
    ~SDLAccelerometerSource() override { stop(); }

    bool start() override {
        // Starting again keeps the sensor already open.
        if (_sensor) {
            return true;
        }
        const SDLFunctions* sdl = sdlFunctions();
        if (sdl == nullptr) {
            return false; // the loader said why, once
        }
        if (sdl->initSubSystem(SDL_INIT_SENSOR) != 0) {
            logOnce("GaleAccelerometerDispatcher: no sensors (%s); no samples", sdl->getError());
            return false;
        }
        // Stops at the first accelerometer; any later ones are not opened.
        for (int i = 0; i < sdl->numSensors() && !_sensor; ++i) {
            if (sdl->sensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                _sensor = sdl->sensorOpen(i);
            }
        }
        if (!_sensor) {
            // The subsystem is quit when no sensor is kept, so init and quit stay paired with the
            // open and close in stop.
            sdl->quitSubSystem(SDL_INIT_SENSOR);
            logOnce("GaleAccelerometerDispatcher: this machine has no accelerometer; no samples", "");
            return false;
        }
        return true;
    }

    void stop() override {
        if (_sensor) {
            const SDLFunctions* sdl = sdlFunctions(); // loaded: it opened the sensor
            sdl->sensorClose(_sensor);
            _sensor = nullptr;
            // Quit after the close, matching the init done in start.
            sdl->quitSubSystem(SDL_INIT_SENSOR);
        }
    }

    bool read(AccelerometerSample& sample) override {
        if (!_sensor) {
            return false;
        }
        const SDLFunctions* sdl = sdlFunctions();
        sdl->sensorUpdate();
        float data[3] = {0, 0, 0};
        Uint64 microseconds = 0;
        // A failed read yields no sample, and readSource then dispatches nothing.
        if (sdl->sensorGetDataWithTimestamp(_sensor, &microseconds, data, 3) != 0) {
            return false;
        }
        // SDL reads m/s^2 with gravity pointing away from the earth (+y upright); the engine's
        // samples are in g with an upright device reading y = -1.
        sample.x = -data[0] / SDL_STANDARD_GRAVITY;
        // An upright device reads about +9.80665 on SDL's y, giving sample.y = -1.
        sample.y = -data[1] / SDL_STANDARD_GRAVITY;
        sample.z = -data[2] / SDL_STANDARD_GRAVITY;
        // The sensor's microseconds become seconds, 2500000 giving 2.5; a zero timestamp falls
        // back to SDL's millisecond ticks divided by 1000.
        sample.timestamp =
            microseconds != 0 ? static_cast<double>(microseconds) / 1e6 : static_cast<double>(sdl->getTicks64()) / 1e3;
        return true;
    }

private:
    // A machine without the sensor says so once, not at every switch.
    static void logOnce(const char* format, const char* detail) {
        // One flag for both messages: whichever is logged first silences the other too.
        static bool logged = false;
        if (!logged) {
            logged = true;
            log(format, detail);
        }
    }

    SDL_Sensor* _sensor = nullptr; // owned
};

} // namespace

std::unique_ptr<AccelerometerSource> makeSDLAccelerometerSource() { return std::make_unique<SDLAccelerometerSource>(); }

bool ScriptedAccelerometerSource::start() {
    _started = true;
    return true;
}

bool ScriptedAccelerometerSource::read(AccelerometerSample& sample) {
    // Before start or with an empty queue nothing is read; each read takes the oldest sample.
    if (!_started || _samples.empty()) {
        return false;
    }
    sample = _samples.front();
    _samples.pop_front();
    return true;
}

GaleAccelerometerDispatcher* GaleAccelerometerDispatcher::sharedAccelerometerDispather() {
    return Service<GaleAccelerometerDispatcher>::made("GaleAccelerometerDispatcher");
}

GaleAccelerometerDispatcher* GaleAccelerometerDispatcher::makeInstance() {
    using Slot = Service<GaleAccelerometerDispatcher>;
    // Only the first call installs; later calls return the same instance.
    if (!Slot::get()) {
        // Its end stops the source before the last reference goes.
        Slot::install("GaleAccelerometerDispatcher", new GaleAccelerometerDispatcher(), [] {
            if (GaleAccelerometerDispatcher* shared = Slot::get()) {
                // The slot lets go before the switch-off, which unschedules reads and stops the
                // source ahead of the release.
                Slot::forget(shared);
                shared->setAccelerometerEnabled(false);
                shared->release();
            }
        });
    }
    return Slot::get();
}

void GaleAccelerometerDispatcher::destroy() { Service<GaleAccelerometerDispatcher>::destroy(); }

GaleAccelerometerDispatcher::GaleAccelerometerDispatcher()
    : _acceleration(RefPtr<Acceleration>::adopt(new Acceleration())), _motionManager(makeSDLAccelerometerSource()) {}

GaleAccelerometerDispatcher::~GaleAccelerometerDispatcher() {
    // Removes the timer so the scheduler keeps no callback into a freed object.
    unscheduleReads();
    if (_enabled && _motionManager) {
        _motionManager->stop();
    }
    Service<GaleAccelerometerDispatcher>::forget(this);
}

bool GaleAccelerometerDispatcher::turn(double& x, double& y, int orientation) {
    // Keeps the old x, since x is overwritten before y is set in the rotating cases.
    const double t = x;
    switch (orientation) {
    case 1:
        return true;
    case 2:
        x = -x;
        y = -y;
        return true;
    // A reading of (0, -1) becomes (1, 0) here, and (-1, 0) in case 4.
    case 3:
        x = -y;
        y = t;
        return true;
    case 4:
        x = y;
        y = -t;
        return true;
    // An unknown orientation leaves x and y unchanged.
    default:
        log("unknow orientation");
        return false;
    }
}

void GaleAccelerometerDispatcher::setSource(std::unique_ptr<AccelerometerSource> source) {
    // The old source is stopped only when it was started, that is while enabled.
    if (_enabled && _motionManager) {
        _motionManager->stop();
    }
    // A null source brings back the SDL one, so _motionManager is never null after this.
    _motionManager = source ? std::move(source) : makeSDLAccelerometerSource();
    if (_enabled) {
        _motionManager->start();
    }
}

void GaleAccelerometerDispatcher::setAccelerometerEnabled(bool enabled) {
    // A repeated switch does nothing, keeping start and stop paired.
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    if (enabled) {
        // Without a sensor the reads find nothing; the switch itself still succeeds.
        _motionManager->start();
        scheduleReads();
    } else {
        unscheduleReads();
        _motionManager->stop();
    }
}

void GaleAccelerometerDispatcher::setAccelerometerInterval(float seconds) {
    // Zero or negative seconds are stored as 0.
    _interval = seconds > 0.0f ? seconds : 0.0f;
    // While disabled the interval is only stored and takes effect at the next enable.
    if (_enabled) {
        scheduleReads();
    }
}

void GaleAccelerometerDispatcher::scheduleReads() {
    // The director is asked only when live; otherwise no scheduler is held and nothing is
    // scheduled.
    Scheduler* scheduler = Services::isLive("Director") ? Director::getInstance()->getScheduler() : nullptr;
    if (scheduler != _scheduler.get()) {
        // A changed scheduler loses the old timer first, so only one timer ever reads.
        unscheduleReads();
        _scheduler = RefPtr<Scheduler>(scheduler);
    }
    if (_scheduler) {
        // A known timer only takes the new interval.
        _scheduler->schedule(static_cast<SEL_SCHEDULE>(&GaleAccelerometerDispatcher::readSource), this, _interval,
                             false);
    }
}

void GaleAccelerometerDispatcher::unscheduleReads() {
    if (_scheduler) {
        _scheduler->unschedule(static_cast<SEL_SCHEDULE>(&GaleAccelerometerDispatcher::readSource), this);
        _scheduler.reset();
    }
}

void GaleAccelerometerDispatcher::readSource(float) {
    AccelerometerSample sample;
    // One sample at most per tick.
    if (_motionManager && _motionManager->read(sample)) {
        accelerometer(sample);
    }
}

void GaleAccelerometerDispatcher::accelerometer(const AccelerometerSample& sample) {
    // The one shared record is overwritten by each sample.
    Acceleration& record = *_acceleration;
    record.x = sample.x;
    record.y = sample.y;
    record.z = sample.z;
    record.timestamp = sample.timestamp;
    // The result is ignored: an unknown orientation still dispatches the unrotated values.
    turn(record.x, record.y, _orientation);
    // The record is kept current even without a director; only the event is skipped.
    if (!Services::isLive("Director")) {
        return;
    }
    // The event lives for the call only.
    EventAcceleration event(record);
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        dispatcher->dispatchEvent(&event);
    }
}

} // namespace gale

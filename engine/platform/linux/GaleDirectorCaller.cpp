#include "platform/linux/GaleDirectorCaller.h"

#include "core/Services.h"
#include "platform/linux/GaleEAGLView.h"
#include "scene/Director.h"
#include "scene/GLView.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace gale {

namespace {

class SystemFrameClock final : public FrameClock {
public:
    Clock::time_point now() override { return Clock::now(); }
    void sleepUntil(Clock::time_point when) override { std::this_thread::sleep_until(when); }
};

SystemFrameClock g_systemClock;
FrameClock* g_clock = &g_systemClock;    // not owned
std::function<void()> g_frameCallback;   // empty: the director's main loop

constexpr auto kRefresh = std::chrono::duration_cast<FrameClock::Clock::duration>(
    std::chrono::duration<double>(GaleDirectorCaller::kRefreshPeriod));

// The display refreshes on its own rhythm, counted from the clock's epoch: the first refresh after
// `time`. A link made between two refreshes fires at the next one, not a whole period later.
FrameClock::Clock::time_point nextRefreshAfter(FrameClock::Clock::time_point time) {
    return time + (kRefresh - time.time_since_epoch() % kRefresh);
}

} // namespace

GaleDirectorCaller* GaleDirectorCaller::sharedDirectorCaller() {
    if (!Service<GaleDirectorCaller>::get()) {
        Service<GaleDirectorCaller>::install("GaleDirectorCaller", new GaleDirectorCaller(), &GaleDirectorCaller::end);
    }
    return Service<GaleDirectorCaller>::get();
}

bool GaleDirectorCaller::exists() { return Service<GaleDirectorCaller>::get() != nullptr; }

void GaleDirectorCaller::destroy() { Service<GaleDirectorCaller>::destroy(); }

void GaleDirectorCaller::end() {
    GaleDirectorCaller* caller = Service<GaleDirectorCaller>::get();
    if (!caller) {
        return;
    }
    Service<GaleDirectorCaller>::forget(caller);
    caller->stopMainLoop();
    if (caller->_inFrame) {
        caller->_destroyPending = true;
    } else {
        delete caller;
    }
}

void GaleDirectorCaller::setFrameClock(FrameClock* clock) { g_clock = clock ? clock : &g_systemClock; }

void GaleDirectorCaller::setFrameCallback(std::function<void()> callback) { g_frameCallback = std::move(callback); }

void GaleDirectorCaller::startMainLoop() {
    stopMainLoop();
    DisplayLink link;
    // The interval is set before the loop starts; below 1 a link still fires on every refresh.
    link.frameInterval = std::max(_interval, 1);
    link.nextRefresh = nextRefreshAfter(g_clock->now());
    _displayLink = link;
    ++_generation;
}

void GaleDirectorCaller::stopMainLoop() { _displayLink.reset(); }

void GaleDirectorCaller::setAnimationInterval(double seconds) {
    stopMainLoop();
    _interval = static_cast<int>(seconds * 60.0);
    startMainLoop();
}

void GaleDirectorCaller::doCaller() {
    if (g_frameCallback) {
        g_frameCallback();
        return;
    }
    Director* director = Director::getInstance();
    if (!director) {
        return;
    }
    // The director's GL view names the native view whose context each frame draws with.
    GaleEAGLView* view = nullptr;
    if (GLView* glview = director->getOpenGLView()) {
        view = static_cast<GaleEAGLView*>(glview->getEAGLView());
    }
    if (view) {
        view->makeContextCurrent();
    }
    director->mainLoop();
}

GaleDirectorCaller::Tick GaleDirectorCaller::tick() {
    GaleDirectorCaller* caller = Service<GaleDirectorCaller>::get();
    if (!caller || !caller->_displayLink) {
        return Tick::NO_LINK;
    }
    DisplayLink& link = *caller->_displayLink;
    g_clock->sleepUntil(link.nextRefresh);
    link.nextRefresh += kRefresh;
    // A loop that fell more than a refresh behind waits for the display's next refresh rather than
    // catching up on the ones it missed.
    const auto current = g_clock->now();
    if (link.nextRefresh < current) {
        link.nextRefresh = nextRefreshAfter(current);
    }
    ++link.refreshes;
    if (link.refreshes % link.frameInterval != 0) {
        return Tick::WAITED;
    }
    caller->_inFrame = true;
    caller->doCaller();
    caller->_inFrame = false;
    if (caller->_destroyPending) {
        delete caller;
    }
    return Tick::FIRED;
}

} // namespace gale

// DirectorHarness - the stage a screen's test runs on, without the game's services: a director on the
// headless GL context with a window of a chosen size (540 x 960 by default) and the game's design
// resolution, stepped by a fixed delta; the game's resources, a per-test writable folder and the device
// services over it (their analytics stand-in writes the events to analytics.log); touches through the
// GL view, the back key through the dispatcher, and a screenshot of the frame buffer. A derived
// harness makes the services it needs (startServices at its set-up, endServices after the scenes).
#pragma once

#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/RecordingSoundBackend.h"
#include "support/TestSupport.h"

#include "support/GameClock.h"
#include "support/GameRandom.h"
#include "support/MemorySettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gale {
class Node;
}

namespace gale::bridge {
class DeviceServices;
}

namespace game::test {

class DirectorHarness : public gale::test::GLTest {
protected:
    /// A window of `width` x `height` pixels.
    explicit DirectorHarness(int width = 540, int height = 960);
    ~DirectorHarness() override;

    /// Director, view, resources, writable folder and device services; no scene and no game service.
    void SetUp() override;
    /// Ends the director (and with it the scenes), then endServices, with the context still current.
    void TearDown() override;
    /// Ends what the derived harness made; the scenes have gone.
    virtual void endServices() {}

    /// `frames` frames of the fixed delta (1/60 s).
    void step(int frames = 1) { _driver.step(frames); }
    /// Frames of the fixed delta covering `seconds`.
    void stepSeconds(float seconds);

    // Touches in window pixels, the origin at the top left, as the window reports them.
    void touchDown(float x, float y, std::intptr_t id = 0);
    void touchMove(float x, float y, std::intptr_t id = 0);
    void touchUp(float x, float y, std::intptr_t id = 0);
    void touchCancel(float x, float y, std::intptr_t id = 0);
    /// Presses and releases the centre of `node` as a finger on the window would.
    void tap(const gale::Node* node);
    /// Presses and releases the back key (Escape).
    void backKey();

    /// Draws a frame and writes the frame buffer as a PNG at `path`; false when it cannot be written.
    bool screenshot(const std::string& path);

    /// The analytics events sent through the bridge so far, as "kind id" lines ("begin play",
    /// "event die __ct__=12").
    std::vector<std::string> bridgeEvents() const;

    gale::test::TempDir _data;
    ManualClock _clock{1'700'000'000};
    GameRandom _random{1234};
    MemorySettings _settings; // kept over a restart of the services, as the store is over a new launch
    gale::test::RecordingSoundBackend _sound; // installed in the sound facade while it lives
    gale::test::FrameDriver _driver;
    std::unique_ptr<gale::bridge::DeviceServices> _bridge;
    gale::test::FakeGLView* _view = nullptr; // one reference here, one the director gives back at its end

private:
    void touch(void (gale::GLView::*phase)(int, const std::intptr_t[], const float[], const float[]), float x,
               float y, std::intptr_t id);
};

} // namespace game::test

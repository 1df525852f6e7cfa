// DesktopLaunch - the launch's platform steps on the desktop's frame loop.
#pragma once

#include "app/linux/AppController.h"

#include "platform/linux/FrameLoop.h"

#include <functional>
#include <utility>

class DesktopLaunch : public LaunchPlatform {
public:
    /// `loop` is borrowed and outlives this.
    explicit DesktopLaunch(gale::FrameLoop& loop) : _loop(loop) {}

    /// Asked once the surface is made, with whether it is a window (by then a run that could not open
    /// one has fallen back to offscreen): false stops the launch before its later steps, as a surface
    /// not made does.
    void setSurfaceCheck(std::function<bool(bool windowed)> check) { _surfaceCheck = std::move(check); }

    void convertContextAttrs(gale::Application& app) override { _loop.convertContextAttrs(app); }
    void makeWindow() override { _loop.chooseWindow(); }
    bool makeSurface() override {
        return _loop.makeSurface() != nullptr && (!_surfaceCheck || _surfaceCheck(_loop.isWindowed()));
    }
    void showWindow() override { _loop.showSurface(); }
    bool installGLView() override { return _loop.installGLView(); }
    bool runApplication(gale::Application& app) override { return _loop.launch(app); }
    bool isWindowed() const override { return _loop.isWindowed(); }

private:
    gale::FrameLoop& _loop;
    std::function<bool(bool windowed)> _surfaceCheck; // may be empty: every surface goes on
};

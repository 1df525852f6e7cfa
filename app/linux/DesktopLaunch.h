// DesktopLaunch - the launch's platform steps on the desktop's frame loop.
#pragma once

#include "app/linux/AppController.h"

#include "platform/linux/FrameLoop.h"

class DesktopLaunch : public LaunchPlatform {
public:
    /// `loop` is borrowed and outlives this.
    explicit DesktopLaunch(gale::FrameLoop& loop) : _loop(loop) {}

    void convertContextAttrs(gale::Application& app) override { _loop.convertContextAttrs(app); }
    void makeWindow() override { _loop.chooseWindow(); }
    bool makeSurface() override { return _loop.makeSurface() != nullptr; }
    void showWindow() override { _loop.showSurface(); }
    bool installGLView() override { return _loop.installGLView(); }
    bool runApplication(gale::Application& app) override { return _loop.launch(app); }
    bool isWindowed() const override { return _loop.isWindowed(); }

private:
    gale::FrameLoop& _loop;
};

// A GL view with a frame size and no surface: enough for resolution policies and touch routing
// without a window or a GL context.
#pragma once

#include "scene/GLView.h"

namespace gale::test {

class FakeGLView : public GLView {
public:
    FakeGLView(float width, float height) { setFrameSize(width, height); }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

} // namespace gale::test

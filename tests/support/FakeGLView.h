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

/// A fake view handed to the director: the director ends a view it holds by detaching it and calling
/// `end`, which gives the reference back, as a real view does.
class EndingGLView : public FakeGLView {
public:
    using FakeGLView::FakeGLView;
    void end() override { release(); }
};

} // namespace gale::test

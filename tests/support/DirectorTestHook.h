// DirectorTestHook - what a GL view would give the director, for tests that have no GL view: a
// window size, or a whole "view set" (GPU facts, window size, GL defaults, renderer GL objects) with
// the test's GL context current. Header only: it needs the scene library.
#pragma once

#include "scene/Director.h"

namespace gale::test {

class DirectorTestHook {
public:
    /// The window size in points alone (no GL call).
    static void setWinSize(Director* director, const Size& size) { director->_context.winSize = size; }
    /// What setting a GL view of this design size does. Needs a current GL context.
    /// The content scale factor a device with a denser screen would have.
    static void setContentScaleFactor(Director* director, float scale) { director->_context.contentScaleFactor = scale; }
    static void attachGLView(Director* director, const Size& size) { director->applyOpenGLView(size); }
};

} // namespace gale::test

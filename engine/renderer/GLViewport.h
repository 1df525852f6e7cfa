// GLViewport - the viewport and scissor box of the current GL context, in pixels. The GL view (scene
// layer) maps its design units onto these; it makes no GL call of its own. Main thread only.
#pragma once

#include "core/Geometry.h"

namespace gale::GL {

void setViewport(int x, int y, int width, int height);
void setScissor(int x, int y, int width, int height);
bool isScissorEnabled();
/// The scissor box in pixels (x, y, width, height): the one last set, read from GL only when none
/// was set since the start or the last forgetScissorBox.
Rect getScissorBox();
/// Forgets the box last set (the GL state cache's invalidation calls it).
void forgetScissorBox();

} // namespace gale::GL

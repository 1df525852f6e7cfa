// GLViewport - the viewport and scissor box of the current GL context, in pixels. The GL view (scene
// layer) maps its design units onto these; it makes no GL call of its own. Main thread only.
#pragma once

#include "core/Geometry.h"

namespace gale::GL {

void setViewport(int x, int y, int width, int height);
void setScissor(int x, int y, int width, int height);
bool isScissorEnabled();
/// The scissor box in pixels (x, y, width, height).
Rect getScissorBox();

} // namespace gale::GL

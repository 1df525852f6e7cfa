// GLView's touch intake: placeholder until the touch events exist.
#include "scene/GLView.h"

namespace gale {

void GLView::handleTouchesBegin(int, const intptr_t[], const float[], const float[]) {}
void GLView::handleTouchesMove(int, const intptr_t[], const float[], const float[]) {}
void GLView::handleTouchesEnd(int, const intptr_t[], const float[], const float[]) {}
void GLView::handleTouchesCancel(int, const intptr_t[], const float[], const float[]) {}
void GLView::handleTouchesOfEndOrCancel(TouchPhase, int, const intptr_t[], const float[], const float[]) {}

} // namespace gale

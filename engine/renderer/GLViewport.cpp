#include "renderer/GLViewport.h"

#include "renderer/internal/GLFunctions.h"

namespace gale::GL {

void setViewport(int x, int y, int width, int height) { detail::gl().viewport(x, y, width, height); }

void setScissor(int x, int y, int width, int height) { detail::gl().scissor(x, y, width, height); }

bool isScissorEnabled() { return detail::gl().isEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

Rect getScissorBox() {
    GLfloat box[4] = {0, 0, 0, 0};
    detail::gl().getFloatv(GL_SCISSOR_BOX, box);
    return Rect(box[0], box[1], box[2], box[3]);
}

} // namespace gale::GL

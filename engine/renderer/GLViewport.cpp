/*
 * Sets the viewport and scissor box in GL and keeps the last scissor box, so getScissorBox can
 * answer without a query. The viewport is passed straight to GL and not recorded.
 */
#include "renderer/GLViewport.h"

#include "renderer/GLStateCache.h"
#include "renderer/internal/GLFunctions.h"

#include <optional>

namespace gale::GL {

namespace {
std::optional<Rect> s_scissorBox; // the box last set; read from GL once when none was
} // namespace

void setViewport(int x, int y, int width, int height) { detail::gl().viewport(x, y, width, height); }

void setScissor(int x, int y, int width, int height) {
    detail::gl().scissor(x, y, width, height);
    s_scissorBox = Rect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                        static_cast<float>(height));
}

bool isScissorEnabled() { return isScissorTestEnabled(); }

void forgetScissorBox() { s_scissorBox.reset(); }

// Reads GL_SCISSOR_BOX as floats once while nothing is recorded, then returns the record.
Rect getScissorBox() {
    if (!s_scissorBox) {
        GLfloat box[4] = {0, 0, 0, 0};
        detail::gl().getFloatv(GL_SCISSOR_BOX, box);
        s_scissorBox = Rect(box[0], box[1], box[2], box[3]);
    }
    return *s_scissorBox;
}

} // namespace gale::GL

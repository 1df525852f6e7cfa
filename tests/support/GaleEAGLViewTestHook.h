// GaleEAGLViewTestHook - what tests check of the platform view that no caller in the program uses: its
// renderer's frame buffers, its conversions from view points to surface pixels, and the input
// method's commit of the marked text. Header only: it needs the platform library.
#pragma once

#include "platform/linux/GaleEAGLView.h"

namespace gale::test {

class GaleEAGLViewTestHook {
public:
    static GaleES2Renderer* renderer(const GaleEAGLView& view) { return view._renderer.get(); }

    static Vec2 convertPointFromViewToSurface(const Vec2& point, const Rect& bounds, const Size& surfaceSize) {
        return GaleEAGLView::convertPointFromViewToSurface(point, bounds, surfaceSize);
    }
    static Rect convertRectFromViewToSurface(const Rect& rect, const Rect& bounds, const Size& surfaceSize) {
        return GaleEAGLView::convertRectFromViewToSurface(rect, bounds, surfaceSize);
    }
    /// The view's own: its bounds and its surface as last laid out.
    static Vec2 convertPointFromViewToSurface(const GaleEAGLView& view, const Vec2& point) {
        return view.convertPointFromViewToSurface(point);
    }
    static Rect convertRectFromViewToSurface(const GaleEAGLView& view, const Rect& rect) {
        return view.convertRectFromViewToSurface(rect);
    }

    static void unmarkText(GaleEAGLView& view) { view.unmarkText(); }
};

} // namespace gale::test

// Touch - one finger on the screen, made by the GL view when the finger goes down, updated as it
// moves and released after its end or cancel has been dispatched. It keeps its points in view
// coordinates (design units from the top left, y down); the getters answer in GL coordinates.
#pragma once

#include "core/Ref.h"
#include "core/Vec2.h"
#include "core/WeakRef.h"

namespace gale {

class GLView;

class Touch : public Ref {
public:
    Touch() = default;

    /// The slot index the GL view gave the finger (0 to 14).
    int getID() const { return _id; }
    /// The current point in GL coordinates (origin bottom left, y up, design units).
    Vec2 getLocation() const;
    /// The point before the current one, in GL coordinates.
    Vec2 getPreviousLocation() const;
    /// The first point recorded, in GL coordinates.
    Vec2 getStartLocation() const;

    /// Moves the touch to (x, y) in view coordinates; the old current point becomes the previous one.
    /// The first call sets all three points to (x, y).
    void setTouchInfo(int id, float x, float y);
    /// The view that made the touch, which converts its points (not retained). A touch without one,
    /// or whose view was given no clip transform, converts through the published scene context.
    void setView(GLView* view);

private:
    Vec2 toGL(const Vec2& viewPoint) const;

    int _id = 0;
    WeakRef<GLView> _view;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace gale

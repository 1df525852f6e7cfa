// Touch - one finger on the screen, made by the GL view when the finger goes down, updated as it
// moves and released after its end or cancel has been dispatched. It keeps its points in view
// coordinates (design units from the top left, y down); the getters answer in GL coordinates,
// through the converter its view handed it. It knows no view class, so the view can include it.
#pragma once

#include "core/Ref.h"
#include "core/Vec2.h"

#include <functional>
#include <optional>

namespace gale {

class Touch : public Ref {
public:
    /// Turns a view point into GL coordinates, or answers nothing when it cannot (its view is gone
    /// or was given no clip transform, and its dispatcher is gone); the point is then taken as it is.
    using LocationConverter = std::function<std::optional<Vec2>(const Vec2& viewPoint)>;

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
    /// Makes the touch start afresh for a new finger: the next setTouchInfo sets all three points.
    void restart() { _startPointCaptured = false; }
    /// What the view that made the touch converts its points with. A touch without one, or whose
    /// converter answers nothing, takes its points as they are.
    void setLocationConverter(LocationConverter converter);

private:
    Vec2 toGL(const Vec2& viewPoint) const;

    int _id = 0;
    LocationConverter _converter; // holds its view weakly: the touch may outlive it
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace gale

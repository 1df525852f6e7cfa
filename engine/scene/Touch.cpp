#include "scene/Touch.h"


#include <utility>

namespace gale {

void Touch::setLocationConverter(LocationConverter converter) { _converter = std::move(converter); }

// Touches are kept in view coordinates (design units, y down) and answered in GL coordinates.
Vec2 Touch::toGL(const Vec2& viewPoint) const {
    if (_converter) {
        if (const std::optional<Vec2> converted = _converter(viewPoint)) {
            return *converted;
        }
    }
    return viewPoint;
}

Vec2 Touch::getLocation() const {
    return toGL(_point);
}

Vec2 Touch::getPreviousLocation() const {
    return toGL(_prevPoint);
}

Vec2 Touch::getStartLocation() const {
    return toGL(_startPoint);
}

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _prevPoint = _point;
    _point = Vec2(x, y);
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

} // namespace gale

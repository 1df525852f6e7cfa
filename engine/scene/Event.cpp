#include "scene/Event.h"

#include "scene/GLView.h"
#include "scene/SceneContext.h"

#include "scene/Touch.h"

namespace gale {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

EventTouch::EventTouch() : Event(Type::TOUCH) {
    _touches.reserve(MAX_TOUCHES);
}

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

EventAcceleration::EventAcceleration(const Acceleration& acc)
    : Event(Type::ACCELERATION), _acc(acc.x, acc.y, acc.z, acc.timestamp) {}

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

// ---- Touch ----

void Touch::setView(GLView* view) { _view = view; }

// Touches are kept in view coordinates (design units, y down) and answered in GL coordinates.
Vec2 Touch::toGL(const Vec2& viewPoint) const {
    if (const GLView* view = _view.get(); view && view->hasClipTransform()) {
        return view->convertToGL(viewPoint);
    }
    const SceneContext* context = SceneContext::current();
    return context && context->convertToGL ? context->convertToGL(viewPoint) : viewPoint;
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

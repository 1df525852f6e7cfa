// GLView's touch intake: the view's touch slots, one Touch per finger, and the dispatch of touch
// events through the view's event dispatcher.
#include "scene/GLView.h"

#include "core/Log.h"
#include "core/Vec4.h"
#include "core/WeakRef.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/Touch.h"

#include <new>
#include <optional>

namespace gale {

static_assert(EventTouch::MAX_TOUCHES == 15, "a GL view keeps one slot per touch an event can carry");

namespace {
// A touch converts through the view that made it while the view lives and has a clip transform.
// Through the view while it lives and has a clip transform; otherwise through the dispatcher the
// view handed the touch to (its owner's projection), while that lives.
Touch::LocationConverter touchLocationConverter(GLView* view, EventDispatcher* dispatcher) {
    return [view = WeakRef<GLView>(view),
            dispatcher = WeakRef<EventDispatcher>(dispatcher)](const Vec2& viewPoint) -> std::optional<Vec2> {
        if (const GLView* live = view.get(); live && live->hasClipTransform()) {
            return live->convertToGL(viewPoint);
        }
        if (const EventDispatcher* live = dispatcher.get()) {
            return live->convertPoint(viewPoint);
        }
        return std::nullopt;
    };
}

void dispatchTouches(EventDispatcher* dispatcher, EventTouch::EventCode code, const std::vector<Touch*>& touches) {
    if (!dispatcher) {
        return;
    }
    EventTouch event;
    event.setTouches(touches);
    event.setEventCode(code);
    dispatcher->dispatchEvent(&event);
}
} // namespace

void GLView::setEventDispatcher(EventDispatcher* dispatcher) { _eventDispatcher = dispatcher; }

int GLView::takeUnusedIndex() {
    for (int i = 0; i < kMaxTouches; ++i) {
        if ((_indexBitsUsed & (1u << i)) == 0) {
            _indexBitsUsed |= 1u << i;
            return i;
        }
    }
    return -1;
}

void GLView::freeIndex(int index) {
    if (index >= 0 && index < kMaxTouches) {
        _indexBitsUsed &= ~(1u << index);
    }
}


Vec2 GLView::convertToGL(const Vec2& designPoint) const {
    const Size& size = _designResolutionSize;
    if (!(size.width > 0.0f) || !(size.height > 0.0f)) {
        return designPoint; // no design area yet: nothing to convert against
    }
    Mat4 inverse = _clipTransform;
    inverse.inverse();
    const float zClip = _clipTransform.m[14] / _clipTransform.m[15];
    const Vec4 clip(2.0f * designPoint.x / size.width - 1.0f, 1.0f - 2.0f * designPoint.y / size.height, zClip, 1.0f);
    Vec4 world;
    inverse.transformVector(clip, &world);
    return {world.x / world.w, world.y / world.w};
}

void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        if (_touchIdReorderMap.count(ids[i]) != 0) {
            continue; // a second beginning for a live finger
        }
        const int index = takeUnusedIndex();
        if (index < 0) {
            continue; // every slot taken: this finger is ignored for its whole life
        }
        Touch* touch = new (std::nothrow) Touch();
        if (!touch) {
            freeIndex(index);
            log("GLView: cannot allocate a touch");
            continue;
        }
        _touches[static_cast<std::size_t>(index)] = touch;
        touch->setLocationConverter(touchLocationConverter(this, _eventDispatcher.get()));
        const Vec2 point = convertToDesign(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        _touchIdReorderMap.emplace(ids[i], index);
        touches.push_back(touch);
    }
    if (!touches.empty()) {
        dispatchTouches(_eventDispatcher.get(), EventTouch::EventCode::BEGAN, touches);
    }
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const auto found = _touchIdReorderMap.find(ids[i]);
        if (found == _touchIdReorderMap.end()) {
            continue;
        }
        Touch* touch = _touches[static_cast<std::size_t>(found->second)];
        if (!touch) {
            log("GLView: touch slot %d is empty", found->second);
            continue; // the other fingers still move
        }
        const Vec2 point = convertToDesign(xs[i], ys[i]);
        touch->setTouchInfo(found->second, point.x, point.y);
        touches.push_back(touch);
    }
    if (!touches.empty()) {
        dispatchTouches(_eventDispatcher.get(), EventTouch::EventCode::MOVED, touches);
    }
}

void GLView::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(TouchPhase::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(TouchPhase::CANCELLED, num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(TouchPhase phase, int num, const intptr_t ids[], const float xs[],
                                        const float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const auto found = _touchIdReorderMap.find(ids[i]);
        if (found == _touchIdReorderMap.end()) {
            continue;
        }
        const int index = found->second;
        Touch* touch = _touches[static_cast<std::size_t>(index)];
        if (!touch) {
            // Skipped, not a reason to stop: the touches taken out above must still be dispatched
            // and released.
            log("GLView: touch slot %d is empty", index);
            _touchIdReorderMap.erase(found);
            freeIndex(index);
            continue;
        }
        const Vec2 point = convertToDesign(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        touches.push_back(touch);
        _touches[static_cast<std::size_t>(index)] = nullptr;
        freeIndex(index);
        _touchIdReorderMap.erase(found);
    }
    if (touches.empty()) {
        return;
    }
    dispatchTouches(_eventDispatcher.get(),
                    phase == TouchPhase::ENDED ? EventTouch::EventCode::ENDED : EventTouch::EventCode::CANCELLED,
                    touches);
    // The slot table's references go; a listener that kept a touch retained it.
    for (Touch* touch : touches) {
        touch->release();
    }
}

} // namespace gale

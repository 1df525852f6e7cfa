// GLView's touch intake: the view's touch slots, one Touch per finger, and the dispatch of touch
// events through the view's event dispatcher.
#include "scene/GLView.h"

#include "core/Log.h"
#include "core/Vec4.h"
#include "core/WeakRef.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/Touch.h"

#include <array>
#include <new>
#include <optional>
#include <utility>

namespace gale {

static_assert(EventTouch::MAX_TOUCHES == 15, "a GL view keeps one slot per touch an event can carry");

namespace {
// A touch converts through the view that made it while the view lives and has a clip transform;
// otherwise through the view's dispatcher (its owner's projection): the view's current one while the
// view lives (a kept touch outlives a change of dispatcher), else the one it was made for.
Touch::LocationConverter touchLocationConverter(GLView* view, EventDispatcher* dispatcher) {
    return [view = WeakRef<GLView>(view),
            dispatcher = WeakRef<EventDispatcher>(dispatcher)](const Vec2& viewPoint) -> std::optional<Vec2> {
        const GLView* liveView = view.get();
        if (liveView && liveView->hasClipTransform()) {
            return liveView->convertToGL(viewPoint);
        }
        const EventDispatcher* live = liveView ? liveView->getEventDispatcher() : dispatcher.get();
        if (live) {
            return live->convertPoint(viewPoint);
        }
        return std::nullopt;
    };
}

} // namespace

void GLView::setEventDispatcher(EventDispatcher* dispatcher) {
    _eventDispatcher = dispatcher;
    if (!dispatcher) {
        return;
    }
    // Every free slot gets its spare now, so that a finger landing in a slot for the first time (a
    // second finger in the middle of a game) makes nothing then.
    for (int i = 0; i < kMaxTouches; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        if (!_spareTouches[slot] && !_touches[slot]) {
            _spareTouches[slot] = makeTouch();
        }
    }
}

Touch* GLView::makeTouch() {
    Touch* touch = new (std::nothrow) Touch();
    if (touch) {
        touch->setLocationConverter(touchLocationConverter(this, _eventDispatcher.get()));
    }
    return touch;
}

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

int GLView::slotOfFinger(intptr_t id) const {
    for (int i = 0; i < kMaxTouches; ++i) {
        if ((_indexBitsUsed & (1u << i)) != 0 && _fingerIds[static_cast<std::size_t>(i)] == id) {
            return i;
        }
    }
    return -1;
}

Touch* GLView::touchForSlot(int index) {
    Touch*& spare = _spareTouches[static_cast<std::size_t>(index)];
    if (spare && spare->getReferenceCount() == 1) {
        spare->restart();
        return std::exchange(spare, nullptr);
    }
    if (spare) {
        std::exchange(spare, nullptr)->release(); // a listener still holds it: it keeps it alone
    }
    return makeTouch();
}

void GLView::dispatchTouches(EventTouch::EventCode code, Touch* const* touches, std::size_t count) {
    EventDispatcher* dispatcher = _eventDispatcher.get();
    if (!dispatcher || count == 0) {
        return;
    }
    // A dispatch started from inside another (a listener feeding the view) gets an event of its own.
    std::optional<EventTouch> nested;
    EventTouch& event = _dispatchingTouches ? nested.emplace() : _touchEvent;
    const bool outer = !_dispatchingTouches;
    _dispatchingTouches = true;
    event.setTouches(touches, count);
    event.setEventCode(code);
    dispatcher->dispatchEvent(&event);
    event.setTouches(nullptr, 0);
    if (outer) {
        _dispatchingTouches = false;
    }
}

void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    std::array<Touch*, kMaxTouches> touches{};
    std::size_t count = 0;
    for (int i = 0; i < num; ++i) {
        if (slotOfFinger(ids[i]) >= 0) {
            continue; // a second beginning for a live finger
        }
        const int index = takeUnusedIndex();
        if (index < 0) {
            continue; // every slot taken: this finger is ignored for its whole life
        }
        Touch* touch = touchForSlot(index);
        if (!touch) {
            freeIndex(index);
            log("GLView: cannot allocate a touch");
            continue;
        }
        _touches[static_cast<std::size_t>(index)] = touch;
        const Vec2 point = convertToDesign(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        _fingerIds[static_cast<std::size_t>(index)] = ids[i];
        touches[count++] = touch;
    }
    dispatchTouches(EventTouch::EventCode::BEGAN, touches.data(), count);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    std::array<Touch*, kMaxTouches> touches{};
    std::size_t count = 0;
    for (int i = 0; i < num; ++i) {
        const int index = slotOfFinger(ids[i]);
        if (index < 0) {
            continue;
        }
        Touch* touch = _touches[static_cast<std::size_t>(index)];
        if (!touch) {
            log("GLView: touch slot %d is empty", index);
            continue; // the other fingers still move
        }
        const Vec2 point = convertToDesign(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        if (count < touches.size()) {
            touches[count++] = touch;
        }
    }
    dispatchTouches(EventTouch::EventCode::MOVED, touches.data(), count);
}

void GLView::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(TouchPhase::ENDED, num, ids, xs, ys);
}

void GLView::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(TouchPhase::CANCELLED, num, ids, xs, ys);
}

void GLView::handleTouchesOfEndOrCancel(TouchPhase phase, int num, const intptr_t ids[], const float xs[],
                                        const float ys[]) {
    std::array<Touch*, kMaxTouches> touches{};
    std::array<int, kMaxTouches> slots{};
    std::size_t count = 0;
    for (int i = 0; i < num; ++i) {
        const int index = slotOfFinger(ids[i]);
        if (index < 0) {
            continue;
        }
        Touch* touch = _touches[static_cast<std::size_t>(index)];
        if (!touch) {
            // Skipped, not a reason to stop: the touches taken out above must still be dispatched
            // and released.
            log("GLView: touch slot %d is empty", index);
            freeIndex(index);
            continue;
        }
        const Vec2 point = convertToDesign(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        touches[count] = touch;
        slots[count++] = index;
        _touches[static_cast<std::size_t>(index)] = nullptr;
        freeIndex(index);
    }
    if (count == 0) {
        return;
    }
    dispatchTouches(phase == TouchPhase::ENDED ? EventTouch::EventCode::ENDED : EventTouch::EventCode::CANCELLED,
                    touches.data(), count);
    // The slot table's references go to the slots' spares, for the next finger there; a listener
    // that kept a touch retained it, and the spare is then not reused while it holds it.
    for (std::size_t i = 0; i < count; ++i) {
        Touch*& spare = _spareTouches[static_cast<std::size_t>(slots[i])];
        if (spare) {
            spare->release();
        }
        spare = touches[i];
    }
}

} // namespace gale

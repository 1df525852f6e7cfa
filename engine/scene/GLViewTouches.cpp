// GLView's touch intake: the process-wide touch slots, one Touch per finger, and the dispatch of
// touch events through the director's event dispatcher.
#include "scene/GLView.h"

#include "core/Log.h"
#include "scene/Director.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/Touch.h"

#include <array>
#include <cstdint>
#include <map>
#include <new>

namespace gale {

namespace {
constexpr int kMaxTouches = static_cast<int>(EventTouch::MAX_TOUCHES);

// Shared by every GL view, as fingers belong to the screen, not to a view.
std::array<Touch*, EventTouch::MAX_TOUCHES> g_touches{}; // owned by the slot table; null when free
std::uint32_t g_indexBitsUsed = 0;                         // bit i set while slot i is taken
std::map<intptr_t, int> g_touchIdReorderMap;               // platform id -> slot index

int getUnUsedIndex() {
    for (int i = 0; i < kMaxTouches; ++i) {
        if ((g_indexBitsUsed & (1u << i)) == 0) {
            g_indexBitsUsed |= 1u << i;
            return i;
        }
    }
    return -1;
}

void removeUsedIndexBit(int index) {
    if (index >= 0 && index < kMaxTouches) {
        g_indexBitsUsed &= ~(1u << index);
    }
}

void dispatchTouchEvent(EventTouch& event) {
    if (Director* director = Director::getInstance()) {
        if (EventDispatcher* dispatcher = director->getEventDispatcher()) {
            dispatcher->dispatchEvent(&event);
        }
    }
}
} // namespace

void GLView::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        if (g_touchIdReorderMap.count(ids[i]) != 0) {
            continue; // a second beginning for a live finger
        }
        const int index = getUnUsedIndex();
        if (index < 0) {
            continue; // every slot taken: this finger is ignored for its whole life
        }
        Touch* touch = new (std::nothrow) Touch();
        if (!touch) {
            removeUsedIndexBit(index);
            log("GLView: cannot allocate a touch");
            continue;
        }
        g_touches[static_cast<std::size_t>(index)] = touch;
        const Vec2 point = convertToDesign(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        g_touchIdReorderMap.emplace(ids[i], index);
        touches.push_back(touch);
    }
    if (touches.empty()) {
        return;
    }
    EventTouch event;
    event.setTouches(touches);
    event.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouchEvent(event);
}

void GLView::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const auto found = g_touchIdReorderMap.find(ids[i]);
        if (found == g_touchIdReorderMap.end()) {
            continue;
        }
        Touch* touch = g_touches[static_cast<std::size_t>(found->second)];
        if (!touch) {
            log("GLView: touch slot %d is empty", found->second);
            continue; // the other fingers still move
        }
        const Vec2 point = convertToDesign(xs[i], ys[i]);
        touch->setTouchInfo(found->second, point.x, point.y);
        touches.push_back(touch);
    }
    if (touches.empty()) {
        return;
    }
    EventTouch event;
    event.setTouches(touches);
    event.setEventCode(EventTouch::EventCode::MOVED);
    dispatchTouchEvent(event);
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
        const auto found = g_touchIdReorderMap.find(ids[i]);
        if (found == g_touchIdReorderMap.end()) {
            continue;
        }
        const int index = found->second;
        Touch* touch = g_touches[static_cast<std::size_t>(index)];
        if (!touch) {
            // Skipped, not a reason to stop: the touches taken out above must still be dispatched
            // and released.
            log("GLView: touch slot %d is empty", index);
            g_touchIdReorderMap.erase(found);
            removeUsedIndexBit(index);
            continue;
        }
        const Vec2 point = convertToDesign(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        touches.push_back(touch);
        g_touches[static_cast<std::size_t>(index)] = nullptr;
        removeUsedIndexBit(index);
        g_touchIdReorderMap.erase(found);
    }
    if (touches.empty()) {
        return;
    }
    EventTouch event;
    event.setTouches(touches);
    event.setEventCode(phase == TouchPhase::ENDED ? EventTouch::EventCode::ENDED : EventTouch::EventCode::CANCELLED);
    dispatchTouchEvent(event);
    // The slot table's references go; a listener that kept a touch retained it.
    for (Touch* touch : touches) {
        touch->release();
    }
}

} // namespace gale

/*
 * A scrolling panel: a Layout whose content lives in an inner container added as a protected
 * child, and every child call is forwarded to that container. Drags move the container through
 * scrollChildren, which clamps it against boundaries that onSizeChanged derives from the view's
 * size. On release, checkNeedBounce either starts a bounce back inside the edges or
 * endRecordSlidAction starts an inertial auto-scroll. update(dt) runs each frame to advance the
 * auto-scroll and the bounce and to time the press. Each scroll or bounce step is reported to up
 * to three listeners through sendScrollEvent.
 */
#include "ui/ScrollView.h"

#include "core/Log.h"
#include "core/RefPtr.h"
#include "scene/Touch.h"
#include "scene/internal/Autoreleased.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace gale::ui {

namespace {
// Caps the inertia speed computed in endRecordSlidAction, however fast the flick.
constexpr float kMaxAutoScrollSpeed = 1000.0f; // points per second
// Used as `a` in speed = u + a·t with seconds, so it is in points per second squared; a flick at
// the 1000 cap comes to rest after 1 s.
constexpr float kAutoScrollDeceleration = -1000.0f;
// Bounce speed is the gap's length over this, and the bounce runs at constant speed, so any gap
// closes in about 0.2 s: a 40-point gap moves at 200 points per second.
constexpr float kBounceDuration = 0.2f;          // seconds
// A press held this long or shorter starts no inertia on release.
constexpr float kMinSlidTimeForInertia = 0.016f; // seconds
} // namespace

// Unit directions that endRecordSlidAction hands to startAutoScroll for single-axis views.
const Vec2 ScrollView::scrollDirUp{0.0f, 1.0f};
const Vec2 ScrollView::scrollDirDown{0.0f, -1.0f};
const Vec2 ScrollView::scrollDirLeft{-1.0f, 0.0f};
const Vec2 ScrollView::scrollDirRight{1.0f, 0.0f};

ScrollView* ScrollView::create() {
    return detail::autoreleasedIf(new (std::nothrow) ScrollView(), [](ScrollView* v) { return v->init(); });
}

ScrollView::ScrollView() {
    // Touch is enabled from construction, so the view takes touches itself; its inner container
    // does not.
    setTouchEnabled(true);
}

ScrollView::~ScrollView() = default;

// Fails when no inner container exists afterwards, the case initRenderer logs.
bool ScrollView::init() {
    if (!Layout::init()) {
        return false;
    }
    setClippingEnabled(true);
    if (_innerContainer) {
        _innerContainer->setTouchEnabled(false);
    }
    return _innerContainer != nullptr;
}

std::string ScrollView::getDescription() const {
    return "ScrollView";
}

// Builds the inner container that holds all user children; it is white, fully opaque and cascades,
// so the view's colour and opacity reach the content.
void ScrollView::initRenderer() {
    Layout::initRenderer();
    _innerContainer = Layout::create();
    if (!_innerContainer) {
        log("ScrollView: no inner container could be made");
        return;
    }
    _innerContainer->setColor(Color3B::WHITE);
    _innerContainer->setOpacity(255);
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    addProtectedChild(_innerContainer, 1, 1);
}

void ScrollView::onEnter() {
    Layout::onEnter();
    // Without this, update never runs and auto-scroll, bounce and press timing all stand still.
    scheduleUpdate();
}

Widget* ScrollView::createCloneInstance() {
    return ScrollView::create();
}

// ---- Size ----

void ScrollView::onSizeChanged() {
    // The top and right boundaries are the view's edges; the bounce limits sit a third of the way
    // in from each edge. For a view 300 high the bounce top is 200 and the bounce bottom 100, so
    // with bounce on the content can be dragged until its bottom edge reaches 100.
    Layout::onSizeChanged();
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    _topBoundary = height;
    _rightBoundary = width;
    _bounceTopBoundary = height - height / 3.0f;
    _bounceBottomBoundary = height / 3.0f;
    _bounceLeftBoundary = width / 3.0f;
    _bounceRightBoundary = width - width / 3.0f;
    if (!_innerContainer) {
        return;
    }
    const Size inner = _innerContainer->getContentSize();
    // The container is never smaller than the view. For a bottom-left anchor this y puts its top
    // at the view's top: view 300 high, content 500 → y = −200.
    const Size raised(std::max(inner.width, width), std::max(inner.height, height));
    _innerContainer->setContentSize(raised);
    _innerContainer->setPosition(Vec2(0.0f, height - raised.height));
}

const Size& ScrollView::getInnerContainerSize() const {
    // Zero size when there is no container.
    return _innerContainer ? _innerContainer->getContentSize() : Size::ZERO;
}

void ScrollView::setInnerContainerSize(const Size& size) {
    if (!_innerContainer) {
        return;
    }
    const float viewWidth = _contentSize.width;
    const float viewHeight = _contentSize.height;
    const Size old = _innerContainer->getContentSize();
    // Requests smaller than the view are raised to it: 100 wide in a 320-wide view becomes 320.
    const Size now(std::max(size.width, viewWidth), std::max(size.height, viewHeight));
    _innerContainer->setContentSize(now);

    // Keep what showed in place: the top for a vertical view, the left unless the right end shows.
    const float keepX = _innerContainer->getRightBoundary() <= viewWidth ? old.width - now.width : 0.0f;
    switch (_direction) {
    case Direction::VERTICAL:
        // With growth toward the top, a negative shift of the height difference keeps the top row
        // in place: growing from 500 to 600 shifts by −100.
        scrollChildren(0.0f, old.height - now.height);
        break;
    case Direction::HORIZONTAL:
        if (_innerContainer->getRightBoundary() <= viewWidth) {
            scrollChildren(old.width - now.width, 0.0f);
        }
        break;
    case Direction::BOTH:
        // scrollChildren clamps against the bounce or hard limits and sends scroll events, so the
        // shift may fall short; the corrections below catch what it leaves.
        scrollChildren(keepX, old.height - now.height);
        break;
    case Direction::NONE:
        break;
    }

    // Then pull the content back inside the view's edges.
    const Vec2 anchor = _innerContainer->getAnchorPoint();
    // A gap on the left puts the left edge at 0, with x measured from the anchor.
    if (_innerContainer->getLeftBoundary() > 0.0f) {
        _innerContainer->setPosition(Vec2(anchor.x * now.width, _innerContainer->getPosition().y));
    }
    // A gap on the right pins the right edge to the view: anchor 0, width 400, view 320 → x = −80.
    if (_innerContainer->getRightBoundary() < viewWidth) {
        _innerContainer->setPosition(Vec2(viewWidth - (1.0f - anchor.x) * now.width, _innerContainer->getPosition().y));
    }
    if (_innerContainer->getPosition().y > 0.0f) {
        _innerContainer->setPosition(Vec2(_innerContainer->getPosition().x, anchor.y * now.height));
    }
    // A gap at the top puts the top edge at the view's height.
    if (_innerContainer->getTopBoundary() < viewHeight) {
        _innerContainer->setPosition(
            Vec2(_innerContainer->getPosition().x, viewHeight - (1.0f - anchor.y) * now.height));
    }
}

// ---- Children, on the inner container ----

void ScrollView::addChild(Node* child) {
    // Null children are logged and dropped; otherwise the child's own z-order and tag are kept.
    if (!child) {
        log("ScrollView: a null child is not added");
        return;
    }
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void ScrollView::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("ScrollView: a null child is not added");
        return;
    }
    addChild(child, localZOrder, child->getTag());
}

// Children go into the inner container, so their positions are in its space and they move when it
// scrolls; without a container the call does nothing.
void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (_innerContainer) {
        _innerContainer->addChild(child, localZOrder, tag);
    }
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_innerContainer) {
        _innerContainer->addChild(child, localZOrder, name);
    }
}

Node* ScrollView::getChildByTag(int tag) const {
    return _innerContainer ? _innerContainer->getChildByTag(tag) : nullptr;
}

Node* ScrollView::getChildByName(const std::string& name) const {
    return _innerContainer ? _innerContainer->getChildByName(name) : nullptr;
}

// Falls back to the view's own list only when there is no inner container.
Vector<Node*>& ScrollView::getChildren() {
    return _innerContainer ? _innerContainer->getChildren() : _children;
}

const Vector<Node*>& ScrollView::getChildren() const {
    return _innerContainer ? static_cast<const Layout*>(_innerContainer)->getChildren() : _children;
}

std::ptrdiff_t ScrollView::getChildrenCount() const {
    // Zero when there is no container.
    return _innerContainer ? _innerContainer->getChildrenCount() : 0;
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (_innerContainer) {
        _innerContainer->removeChild(child, cleanup);
    }
}

void ScrollView::removeAllChildren() {
    // Always cleans up the removed children.
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (_innerContainer) {
        _innerContainer->removeAllChildrenWithCleanup(cleanup);
    }
}

void ScrollView::setLayoutType(Type type) {
    _layoutType = type; // mirrored, so a copy of the view's layout fields carries it
    if (_innerContainer) {
        _innerContainer->setLayoutType(type);
    }
}

Layout::Type ScrollView::getLayoutType() const {
    // The container's type wins; the mirrored field answers only without a container.
    return _innerContainer ? _innerContainer->getLayoutType() : _layoutType;
}

void ScrollView::doLayout() {
    // The view positions nothing itself; it only clears its dirty mark.
    _doLayoutDirty = false;
}

// ---- Scrolling ----

void ScrollView::moveChildren(float dx, float dy) {
    // The new position is also kept in _moveChildPoint.
    _moveChildPoint = _innerContainer->getPosition() + Vec2(dx, dy);
    _innerContainer->setPosition(_moveChildPoint);
}

// Moves the content by (dx, dy), clamped so no edge passes its limit, and returns false when an
// end was reached, which auto-scroll takes as its stop. SCROLLING is sent first, even when nothing
// moves. With bounce on and a view 300 high, bottom limit 100, content bottom 80 and dy 50: 130 ≥
// 100, so the content moves only 20, SCROLL_TO_BOTTOM goes out and the result is false.
bool ScrollView::scrollChildren(float dx, float dy) {
    sendScrollEvent(EventType::SCROLLING);
    if (!_innerContainer || _direction == Direction::NONE) {
        return true;
    }
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float innerLeft = _innerContainer->getLeftBoundary();
    const float innerRight = _innerContainer->getRightBoundary();
    const float innerTop = _innerContainer->getTopBoundary();
    const float innerBottom = _innerContainer->getBottomBoundary();

    bool scrollEnabled = true;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    // Each test clamps the offset onto its limit and reports the end reached.
    auto bottom = [&] {
        if (innerBottom + dy >= bottomLimit) {
            offsetY = bottomLimit - innerBottom;
            sendScrollEvent(EventType::SCROLL_TO_BOTTOM);
            scrollEnabled = false;
        }
    };
    auto top = [&] {
        if (innerTop + dy <= topLimit) {
            offsetY = topLimit - innerTop;
            sendScrollEvent(EventType::SCROLL_TO_TOP);
            scrollEnabled = false;
        }
    };
    auto right = [&] {
        if (innerRight + dx <= rightLimit) {
            offsetX = rightLimit - innerRight;
            sendScrollEvent(EventType::SCROLL_TO_RIGHT);
            scrollEnabled = false;
        }
    };
    auto left = [&] {
        if (innerLeft + dx >= leftLimit) {
            offsetX = leftLimit - innerLeft;
            sendScrollEvent(EventType::SCROLL_TO_LEFT);
            scrollEnabled = false;
        }
    };

    switch (_direction) {
    case Direction::VERTICAL:
        // Both ends are tested whatever the sign of dy.
        offsetY = dy;
        bottom();
        top();
        break;
    case Direction::HORIZONTAL:
        offsetX = dx;
        right();
        left();
        break;
    case Direction::BOTH:
        // Only the ends the motion heads for are tested.
        offsetX = dx;
        offsetY = dy;
        if (dx > 0.0f) {
            left();
        } else if (dx < 0.0f) {
            right();
        }
        if (dy > 0.0f) {
            bottom();
        } else if (dy < 0.0f) {
            top();
        }
        break;
    case Direction::NONE:
        break;
    }
    // The content moves even when clamped; it then sits exactly on the limit.
    moveChildren(offsetX, offsetY);
    return scrollEnabled;
}

// ---- Auto scroll ----

void ScrollView::startAutoScroll(const Vec2& direction, float speed, bool attenuated, float acceleration) {
    // Stopping first resets the elapsed time, so the new scroll's speed curve starts at t = 0.
    stopAutoScroll();
    _autoScrollDir = direction;
    _isAutoScrollSpeedAttenuated = attenuated;
    _autoScrollStartSpeed = speed;
    _autoScroll = true;
    _autoScrollAcceleration = acceleration;
}

void ScrollView::stopAutoScroll() {
    _autoScroll = false;
    _autoScrollAddUpTime = 0.0f;
    _autoScrollStartSpeed = 0.0f;
}

// Trims dx and dy so the tested edge lands exactly on _autoScrollDestination, and returns false
// once it does. Vertical views test the bottom edge and horizontal views the left edge, whichever
// way they move; BOTH picks the edge by the sign of the step. Moving up with the bottom at 90,
// destination 100 and dy 25: 115 ≥ 100, so dy becomes 10.
bool ScrollView::checkCustomScrollDestination(float* dx, float* dy) {
    bool ahead = true;
    switch (_direction) {
    case Direction::VERTICAL: {
        const float bottom = _innerContainer->getBottomBoundary();
        const bool reached = _autoScrollDir.y > 0.0f ? bottom + *dy >= _autoScrollDestination.y
                                                     : bottom + *dy <= _autoScrollDestination.y;
        if (reached) {
            *dy = _autoScrollDestination.y - bottom;
            ahead = false;
        }
        break;
    }
    case Direction::HORIZONTAL: {
        const float left = _innerContainer->getLeftBoundary();
        const bool reached =
            _autoScrollDir.x > 0.0f ? left + *dx >= _autoScrollDestination.x : left + *dx <= _autoScrollDestination.x;
        if (reached) {
            *dx = _autoScrollDestination.x - left;
            ahead = false;
        }
        break;
    }
    case Direction::BOTH:
        if (*dx > 0.0f && _innerContainer->getLeftBoundary() + *dx >= _autoScrollDestination.x) {
            *dx = _autoScrollDestination.x - _innerContainer->getLeftBoundary();
            ahead = false;
        } else if (*dx < 0.0f && _innerContainer->getRightBoundary() + *dx <= _autoScrollDestination.x) {
            *dx = _autoScrollDestination.x - _innerContainer->getRightBoundary();
            ahead = false;
        }
        if (*dy > 0.0f && _innerContainer->getBottomBoundary() + *dy >= _autoScrollDestination.y) {
            *dy = _autoScrollDestination.y - _innerContainer->getBottomBoundary();
            ahead = false;
        } else if (*dy < 0.0f && _innerContainer->getTopBoundary() + *dy <= _autoScrollDestination.y) {
            *dy = _autoScrollDestination.y - _innerContainer->getTopBoundary();
            ahead = false;
        }
        break;
    case Direction::NONE:
        break;
    }
    return ahead;
}

// Attenuated scrolls slow by a; others move at constant speed with an optional destination check.
// Either way an end, a reached destination or a speed of zero stops the scroll and may start a
// bounce.
void ScrollView::autoScrollChildren(float dt) {
    const float t0 = _autoScrollAddUpTime;
    const float t = t0 + dt;
    _autoScrollAddUpTime = t;
    const float u = _autoScrollStartSpeed;
    const float a = _autoScrollAcceleration;
    bool stop = false;
    if (_isAutoScrollSpeedAttenuated) {
        // Speed at time t is u + a·t; once that reaches zero the scroll ends without a further
        // step.
        if (u + a * t <= 0.0f) {
            stop = true;
        } else {
            // The distance covered from t0 to t under constant deceleration.
            const float offset = (u + a * (2.0f * t0 + dt) * 0.5f) * dt;
            stop = !scrollChildren(offset * _autoScrollDir.x, offset * _autoScrollDir.y);
        }
    } else {
        float dx = _autoScrollDir.x * dt * u;
        float dy = _autoScrollDir.y * dt * u;
        const bool ahead = !_needCheckAutoScrollDestination || checkCustomScrollDestination(&dx, &dy);
        const bool moved = scrollChildren(dx, dy);
        stop = !ahead || !moved;
    }
    if (stop) {
        stopAutoScroll();
        // Bounce limits let the content stop past the hard edges; this sends it back.
        checkNeedBounce();
    }
}

// ---- Bounce ----

void ScrollView::stopBounce() {
    _bouncing = false;
    _bounceStartSpeed = 0.0f;
    _leftBounceNeeded = false;
    _topBounceNeeded = false;
    _rightBounceNeeded = false;
    _bottomBounceNeeded = false;
}

// Compares the content with the hard boundaries, flags each side that shows a gap and sends the
// matching SCROLL_TO event, then aims one straight move that closes the gaps. Returns false,
// leaving bounce off, when no side has a gap.
bool ScrollView::checkNeedBounce() {
    if (!_bounceEnabled || !_innerContainer) {
        return false;
    }
    const float innerLeft = _innerContainer->getLeftBoundary();
    const float innerRight = _innerContainer->getRightBoundary();
    const float innerTop = _innerContainer->getTopBoundary();
    const float innerBottom = _innerContainer->getBottomBoundary();
    _bottomBounceNeeded = innerBottom > _bottomBoundary;
    if (_bottomBounceNeeded) {
        sendScrollEvent(EventType::SCROLL_TO_BOTTOM);
    }
    _topBounceNeeded = innerTop < _topBoundary;
    if (_topBounceNeeded) {
        sendScrollEvent(EventType::SCROLL_TO_TOP);
    }
    _rightBounceNeeded = innerRight < _rightBoundary;
    if (_rightBounceNeeded) {
        sendScrollEvent(EventType::SCROLL_TO_RIGHT);
    }
    _leftBounceNeeded = innerLeft > _leftBoundary;
    if (_leftBounceNeeded) {
        sendScrollEvent(EventType::SCROLL_TO_LEFT);
    }
    if (!_bottomBounceNeeded && !_topBounceNeeded && !_rightBounceNeeded && !_leftBounceNeeded) {
        return false;
    }
    // The corner of the content that shows the gap goes back to the matching corner of the view.
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    Vec2 target;
    Vec2 corner;
    // View 320×480 with content top at 440 and left at 30: target (0,480), corner (30,440), back
    // (−30,40), length 50, so speed 250 and direction (−0.6,0.8).
    if (_topBounceNeeded && _leftBounceNeeded) {
        target = Vec2(0.0f, height);
        corner = Vec2(innerLeft, innerTop);
    } else if (_topBounceNeeded && _rightBounceNeeded) {
        target = Vec2(width, height);
        corner = Vec2(innerRight, innerTop);
    } else if (_bottomBounceNeeded && _leftBounceNeeded) {
        target = Vec2(0.0f, 0.0f);
        corner = Vec2(innerLeft, innerBottom);
    } else if (_bottomBounceNeeded && _rightBounceNeeded) {
        target = Vec2(width, 0.0f);
        corner = Vec2(innerRight, innerBottom);
    } else if (_topBounceNeeded) {
        // For a single side the other coordinate is 0 in both points, so only that axis moves.
        target = Vec2(0.0f, height);
        corner = Vec2(0.0f, innerTop);
    } else if (_bottomBounceNeeded) {
        target = Vec2(0.0f, 0.0f);
        corner = Vec2(0.0f, innerBottom);
    } else if (_leftBounceNeeded) {
        target = Vec2(0.0f, 0.0f);
        corner = Vec2(innerLeft, 0.0f);
    } else {
        target = Vec2(width, 0.0f);
        corner = Vec2(innerRight, 0.0f);
    }
    const Vec2 back = target - corner;
    _bounceDir = back.getNormalized();
    _bounceStartSpeed = back.length() / kBounceDuration;
    _bouncing = true;
    return true;
}

// Like scrollChildren but against the hard boundaries: the step is trimmed so the edge lands on
// its boundary, a BOUNCE event goes out, and true is returned so the bounce stops.
bool ScrollView::bounceScrollChildren(float dx, float dy) {
    bool reached = false;
    if (dx > 0.0f && _innerContainer->getRightBoundary() + dx >= _rightBoundary) {
        dx = _rightBoundary - _innerContainer->getRightBoundary();
        sendScrollEvent(EventType::BOUNCE_RIGHT);
        reached = true;
    } else if (dx < 0.0f && _innerContainer->getLeftBoundary() + dx <= _leftBoundary) {
        dx = _leftBoundary - _innerContainer->getLeftBoundary();
        sendScrollEvent(EventType::BOUNCE_LEFT);
        reached = true;
    }
    if (dy > 0.0f && _innerContainer->getTopBoundary() + dy >= _topBoundary) {
        dy = _topBoundary - _innerContainer->getTopBoundary();
        sendScrollEvent(EventType::BOUNCE_TOP);
        reached = true;
    } else if (dy < 0.0f && _innerContainer->getBottomBoundary() + dy <= _bottomBoundary) {
        dy = _bottomBoundary - _innerContainer->getBottomBoundary();
        sendScrollEvent(EventType::BOUNCE_BOTTOM);
        reached = true;
    }
    if (dx != 0.0f || dy != 0.0f) {
        moveChildren(dx, dy);
    }
    return reached;
}

void ScrollView::bounceChildren(float dt) {
    // No speed means no gap to close.
    if (_bounceStartSpeed <= 0.0f) {
        stopBounce();
        return;
    }
    // Constant speed, no deceleration.
    const Vec2 offset = _bounceDir * (dt * _bounceStartSpeed);
    if (bounceScrollChildren(offset.x, offset.y)) {
        stopBounce();
    }
}

// ---- Touches ----

void ScrollView::handlePressLogic(Touch*) {
    // A touch catches moving content: auto-scroll and bounce stop, and press timing restarts for
    // the inertia check.
    stopAutoScroll();
    stopBounce();
    _slidTime = 0.0f;
    _bePressed = true;
}

void ScrollView::handleMoveLogic(Touch* touch) {
    // Both points go into the view's space, the space the inner container is positioned in.
    const Vec2 now = convertToNodeSpace(touch->getLocation());
    const Vec2 before = convertToNodeSpace(touch->getPreviousLocation());
    const Vec2 delta = now - before;
    switch (_direction) {
    case Direction::VERTICAL:
        scrollChildren(0.0f, delta.y);
        break;
    case Direction::HORIZONTAL:
        scrollChildren(delta.x, 0.0f);
        break;
    case Direction::BOTH:
        scrollChildren(delta.x, delta.y);
        break;
    case Direction::NONE:
        break;
    }
}

void ScrollView::handleReleaseLogic(Touch*) {
    // Runs while _bePressed is still set; clearing it afterwards stops update from timing the
    // press.
    endRecordSlidAction();
    _bePressed = false;
}

void ScrollView::endRecordSlidAction() {
    // A needed bounce wins over inertia.
    if (checkNeedBounce()) {
        return;
    }
    if (!_inertiaScrollEnabled || _slidTime <= kMinSlidTimeForInertia) {
        return;
    }
    const Vec2 began = convertToNodeSpace(_touchBeganPosition);
    const Vec2 ended = convertToNodeSpace(_touchEndPosition);
    float distance = 0.0f;
    Vec2 direction;
    switch (_direction) {
    case Direction::VERTICAL:
        distance = ended.y - began.y;
        direction = distance < 0.0f ? scrollDirDown : scrollDirUp;
        break;
    case Direction::HORIZONTAL:
        distance = ended.x - began.x;
        direction = distance < 0.0f ? scrollDirLeft : scrollDirRight;
        break;
    case Direction::BOTH: {
        const Vec2 moved = ended - began;
        distance = moved.length();
        direction = moved.getNormalized(); // a drag back to its start keeps the zero vector
        break;
    }
    case Direction::NONE:
        break;
    }
    // 150 points over 0.3 s gives 500 points per second; with deceleration 1000 it stops after 0.5
    // s, having covered 125 points. A view with no direction gets speed 0 and stops on its first
    // update.
    const float speed = std::min(std::fabs(distance) / _slidTime, kMaxAutoScrollSpeed);
    startAutoScroll(direction, speed, true, kAutoScrollDeceleration);
    _slidTime = 0.0f;
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    const bool claimed = Layout::onTouchBegan(touch, event);
    // Press logic runs only when the touch is not being routed from a child, which
    // interceptTouchEvent handles itself, and _hit is set.
    if (!_isInterceptTouch && _hit) {
        handlePressLogic(touch);
    }
    return claimed;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch) {
        handleMoveLogic(touch);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch) {
        handleReleaseLogic(touch);
    }
    // Cleared at the end of every touch so the next one starts unmarked.
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    if (!_isInterceptTouch) {
        handleReleaseLogic(touch);
    }
    _isInterceptTouch = false;
}

// Child widgets route their touches here. BEGAN marks the touch as intercepted so the view's own
// handlers skip it; MOVED scrolls only after the finger has gone beyond _childFocusCancelOffset
// from where the child's touch began, and then unhighlights the child. The mark is cleared here
// only when the sender swallows touches; otherwise onTouchEnded or onTouchCancelled clear it.
void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    if (!sender || !touch) {
        return;
    }
    const Vec2 location = touch->getLocation();
    switch (type) {
    case TouchEventType::BEGAN:
        _isInterceptTouch = true;
        _touchBeganPosition = location;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED: {
        const float offset = (sender->getTouchBeganPosition() - location).length();
        _touchMovePosition = location;
        if (offset > _childFocusCancelOffset) {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
        _touchEndPosition = location;
        handleReleaseLogic(touch);
        if (sender->isSwallowTouches()) {
            _isInterceptTouch = false;
        }
        break;
    }
}

// ---- Per frame ----

void ScrollView::update(float dt) {
    if (_autoScroll) {
        // Auto-scroll runs first, so a bounce it starts also takes its first step in this frame.
        autoScrollChildren(dt);
    }
    if (_bouncing) {
        bounceChildren(dt);
    }
    if (_bePressed) {
        // Only pressed time counts toward the inertia speed.
        _slidTime += dt;
    }
}

// ---- Events ----

void ScrollView::sendScrollEvent(EventType type) {
    RefPtr<ScrollView> hold(this); // a listener may remove the view
    // The legacy target and selector, the typed callback and the generic int callback are each
    // called when set, in that order.
    if (_legacyScrollTarget && _legacyScrollSelector) {
        (_legacyScrollTarget->*_legacyScrollSelector)(this, static_cast<int>(type));
    }
    if (_scrollEventCallback) {
        _scrollEventCallback(this, type);
    }
    if (_genericEventCallback) {
        _genericEventCallback(this, static_cast<int>(type));
    }
}

// ---- Focus ----

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    const Type type = getLayoutType();
    // Only linear layouts delegate focus moves to the inner container.
    if (_innerContainer && (type == Type::VERTICAL || type == Type::HORIZONTAL)) {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// ---- Copy ----

void ScrollView::copySpecialProperties(Widget* widget) {
    // Copies only from another ScrollView. The inner size goes through setInnerContainerSize, so
    // it is raised to this view's size, and the listeners are shared, so the clone reports to the
    // same targets.
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (!model) {
        return;
    }
    Layout::copySpecialProperties(model);
    setInnerContainerSize(model->getInnerContainerSize());
    setDirection(model->_direction);
    _bounceEnabled = model->_bounceEnabled;
    _inertiaScrollEnabled = model->_inertiaScrollEnabled;
    _legacyScrollTarget = model->_legacyScrollTarget;
    _legacyScrollSelector = model->_legacyScrollSelector;
    _scrollEventCallback = model->_scrollEventCallback;
    _genericEventCallback = model->_genericEventCallback;
}

} // namespace gale::ui

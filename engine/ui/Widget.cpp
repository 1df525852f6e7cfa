/*
 * Gives every UI widget its shared behaviour: touch handling, bright and highlight states, sizes
 * and positions that can be absolute or a fraction of the parent, focus, and cloning.
 * setTouchEnabled registers a one-by-one listener that calls onTouchBegan, onTouchMoved,
 * onTouchEnded and onTouchCancelled. These check reachability and hits, update the highlight and
 * offer the touch to the parent's interceptTouchEvent (a ScrollView scrolls this way), then report
 * through sendTouchEvent. The focused widget and the focus navigator are file-level globals shared
 * by all widgets. Cloning runs createCloneInstance, then copyProperties (ending in the virtual
 * copySpecialProperties), then copyClonedWidgetChildren.
 */
#include "ui/Widget.h"

#include "core/Log.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Touch.h"
#include "scene/internal/Autoreleased.h"
#include "ui/LayoutComponent.h"

#include <new>

namespace gale::ui {

namespace {
// Set only in onFocusChange and read by getCurrentFocusedWidget and by dispatchFocusEvent as a
// fallback.
WeakRef<Widget> g_focusedWidget;                  // reads null once the widget has died
// Deleted when setFocusNavigator replaces it, or when the focused widget is destroyed.
WidgetFocusNavigator* g_focusNavigator = nullptr; // owned

/// Per axis: value / extent, or 0 where the extent is not positive.
Vec2 fractionOf(float x, float y, const Size& extent) {
    // Example: fractionOf(50, 30, Size(200, 0)) gives (0.25, 0), so a zero or negative extent
    // never divides.
    return {extent.width > 0.0f ? x / extent.width : 0.0f, extent.height > 0.0f ? y / extent.height : 0.0f};
}
} // namespace

// ---- Focus navigator ----

WidgetFocusNavigator::~WidgetFocusNavigator() {
    // The keyboard listener is removed only while the dispatcher can still be reached through
    // _dispatcher.
    if (_keyboardListener) {
        if (EventDispatcher* dispatcher = _dispatcher.get()) {
            dispatcher->removeEventListener(_keyboardListener.get());
        }
    }
}

// Only records the pair so the destructor can unregister the listener; nothing is registered here.
void WidgetFocusNavigator::setKeyboardListener(EventListenerKeyboard* listener, EventDispatcher* dispatcher) {
    _keyboardListener = listener;
    _dispatcher = dispatcher;
}

void WidgetFocusNavigator::setFirstFocusedWidget(Widget* widget) { _firstFocusedWidget = widget; }

// ---- Construction ----

Widget* Widget::create() {
    // new (std::nothrow) gives null instead of throwing, and init is run through the helper, which
    // decides from its result what is returned.
    return detail::autoreleasedIf(new (std::nothrow) Widget(), [](Widget* w) { return w->init(); });
}

Widget::Widget() = default;

Widget::~Widget() {
    // Removes the touch listener, whose callbacks capture this widget raw, before the widget goes
    // away.
    setTouchEnabled(false);
    // By address: this widget already reads as dead here. The navigator ends with the focused widget.
    if (g_focusedWidget.refersTo(this)) {
        delete g_focusNavigator;
        g_focusNavigator = nullptr;
        g_focusedWidget = nullptr;
    }
}

bool Widget::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    // The renderers are made first, so they exist when setBright's state handlers run.
    initRenderer();
    setBright(true);
    // The default callback forwards to onFocusChange, which keeps the _focused flags and the
    // globals current; a replacement callback skips that bookkeeping unless it calls onFocusChange
    // itself.
    focusChangedCallback = [this](Widget* losing, Widget* gaining) { onFocusChange(losing, gaining); };
    nextFocusCallback = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setIgnoreCustomSize(true);
    return true;
}

std::string Widget::getDescription() const {
    return "Widget";
}

Widget* Widget::getCurrentFocusedWidget() {
    return g_focusedWidget.get();
}
WidgetFocusNavigator* Widget::getFocusNavigator() {
    return g_focusNavigator;
}

// Passing the navigator already held does nothing, so it is not deleted while in use; otherwise
// the old one is deleted and the new one is owned.
void Widget::setFocusNavigator(WidgetFocusNavigator* navigator) {
    if (navigator != g_focusNavigator) {
        delete g_focusNavigator;
        g_focusNavigator = navigator;
    }
}

// ---- States ----

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        // Resetting to NONE defeats setBrightStyle's same-style early return, so the normal
        // handler always runs again.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) {
        return;
    }
    _brightStyle = style;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        onPressStateChangedToNormal();
        break;
    case BrightStyle::HIGHLIGHT:
        onPressStateChangedToPressed();
        break;
    // NONE calls no handler; the disabled look comes from setBright or setHighlighted, not from a
    // style.
    default:
        break;
    }
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted == _highlighted) {
        return;
    }
    _highlighted = highlighted;
    // A widget that is not bright shows the disabled look whatever the highlight.
    if (_bright) {
        setBrightStyle(_highlighted ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    if (_touchEnabled) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        // On failure the flag is put back to false, so a later call can try again.
        if (!listener) {
            log("Widget: no touch listener could be made");
            _touchEnabled = false;
            return;
        }
        _touchListener = listener;
        // A touch this widget claims in onTouchBegan is not handed on to other one-by-one
        // listeners.
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        addEventListenerForNode(listener);
    } else {
        if (_touchListener) {
            removeEventListenerForNode(_touchListener.get());
        }
        _touchListener = nullptr;
    }
}

bool Widget::isSwallowTouches() const {
    return _touchListener && _touchListener->isSwallowTouches();
}

// ---- Size and position ----

Size Widget::getParentContentSize() const {
    // The widget parent's size, else any node parent's, else a zero size.
    if (Widget* parent = getWidgetParent()) {
        return parent->getContentSize();
    }
    return _parent ? _parent->getContentSize() : Size();
}

void Widget::setContentSize(const Size& size) {
    // The base size is set first and _customSize recorded; when custom size is ignored and sizes
    // are not unified, the size is then replaced by the renderer's.
    ProtectedNode::setContentSize(size);
    _customSize = size;
    if (_unifySize) {
        // the content size stays the custom size
    } else if (_ignoreCustomSize) {
        ProtectedNode::setContentSize(getVirtualRendererSize());
    }
    // Example: custom size 100x50 in a 400x200 parent gives a percent of (0.25, 0.25). This is
    // updated only while running and not under a layout component.
    if (!_usingLayoutComponent && _running) {
        _sizePercent = fractionOf(_customSize.width, _customSize.height, getParentContentSize());
    }
    // Lets child widgets re-derive their size and position from the new size.
    onSizeChanged();
}

void Widget::setSizePercent(const Vec2& percent) {
    // With a layout component the percent goes to the component, and _sizePercent is left
    // untouched.
    if (_usingLayoutComponent) {
        if (LayoutComponent* component = getOrCreateLayoutComponent()) {
            component->setUsingPercentContentSize(true);
            component->setPercentContentSize(percent);
            component->refreshLayout();
        }
        return;
    }
    _sizePercent = percent;
    Size size = _customSize;
    // Off stage the custom size stays as it is.
    if (_running) {
        const Size parentSize = getParentContentSize();
        size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    setContentSize(_ignoreCustomSize ? getVirtualRendererSize() : size);
    // setContentSize overwrote _customSize with what it was given, possibly the renderer size, so
    // the computed size is restored. Example: a 400x200 parent and (0.5, 0.5) keep 200x100 even
    // when a 64x64 renderer is shown.
    _customSize = size;
}

void Widget::setIgnoreCustomSize(bool ignore) {
    // With unified sizes the custom size is reapplied and the flag is left unchanged.
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreCustomSize == ignore) {
        return;
    }
    _ignoreCustomSize = ignore;
    setContentSize(_ignoreCustomSize ? getVirtualRendererSize() : _customSize);
}

void Widget::updateSizeAndPosition() {
    updateSizeAndPosition(getParentContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    // Size is settled first, then position, each according to its own type.
    switch (_sizeType) {
    case SizeType::ABSOLUTE:
        setContentSize(_ignoreCustomSize ? getVirtualRendererSize() : _customSize);
        // The percent follows the absolute size, so a later switch to PERCENT keeps the same
        // proportion.
        _sizePercent = fractionOf(_customSize.width, _customSize.height, parentSize);
        break;
    case SizeType::PERCENT: {
        // Example: a 300x100 parent and percent (0.5, 0.2) give 150x20.
        const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
        setContentSize(_ignoreCustomSize ? getVirtualRendererSize() : size);
        _customSize = size;
        break;
    }
    }
    Vec2 position = getPosition();
    switch (_positionType) {
    case PositionType::ABSOLUTE:
        // A parent without positive width and height gives a zero position percent.
        if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
            _positionPercent = Vec2::ZERO;
        } else {
            _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
        }
        break;
    case PositionType::PERCENT:
        position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
        break;
    }
    // setPosition may recompute the percent again from the widget parent while running.
    setPosition(position);
}

void Widget::setPosition(const Vec2& position) {
    if (!_usingLayoutComponent && _running) {
        if (Widget* parent = getWidgetParent()) {
            const Size parentSize = parent->getContentSize();
            if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            }
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::onSizeChanged() {
    // A layout component places the children itself.
    if (_usingLayoutComponent) {
        return;
    }
    for (Node* child : _children) {
        // Children that are not widgets are not resized.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            widget->updateSizeAndPosition();
        }
    }
}

LayoutComponent* Widget::getOrCreateLayoutComponent() {
    // An existing component found under kLayoutComponentName is reused; otherwise a new one is
    // added, and null comes back if that fails.
    if (auto* existing = dynamic_cast<LayoutComponent*>(getComponent(kLayoutComponentName))) {
        return existing;
    }
    LayoutComponent* component = LayoutComponent::create();
    if (!component || !addComponent(component)) {
        log("Widget: no layout component could be added");
        return nullptr;
    }
    return component;
}

float Widget::getLeftBoundary() const {
    // Example: x 100, anchor x 0.5 and width 40 give a left of 80 and a right of 120.
    return getPosition().x - getAnchorPoint().x * _contentSize.width;
}
float Widget::getBottomBoundary() const {
    return getPosition().y - getAnchorPoint().y * _contentSize.height;
}
float Widget::getRightBoundary() const {
    return getLeftBoundary() + _contentSize.width;
}
float Widget::getTopBoundary() const {
    return getBottomBoundary() + _contentSize.height;
}

// ---- Touches ----

bool Widget::hitTest(const Vec2& point) {
    // The test is done in node space, with inclusive edges, so the node's transform is taken into
    // account.
    const Vec2 local = convertToNodeSpace(point);
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= _contentSize.width && local.y <= _contentSize.height;
}

// isClippingParentContainsPoint looks for clipping layouts: it is in LayoutClipping.cpp.

bool Widget::onTouchBegan(Touch* touch, Event*) {
    // _hit is reset first so a declined touch never leaves an old hit behind.
    _hit = false;
    bool reachable = isVisible() && _enabled;
    // Every ancestor widget must be enabled.
    for (Widget* ancestor = getAncestorWidget(this); reachable && ancestor; ancestor = getAncestorWidget(ancestor)) {
        reachable = ancestor->isEnabled();
    }
    // Every node ancestor must be visible too.
    for (Node* node = _parent; reachable && node; node = node->getParent()) {
        reachable = node->isVisible();
    }
    if (reachable) {
        _touchBeganPosition = touch->getLocation();
        // The point must also lie inside any clipping parent, so content scrolled out of sight
        // takes no press.
        if (hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition)) {
            _hit = true;
        }
    }
    if (!_hit) {
        // Declining here means this listener gets no move, end or cancel for the touch.
        return false;
    }
    setHighlighted(true);
    if (_propagateTouchEvents) {
        if (Widget* parent = getWidgetParent()) {
            // The parent sees the press before pushDownEvent; for example, a ScrollView stops its
            // motion here.
            parent->interceptTouchEvent(TouchEventType::BEGAN, this, touch);
        }
    }
    pushDownEvent();
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    _touchMovePosition = touch->getLocation();
    // The highlight follows whether the finger is over the widget, so leaving and coming back
    // toggles it.
    setHighlighted(hitTest(_touchMovePosition));
    if (_propagateTouchEvents) {
        if (Widget* parent = getWidgetParent()) {
            parent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
        }
    }
    moveEvent();
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    _touchEndPosition = touch->getLocation();
    // The parent may remove this widget while intercepting.
    RefPtr<Widget> hold(this);
    if (_propagateTouchEvents) {
        if (Widget* parent = getWidgetParent()) {
            parent->interceptTouchEvent(TouchEventType::ENDED, this, touch);
        }
    }
    // Taken after the parent's intercept has run; a release off the widget counts as a cancel, not
    // a click.
    const bool highlighted = _highlighted;
    setHighlighted(false);
    if (highlighted) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch*, Event*) {
    // A cancel is not offered to the parent.
    setHighlighted(false);
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) {
    // Relays to the nearest widget ancestor, so a scroll view further up sees touches from deep
    // inside; ScrollView overrides this and does not pass it on.
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(type, sender, touch);
    }
}

void Widget::sendTouchEvent(TouchEventType type) {
    RefPtr<Widget> hold(this); // a callback may remove the widget from the scene
    if (_touchEventCallback) {
        _touchEventCallback(this, type);
    }
    // The legacy listener receives the touch type as its int code.
    if (_legacyTouchTarget && _legacyTouchSelector) {
        (_legacyTouchTarget->*_legacyTouchSelector)(this, static_cast<int>(type));
    }
}

void Widget::pushDownEvent() {
    sendTouchEvent(TouchEventType::BEGAN);
}
void Widget::moveEvent() {
    sendTouchEvent(TouchEventType::MOVED);
}

void Widget::releaseUpEvent() {
    // Keeps the widget alive until the click callback has run after the ENDED report.
    RefPtr<Widget> hold(this);
    sendTouchEvent(TouchEventType::ENDED);
    if (_clickEventCallback) {
        _clickEventCallback(this);
    }
}

void Widget::cancelUpEvent() {
    sendTouchEvent(TouchEventType::CANCELED);
}

// ---- Layout parameters and tree helpers ----

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    // A null parameter is ignored.
    if (!parameter) {
        return;
    }
    // There is one parameter per layout type, and the one set last becomes the current kind.
    const int key = static_cast<int>(parameter->getLayoutType());
    if (_layoutParameters.at(key) != parameter) {
        _layoutParameters.insert(key, parameter);
    }
    _layoutParameterType = parameter->getLayoutType();
}

LayoutParameter* Widget::getLayoutParameter() const {
    return getLayoutParameter(_layoutParameterType);
}

LayoutParameter* Widget::getLayoutParameter(LayoutParameter::Type type) const {
    return _layoutParameters.at(static_cast<int>(type));
}

Widget* Widget::getWidgetParent() const {
    return dynamic_cast<Widget*>(_parent);
}

Widget* Widget::getAncestorWidget(Node* node) {
    // The search starts at the node's parent and skips plain nodes; a null node gives null.
    for (Node* parent = node ? node->getParent() : nullptr; parent; parent = parent->getParent()) {
        if (auto* widget = dynamic_cast<Widget*>(parent)) {
            return widget;
        }
    }
    return nullptr;
}

// ---- Focus ----

// findNextFocusedWidget hands the search to layouts: it is in LayoutFocus.cpp.

void Widget::dispatchFocusEvent(Widget* losing, Widget* gaining) {
    // When the named loser is not actually focused, the real focused widget is used instead.
    if (losing && !losing->isFocused()) {
        losing = g_focusedWidget.get();
    }
    // When nothing changes, no callback and no event is sent.
    if (losing == gaining) {
        return;
    }
    // The gaining widget's callback runs before the losing one's.
    if (gaining && gaining->focusChangedCallback) {
        gaining->focusChangedCallback(losing, gaining);
    }
    if (losing && losing->focusChangedCallback) {
        losing->focusChangedCallback(losing, gaining);
    }
    auto* event = new (std::nothrow) EventFocus(losing, gaining);
    EventDispatcher* dispatcher = getEventDispatcher();
    if (event && dispatcher) {
        dispatcher->dispatchEvent(event);
    }
    if (event) {
        // The event is released here whether or not it could be dispatched.
        event->release();
    }
}

void Widget::onFocusChange(Widget* losing, Widget* gaining) {
    if (losing) {
        losing->_focused = false;
    }
    if (gaining) {
        gaining->_focused = true;
        g_focusedWidget = gaining;
        // The navigator's starting point moves with focus.
        if (g_focusNavigator) {
            g_focusNavigator->setFirstFocusedWidget(gaining);
        }
    }
}

// ---- Lifecycle and drawing ----

void Widget::onEnter() {
    if (!_usingLayoutComponent) {
        // Size and position are recomputed from the parent now that the widget is on stage, before
        // the base onEnter runs.
        updateSizeAndPosition();
    }
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    // Stops the per-frame update on leaving the stage, so, for example, a ScrollView's motion
    // halts.
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // An invisible widget skips both renderer adaptation and drawing of its whole subtree.
    if (!_visible) {
        return;
    }
    // The renderers are adapted on every visible frame before drawing.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// ---- Cloning ----

Widget* Widget::clone() {
    // createCloneInstance is virtual, so subclasses produce their own type.
    Widget* copy = createCloneInstance();
    if (!copy) {
        log("Widget: clone could not make a widget");
        return nullptr;
    }
    copy->copyProperties(this);
    copy->copyClonedWidgetChildren(this);
    return copy;
}

Widget* Widget::createCloneInstance() {
    return Widget::create();
}

void Widget::copySpecialProperties(Widget*) {}

void Widget::copyClonedWidgetChildren(Widget* model) {
    // Only widget children are cloned; plain nodes are not copied.
    for (Node* child : model->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* copy = widget->clone()) {
                addChild(copy);
            }
        }
    }
}

void Widget::copyProperties(Widget* model) {
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    // The copy gets its own touch listener rather than sharing the model's.
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    _actionTag = model->_actionTag;
    // The flag is set directly before setContentSize, so the copy's size follows the same rule.
    _ignoreCustomSize = model->_ignoreCustomSize;
    setContentSize(model->_contentSize);
    // Replaces the value setContentSize just stored with the model's custom size.
    _customSize = model->_customSize;
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    // The copy reports to the same callbacks and legacy target as the model.
    _touchEventCallback = model->_touchEventCallback;
    _legacyTouchTarget = model->_legacyTouchTarget;
    _legacyTouchSelector = model->_legacyTouchSelector;
    _clickEventCallback = model->_clickEventCallback;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;

    copySpecialProperties(model);

    // Every parameter, the model's current kind last so that it stays the current one here too.
    for (const auto& [key, parameter] : model->_layoutParameters) {
        if (key != static_cast<int>(model->_layoutParameterType)) {
            // Each parameter is cloned, so the copy never shares the model's objects.
            setLayoutParameter(parameter->clone());
        }
    }
    if (LayoutParameter* current = model->getLayoutParameter()) {
        setLayoutParameter(current->clone());
    }
}

} // namespace gale::ui

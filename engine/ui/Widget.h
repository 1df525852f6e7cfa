// Widget - the base of every widget: a node with protected children (for its own decoration) that
// takes single touches through its own listener, with hit and clipping checks and interception by
// the widget parents; press states with look hooks; a size and position absolute or in percent of
// the parent; layout parameters for the layout managers; flips as the sign of the scale; the one
// focused widget of the program; cloning. Main thread only. Ownership follows core/Ref.h. The
// clipping check and the focus search, which look for layouts, are defined in the layout's files.
#pragma once

#include "core/Geometry.h"
#include "core/Map.h"
#include "core/RefPtr.h"
#include "core/WeakRef.h"
#include "core/Vec2.h"
#include "scene/EventDispatcher.h"
#include "scene/ProtectedNode.h"
#include "ui/FlippedByScale.h"
#include "ui/LayoutParameter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gale {
class Event;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Touch;
} // namespace gale

namespace gale::ui {

class LayoutComponent;
class Widget;

/// The keyboard navigation's record: its keyboard listener and the first focused widget. Nothing in
/// the widget set makes one; the widgets keep its record and destroy it with the focused widget.
class WidgetFocusNavigator {
public:
    WidgetFocusNavigator() = default;
    /// Removes the keyboard listener from the dispatcher it was registered with, if that still lives.
    ~WidgetFocusNavigator();
    WidgetFocusNavigator(const WidgetFocusNavigator&) = delete;
    WidgetFocusNavigator& operator=(const WidgetFocusNavigator&) = delete;

    /// Retained; registered with `dispatcher` (observed, not retained) by whoever makes the navigator.
    void setKeyboardListener(EventListenerKeyboard* listener, EventDispatcher* dispatcher);
    EventListenerKeyboard* getKeyboardListener() const { return _keyboardListener.get(); }
    /// Not retained: reads null once the widget has died.
    void setFirstFocusedWidget(Widget* widget);
    Widget* getFirstFocusedWidget() const { return _firstFocusedWidget.get(); }

private:
    RefPtr<EventListenerKeyboard> _keyboardListener;
    WeakRef<EventDispatcher> _dispatcher;
    WeakRef<Widget> _firstFocusedWidget;
};

/// Flips are carried as the sign of the node's scale (FlippedByScale); the getters answer the
/// unflipped scale.
class Widget : public FlippedByScale<ProtectedNode>, public LayoutParameterProtocol {
public:
    enum class TouchEventType : std::int32_t { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class FocusDirection : std::int32_t { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    enum class BrightStyle : std::int32_t { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };
    enum class SizeType : std::int32_t { ABSOLUTE = 0, PERCENT = 1 };
    enum class PositionType : std::int32_t { ABSOLUTE = 0, PERCENT = 1 };
    enum class TextureResType : std::int32_t { LOCAL = 0, PLIST = 1 };

    using TouchEventCallback = std::function<void(Ref*, TouchEventType)>;
    using ClickEventCallback = std::function<void(Ref*)>;
    using GenericEventCallback = std::function<void(Ref*, int)>;
    /// The legacy listener: a member function of the target object taking (sender, event code).
    using SEL_TouchEvent = void (Ref::*)(Ref*, int);
    using FocusChangedCallback = std::function<void(Widget*, Widget*)>;
    using NextFocusCallback = std::function<Widget*(FocusDirection)>;

    /// The component name the layout component is filed under.
    static constexpr const char* kLayoutComponentName = "__ui_layout";

    /// Autoreleased; null when allocation or init fails.
    static Widget* create();
    /// The node's init, the renderer, the normal look, the focus callbacks, anchor (0.5, 0.5), and the
    /// content size following the renderer. True.
    bool init() override;
    /// "Widget".
    std::string getDescription() const override;

    // States.
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    bool isEnabled() const { return _enabled; }
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlighted; }
    /// On: a swallowing one-by-one listener at scene-graph priority; off: the listener goes.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    /// The listener's swallow flag; false without a listener.
    bool isSwallowTouches() const;
    bool isFocused() const { return _focused; }
    bool isFocusEnabled() const { return _focusEnabled; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }
    /// The widget that has keyboard focus in the program, or null.
    static Widget* getCurrentFocusedWidget();
    /// The navigator the focus record goes to, or null. Owned by the widget set once installed.
    static WidgetFocusNavigator* getFocusNavigator();
    static void setFocusNavigator(WidgetFocusNavigator* navigator);

    // Callbacks: a listener object with a member function, a typed callback, a generic one.
    void addTouchEventListener(const TouchEventCallback& callback) { _touchEventCallback = callback; }
    void addTouchEventListener(Ref* target, SEL_TouchEvent selector) {
        _legacyTouchTarget = target; // not retained: the target outlives its widgets
        _legacyTouchSelector = selector;
    }
    void addClickEventListener(const ClickEventCallback& callback) { _clickEventCallback = callback; }
    virtual void addGenericEventListener(const GenericEventCallback& callback) { _genericEventCallback = callback; }

    // Size and position.
    /// The node's content size; the custom size; the renderer's size when ignoring the custom size;
    /// the size percent of the parent while running; then `onSizeChanged`.
    void setContentSize(const Size& size) override;
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }
    const Size& getCustomSize() const { return _customSize; }
    SizeType getSizeType() const { return _sizeType; }
    virtual Size getLayoutSize() const { return _contentSize; }
    void setPosition(const Vec2& position) override;
    using Node::setPosition;
    const Vec2& getPositionPercent() const { return _positionPercent; }
    PositionType getPositionType() const { return _positionType; }
    virtual void setIgnoreCustomSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreCustomSize; }
    /// Recomputes size and position from `parentSize` by the size and position types.
    void updateSizeAndPosition(const Size& parentSize);
    void updateSizeAndPosition();

    // Boundaries in the parent's space, scale and rotation ignored.
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    /// Whether the world point falls in the content rectangle, edges included.
    virtual bool hitTest(const Vec2& point);
    /// Whether every clipping layout above this widget (through widget parents) contains the point.
    /// Defined with the layout's clipping (LayoutClipping.cpp).
    bool isClippingParentContainsPoint(const Vec2& point);
    bool isAffectByClipping() const { return _affectByClipping; }

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    /// A parent's chance to react to a descendant's touch; here it passes the call up.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    // Layout parameters: one per kind; the kind last set is the current one.
    /// Null is ignored.
    void setLayoutParameter(LayoutParameter* parameter);
    /// The parameter of the current kind (borrowed), or null.
    LayoutParameter* getLayoutParameter() const override;
    LayoutParameter* getLayoutParameter(LayoutParameter::Type type) const;

    /// The parent when it is a widget, else null.
    Widget* getWidgetParent() const;
    /// The nearest widget above `node`, or null.
    static Widget* getAncestorWidget(Node* node);

    /// The node that draws the widget's look (the widget itself here) and its natural size.
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }

    // Focus.
    /// The next callback's choice when it names one; else, for a focused widget or a layout `current`,
    /// the enclosing layout's search (or `current`'s own); else `current`. Defined with the layouts'
    /// search (LayoutFocus.cpp).
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    /// Focus moves from `losing` (the focused widget when that one is not focused) to `gaining`: both
    /// focus-changed callbacks, then a focus event through the director's dispatcher.
    void dispatchFocusEvent(Widget* losing, Widget* gaining);
    void onFocusChange(Widget* losing, Widget* gaining);
    /// Called on both widgets when focus moves; `init` binds it to `onFocusChange`.
    FocusChangedCallback focusChangedCallback;
    /// Lets the owner choose the next focused widget; empty by default.
    NextFocusCallback nextFocusCallback;

    /// A new autoreleased tree of widgets like this one; null on failure.
    Widget* clone();

    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;

protected:
    Widget();
    /// Removes the touch listener; a focused widget takes the focus record and the navigator with it.
    ~Widget() override;

    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    /// Ended on the widget: touch callback (ended), legacy code 2, then the click callback.
    virtual void releaseUpEvent();
    /// Touch callback (cancelled), legacy code 3.
    virtual void cancelUpEvent();
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* model);
    virtual void copyClonedWidgetChildren(Widget* model);
    void copyProperties(Widget* model);

    /// The layout component, made and added under its name when missing; null when it cannot be made.
    LayoutComponent* getOrCreateLayoutComponent();
    /// The widget parent's content size, else the plain parent's, else zero.
    Size getParentContentSize() const;

    void pushDownEvent();
    void moveEvent();
    /// Calls the three channels with the sender held alive around them.
    void sendTouchEvent(TouchEventType type);

    bool _usingLayoutComponent = false;
    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlighted = false;
    bool _affectByClipping = false;
    bool _ignoreCustomSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hit = false;
    RefPtr<EventListenerTouchOneByOne> _touchListener;
    Vec2 _touchBeganPosition; // world (GL) points
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    Map<int, LayoutParameter*> _layoutParameters; // retained, keyed by LayoutParameter::Type
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    Ref* _legacyTouchTarget = nullptr; // not retained
    SEL_TouchEvent _legacyTouchSelector = nullptr;
    TouchEventCallback _touchEventCallback;
    ClickEventCallback _clickEventCallback;
    GenericEventCallback _genericEventCallback;
    std::string _callbackType;
    std::string _callbackName;
};

} // namespace gale::ui

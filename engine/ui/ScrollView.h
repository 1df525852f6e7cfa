// ScrollView - a clipping layout whose content lives in an inner container the user drags vertically,
// horizontally or both ways. Drags are clamped to the view's edges, or to a third of the view beyond
// them when bouncing is on; a release with speed glides on and slows down (auto scroll); a content
// pulled past an end springs back in 0.2 s. Touches that start on widgets inside are intercepted, so
// dragging across a button scrolls. Registered with the object factory as "ScrollView" by
// `registerWidgets`. Main thread only; the motion runs in the per-frame update.
#pragma once

#include "core/Vec2.h"
#include "ui/Layout.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gale::ui {

class ScrollView : public Layout {
public:
    enum class Direction : std::int32_t { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
    enum class EventType : std::int32_t {
        SCROLL_TO_TOP = 0,
        SCROLL_TO_BOTTOM = 1,
        SCROLL_TO_LEFT = 2,
        SCROLL_TO_RIGHT = 3,
        SCROLLING = 4,
        BOUNCE_TOP = 5,
        BOUNCE_BOTTOM = 6,
        BOUNCE_LEFT = 7,
        BOUNCE_RIGHT = 8,
    };
    using ScrollViewCallback = std::function<void(Ref*, EventType)>;
    /// The legacy listener: a member function of the target taking (sender, event code).
    using SEL_ScrollViewEvent = void (Ref::*)(Ref*, int);

    // The unit directions of an auto scroll.
    static const Vec2 scrollDirUp;    // (0, 1)
    static const Vec2 scrollDirDown;  // (0, -1)
    static const Vec2 scrollDirLeft;  // (-1, 0)
    static const Vec2 scrollDirRight; // (1, 0)

    /// Autoreleased; null on failure.
    static ScrollView* create();
    /// The layout's init; stencil clipping on; the inner container takes no touches. True.
    bool init() override;
    /// "ScrollView".
    std::string getDescription() const override;
    void onEnter() override;

    // Content.
    /// Each side is raised to at least the view's; the content stays where it showed.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    /// Borrowed; the view's protected child.
    Layout* getInnerContainer() const { return _innerContainer; }

    virtual void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }
    virtual void addEventListener(const ScrollViewCallback& callback) { _scrollEventCallback = callback; }

    /// Moves the content by (dx, dy) along the view's direction, clamped to the limits in force.
    /// False when a limit was met (the content then sits exactly on it).
    virtual bool scrollChildren(float dx, float dy);

    // The child operations act on the inner container.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    std::ptrdiff_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    /// The view's own children are not arranged; the inner container arranges its own when drawn.
    void doLayout() override;

    void update(float dt) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    /// Takes part in the touches of widgets inside: a press stops the motion, a move of more than
    /// `childFocusCancelOffset` points from where the child was pressed takes the press away from
    /// the child and scrolls. Not passed further up.
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;
    /// The inner container's search when it stacks its children, else the widget's.
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    // The motion's state, for the owner and for tests.
    bool isAutoScrolling() const { return _autoScroll; }
    float getAutoScrollStartSpeed() const { return _autoScrollStartSpeed; }
    const Vec2& getAutoScrollDirection() const { return _autoScrollDir; }
    bool isBouncing() const { return _bouncing; }
    /// Ends a running auto scroll where it is, as a press does (an owner scrolling by other means).
    void stopAutoScroll();

protected:
    ScrollView();
    ~ScrollView() override;

    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    virtual void endRecordSlidAction();
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    /// Starts a spring back when an end of the content shows a gap (bouncing on); true when it did.
    bool checkNeedBounce();
    void startAutoScroll(const Vec2& direction, float speed, bool attenuated, float acceleration);
    void stopBounce();
    void autoScrollChildren(float dt);
    void bounceChildren(float dt);
    /// Clamps the offset to `autoScrollDestination`; false when the destination is reached.
    bool checkCustomScrollDestination(float* dx, float* dy);
    /// Moves by the offset within the hard limits; true when a limit was reached.
    bool bounceScrollChildren(float dx, float dy);
    void moveChildren(float dx, float dy);
    void sendScrollEvent(EventType type);

    Layout* _innerContainer = nullptr; // a protected child; not retained here
    Direction _direction = Direction::VERTICAL;
    Vec2 _autoScrollDir;
    float _topBoundary = 0.0f; // hard limits of the inner container's edges, in the view's space
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _bounceTopBoundary = 0.0f; // the limits while bouncing is on
    float _bounceBottomBoundary = 0.0f;
    float _bounceLeftBoundary = 0.0f;
    float _bounceRightBoundary = 0.0f;
    bool _autoScroll = false;
    float _autoScrollAddUpTime = 0.0f;     // seconds since the auto scroll started
    float _autoScrollStartSpeed = 0.0f;    // points per second
    float _autoScrollAcceleration = -1000; // points per second squared
    bool _isAutoScrollSpeedAttenuated = false;
    bool _needCheckAutoScrollDestination = false;
    Vec2 _autoScrollDestination;
    bool _bePressed = false;
    float _slidTime = 0.0f; // seconds the finger has been down
    Vec2 _moveChildPoint;
    float _childFocusCancelOffset = 5.0f; // points
    bool _leftBounceNeeded = false;
    bool _topBounceNeeded = false;
    bool _rightBounceNeeded = false;
    bool _bottomBounceNeeded = false;
    bool _bounceEnabled = false;
    bool _bouncing = false;
    Vec2 _bounceDir;
    float _bounceStartSpeed = 0.0f; // points per second
    bool _inertiaScrollEnabled = true;
    Ref* _legacyScrollTarget = nullptr; // not retained: the target outlives the view
    SEL_ScrollViewEvent _legacyScrollSelector = nullptr;
    ScrollViewCallback _scrollEventCallback;
};

} // namespace gale::ui

// Node - the element of the scene graph: a placement in the parent's space (turned lazily into a
// node-to-parent matrix), an ordered list of retained children, a parent link, and the lifecycle
// through which a subtree enters and leaves the running scene. Visiting walks the tree depth first,
// children with a negative local Z behind the node's own `draw`, the others in front.
// Ownership follows core/Ref.h: a parent retains its children; the parent link is borrowed.
#pragma once

#include "core/AffineTransform.h"
#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/Quaternion.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Scheduler.h"
#include "core/Types.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vector.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace gale {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class EventListener;
class Scene;
class Scheduler;
struct SceneContext;

namespace detail {
struct NodePendingWork;
}

class Node : public Ref {
public:
    /// The tag of a node that has none.
    static constexpr int INVALID_TAG = -1;

    /// Visit flags handed from parent to child.
    static constexpr std::uint32_t FLAGS_TRANSFORM_DIRTY = 1;
    static constexpr std::uint32_t FLAGS_CONTENT_SIZE_DIRTY = 2;
    static constexpr std::uint32_t FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY;

    /// Returns true. Subclasses initialise here; `create` functions call it after construction.
    virtual bool init();
    /// "<Node | Tag = %d" with the tag.
    virtual std::string getDescription() const;

    // Z order. Equal local Z orders are kept in order of arrival.
    /// Stores z and asks the parent to reorder this node; nothing when unchanged.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    /// Stores z only: no reordering.
    virtual void _setLocalZOrder(int z) { _localZOrder = z; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // Scale.
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    /// Sets all three scales.
    virtual void setScale(float scale);
    /// Scale X.
    virtual float getScale() const { return _scaleX; }
    /// Sets scale X and Y; scale Z is unchanged.
    virtual void setScale(float scaleX, float scaleY);

    // Position, in the parent's space (points).
    virtual void setPosition(const Vec2& position);
    /// A fraction of the parent's content size, applied at the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    /// Also stops using a normalized position. Inline: moving nodes call it every frame.
    virtual void setPosition(float x, float y) {
        if (_position.x == x && _position.y == y) {
            return;
        }
        _position = {x, y};
        markTransformDirty();
        _usingNormalizedPosition = false;
    }
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return {_position.x, _position.y, _positionZ}; }
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    // Skew (degrees), anchor point (normalised), content size (points).
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }

    /// An invisible node is skipped with its whole subtree when visiting.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Rotation (degrees, clockwise for positive in-plane angles).
    /// Rotates both axes in the plane.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    /// (rotation about X, about Y, in-plane).
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return {_rotationX, _rotationY, _rotationZ_X}; }
    /// Stores the quaternion and derives the three angles from it.
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    /// In-plane rotation as applied to the node's X axis alone (a rotational skew).
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    /// In-plane rotation as applied to the node's Y axis alone.
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    /// When set, the position places the node's lower-left corner rather than its anchor point.
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Children. The child is retained. A null child, a child that already has a parent, this node
    // itself or one of its ancestors is refused (logged) and nothing changes.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    /// Sets the child's tag; its name is kept.
    virtual void addChild(Node* child, int localZOrder, int tag);
    /// Sets the child's name; its tag is kept.
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    /// First child with the tag, or null.
    virtual Node* getChildByTag(int tag) const;
    /// First child with the name, or null.
    virtual Node* getChildByName(const std::string& name) const;
    /// Calls `callback` for every node the pattern reaches, until it returns true. Each level of the
    /// pattern ("a/b") is a regular expression (ECMAScript) matched against whole names; a leading
    /// "//" searches at every depth; a trailing "/.." goes through every child with an alphanumeric
    /// name. An invalid expression matches nothing (logged).
    virtual void enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual std::ptrdiff_t getChildrenCount() const { return _children.size(); }
    /// Stores the parent (not retained) and dirties the transform.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    // Removal. With cleanup the removed node's actions and timers go for good; without, a running
    // node is exited and they stay registered, paused.
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    /// Nothing when the node is not a child of this one.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    /// Moves the child behind its siblings of the same local Z; takes effect at the next sort.
    virtual void reorderChild(Node* child, int localZOrder);
    /// Sorts the children by (local Z, order of arrival) when an addition or reorder asked for it.
    virtual void sortAllChildren();

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual std::string getName() const { return _name; }
    virtual void setName(const std::string& name);
    /// Untyped data, not owned.
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    /// A retained object.
    virtual Ref* getUserObject() { return _userObject.get(); }
    virtual const Ref* getUserObject() const { return _userObject.get(); }
    virtual void setUserObject(Ref* userObject);

    // Lifecycle. Every override calls the base.
    virtual bool isRunning() const { return _running; }
    /// Enters the children first, resumes this node's timers and actions, then marks it running.
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    /// Stops this subtree's actions and timers for good; the nodes stay in the tree.
    virtual void cleanup();

    void setOnEnterCallback(std::function<void()> callback) { _onEnterCallback = std::move(callback); }
    void setOnExitCallback(std::function<void()> callback) { _onExitCallback = std::move(callback); }
    void setOnEnterTransitionDidFinishCallback(std::function<void()> callback) {
        _onEnterTransitionDidFinishCallback = std::move(callback);
    }
    void setOnExitTransitionDidStartCallback(std::function<void()> callback) {
        _onExitTransitionDidStartCallback = std::move(callback);
    }

    // Drawing and visiting. The renderer may be null: nothing is drawn then.
    /// Does nothing here; drawing nodes queue their render commands.
    virtual void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags);
    /// `draw` with the director's renderer and this node's model-view transform.
    virtual void draw();
    /// Visits this subtree: recomputes the model-view transform where something changed, then draws
    /// the children with negative local Z, this node, and the remaining children.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    /// `visit` with the director's renderer and the top of its model-view stack.
    virtual void visit();
    /// The running scene this node is in: null for a node without a parent (a scene included) or
    /// whose root is not a scene.
    virtual Scene* getScene() const;
    /// The content rectangle in the parent's space (axis-aligned).
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // The scene context rides with the tree: a node has none when made, takes its parent's when it
    // enters it (its whole subtree with it) and loses it when it leaves. A scene holds the one its
    // owner gave it (the director gives its own to the scenes it runs).
    SceneContext* getSceneContext() const { return _sceneContext; }
    /// Gives this node and its subtree `context` (borrowed): each takes the scheduler, action manager
    /// and dispatcher it does not have yet, with the actions, timers and listeners it was given
    /// before. A node keeps the services it has; only the context read changes.
    void setSceneContext(SceneContext* context);

    // Engine services, retained: those of the first context the node takes (or set explicitly);
    // null before it has any. Outside any tree, asking for an action, timer or listener takes the
    // director's when there is a director; with none, what was asked waits and is handed over.
    virtual Scheduler* getScheduler() { return _scheduler.get(); }
    virtual const Scheduler* getScheduler() const { return _scheduler.get(); }
    virtual ActionManager* getActionManager() { return _actionManager.get(); }
    virtual const ActionManager* getActionManager() const { return _actionManager.get(); }
    /// The dispatcher this node's listeners are filed in.
    /// Moves the node to another dispatcher: its listeners are removed from the old one (not its
    /// children's). A null dispatcher is refused.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher.get(); }
    /// Files `listener` for this node with scene-graph priority in its dispatcher; before the node
    /// has one, the listener waits (retained) and is filed when it does.
    void addEventListenerForNode(EventListener* listener);
    /// Takes `listener` out of this node's dispatcher, or out of the waiting ones.
    void removeEventListenerForNode(EventListener* listener);
    /// Timers, per-frame callback and actions run again.
    virtual void resume();
    /// Timers, per-frame callback and actions stop, keeping their time.
    virtual void pause();
    /// The per-frame callback scheduled for this node; does nothing here.
    virtual void update(float delta);
    /// Passes the call to the children (batched nodes refresh their quads here).
    virtual void updateTransform();

    // Transforms (column-major matrices applied to column vectors).
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    /// The matrix stays until a setter dirties the transform again.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;

    /// Cameras whose flag shares a bit with the mask see this node (1, the default camera's flag).
    std::uint16_t getCameraMask() const { return _cameraMask; }
    void setCameraMask(std::uint16_t mask) { _cameraMask = mask; }

    /// This node's transform to the camera, refreshed while visiting.
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }
    int getOrderOfArrival() const { return _orderOfArrival; }
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }

    // Actions, run by this node's action manager with the node as target.
    /// Starts `action` on this node, paused while the node is not running; returns the action. A
    /// null action is refused by the manager.
    virtual Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    /// This node's first action with the tag (borrowed), or null.
    Action* getActionByTag(int tag);
    /// The actions this node has in its action manager, finished ones not yet swept included.
    std::ptrdiff_t getNumberOfRunningActions() const;
    /// Moves to another manager: this node's actions in the old one are removed. Null is refused.
    virtual void setActionManager(ActionManager* actionManager);

    // Scheduling, through this node's scheduler with the node as target. Everything scheduled while
    // the node is not running starts paused.
    /// `update` every frame, priority 0.
    void scheduleUpdate();
    /// `update` every frame; lower priorities run first.
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    /// `selector` every `interval` seconds, `repeat` + 1 times, after `delay`.
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    /// `selector` every `interval` seconds, forever.
    void schedule(SEL_SCHEDULE selector, float interval);
    /// `selector` once, at the first frame at which `delay` has passed.
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    /// Moves to another scheduler: everything this node had in the old one is unscheduled. Null is
    /// refused.
    virtual void setScheduler(Scheduler* scheduler);

    // Components. The container is made on the first add and owned by the node.
    /// False when the component is null or its name is already taken here.
    virtual bool addComponent(Component* component);
    /// False when no component has the name.
    virtual bool removeComponent(const std::string& name);
    /// False when the component is not attached here.
    virtual bool removeComponent(Component* component);
    /// Also unschedules this node's per-frame update.
    virtual void removeAllComponents();
    /// Borrowed, or null.
    Component* getComponent(const std::string& name) const;

    // Program state (retained) the node draws with.
    /// Takes the shared state of `program`; nothing when the current state already uses it. A null
    /// program drops the state.
    virtual void setGLProgram(GLProgram* program);
    virtual void setGLProgramState(GLProgramState* state);
    GLProgramState* getGLProgramState() const { return _glProgramState.get(); }
    /// The state's program, or null without a state.
    GLProgram* getGLProgram() const;

    // Colour and opacity. The real values are what the node was given; the displayed ones what it
    // draws with: the real ones modulated by each ancestor, as far up as every ancestor cascades.
    virtual std::uint8_t getOpacity() const { return _realOpacity; }
    virtual std::uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(std::uint8_t opacity);
    /// Displayed = real x parent / 255 (truncated); passed on to the children when cascading.
    virtual void updateDisplayedOpacity(std::uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    /// Each channel: displayed = real x parent / 255 (truncated); passed on when cascading.
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    /// Disabling gives the children their real colours back; this node's displayed colour stays.
    virtual void setCascadeColorEnabled(bool enabled);
    /// Nothing here; nodes that premultiply their colours override it.
    virtual void setOpacityModifyRGB(bool) {}
    virtual bool isOpacityModifyRGB() const { return false; }

protected:
    /// The next value of the order-of-arrival counter shared by every node.
    static int nextOrderOfArrival();
    /// Whether `child` may be added here: not null, without a parent, and neither this node nor one
    /// of its ancestors. A refusal is logged.
    bool canAdoptChild(const Node* child) const;
    /// Enters a child just added (when this node runs) and pushes the cascaded colour and opacity
    /// into it.
    void enterAddedChild(Node* child);

    // The steps every child list of a node shares (the ordinary list here; ProtectedNode adds one).
    /// Runs a lifecycle step on each child of a retained snapshot of `children` that is still
    /// attached to this node when its turn comes, so a step may add or remove children safely.
    void forEachAttachedChild(const Vector<Node*>& children, void (Node::*step)());
    /// Marks the list for sorting and gives `child` the next order of arrival, so that it sorts
    /// behind its siblings of the same local Z; `storeZ` then stores the new local Z. Null: nothing.
    static void reorderInList(Node* child, int localZOrder, bool& listDirty, void (Node::*storeZ)(int));
    /// Sorts the list by (local Z, order of arrival) when it is marked, and clears the mark.
    static void sortChildList(Vector<Node*>& children, bool& listDirty);
    /// Exits `child` when this node is running, cleans it up when asked, clears its parent link and
    /// takes it out of `children` (releasing it). The child is held throughout, since the lifecycle
    /// calls may remove it themselves.
    void removeFromChildList(Vector<Node*>& children, Node* child, bool doCleanup);
    /// The same for every child of the list. The list is emptied first: children added by the exit
    /// calls stay, and none is released twice.
    void removeAllFromChildList(Vector<Node*>& children, bool doCleanup);

    /// Recomputes the displayed opacity from the parent (when it cascades) and pushes it down.
    virtual void updateCascadeOpacity();
    /// Displayed opacity = real; the children are given 255.
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    /// The children are given white.
    virtual void disableCascadeColor();
    /// Nothing here; drawing nodes rebuild their vertex colours from the displayed values.
    virtual void updateColor() {}

    /// Takes the director's scheduler and action manager, retained.
    Node();
    ~Node() override;

    /// Refreshes the normalized position and the model-view transform from the parent's; returns the
    /// flags for the children.
    std::uint32_t processParentFlags(const Mat4& parentTransform, std::uint32_t parentFlags);
    /// True unless a camera is being visited that this node is hidden from (the renderer of the
    /// node's context, else of the director's, says which); true without one.
    bool isVisitableByVisitingCamera() const;
    /// This node as a scene, for getScene: null but in a scene.
    virtual Scene* asScene() const { return nullptr; }
    /// The same for the pass the renderer is drawing (its visit state's camera); true without a renderer.
    bool isVisitableInPass(const Renderer* renderer) const;
    /// Pushes this node's model-view transform on the renderer's visit state for the rest of its visit
    /// (borrowed until popVisitTransform); nothing without a renderer.
    static void pushVisitTransform(Renderer* renderer, const Mat4& transform);
    static void popVisitTransform(Renderer* renderer);

private:
    // Out of line: most nodes have neither a normalized position nor children, and the visit of a
    // leaf stays small without them.
    [[gnu::noinline]] void applyNormalizedPosition(std::uint32_t parentFlags);
    [[gnu::noinline]] void visitWithChildren(Renderer* renderer, std::uint32_t flags, bool visibleByCamera);

protected:
    /// Sets the three flags every placement change sets: transform dirty, inverse dirty, transform updated.
    void markTransformDirty() { _transformUpdated = _transformDirty = _inverseDirty = true; }
    /// markTransformDirty for a change of scale, rotation, skew or anchor: the whole matrix is rebuilt,
    /// not only its translation.
    void markShapeDirty() {
        _shapeDirty = true;
        markTransformDirty();
    }
    void updateRotationQuat();
    void updateRotation3D();
    /// Rebuild _transform: the general composition, and the shorter one for a node without 3-D
    /// rotation, skew or additional transform.
    void buildTransform() const;
    void buildTransform2D() const;

    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    float _rotationZ_X = 0.0f; // in-plane rotation applied to the X axis (degrees)
    float _rotationZ_Y = 0.0f; // in-plane rotation applied to the Y axis (degrees)
    Quaternion _rotationQuat;

    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;

    Vec2 _position;
    float _positionZ = 0.0f;
    Vec2 _normalizedPosition;
    bool _usingNormalizedPosition = false;
    bool _normalizedPositionDirty = false;

    float _skewX = 0.0f; // degrees
    float _skewY = 0.0f;

    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;
    bool _contentSizeDirty = true;

    Mat4 _modelViewTransform;
    // Counts the refreshes of _modelViewTransform, so that drawing nodes can tell whether what they
    // built from it is still current.
    std::uint32_t _modelViewVersion = 0;
    // Counts the refreshes that may have changed the model-view's first three columns (all but the
    // translation); a child whose shape and parent's columns stand recomputes its translation only.
    std::uint32_t _modelViewColumnsVersion = 0;
    std::uint32_t _columnsFromParentVersion = 0; // the parent's columns version this node's came from
    std::uint32_t _columnsFromShapeVersion = 0;  // and this node's shape version
    bool _columnsFromParent = false;             // both versions above hold for the current parent
    mutable Mat4 _transform; // node-to-parent, rebuilt when _transformDirty
    mutable bool _transformDirty = true;
    // _transform has the 2-D affine form (no 3-D rotation, skew or additional transform), which
    // processParentFlags multiplies with fewer operations.
    mutable bool _transformIs2D = false;
    // Scale, rotation, skew or the anchor changed since _transform was last built whole. While it is
    // clear, a 2-D rebuild writes the translation only, from the parts below.
    mutable bool _shapeDirty = true;
    mutable std::uint32_t _shapeVersion = 0; // counts the whole builds of _transform
    mutable bool _anchorShifts = false;      // the anchor in points is not zero
    mutable Vec2 _scaledAnchor;             // the anchor in points, scaled
    mutable Vec2 _anchorThroughRotation;    // -_scaledAnchor through the rotation's 2 x 2 part
    mutable Mat4 _inverse; // parent-to-node, rebuilt when _inverseDirty
    mutable bool _inverseDirty = true;
    Mat4 _additionalTransform;
    bool _useAdditionalTransform = false;
    bool _transformUpdated = true; // a change the children must take at the next visit

    int _localZOrder = 0;
    float _globalZOrder = 0.0f;

    Vector<Node*> _children;
    Node* _parent = nullptr; // not retained

    int _tag = INVALID_TAG;
    std::string _name;
    std::size_t _hashOfName = 0;
    void* _userData = nullptr; // not owned
    RefPtr<Ref> _userObject;

    int _orderOfArrival = 0;

    RefPtr<Scheduler> _scheduler;
    RefPtr<ActionManager> _actionManager;
    RefPtr<EventDispatcher> _eventDispatcher;

    bool _running = false;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    bool _isTransitionFinished = false;
    std::uint16_t _cameraMask = 1;

    SceneContext* _sceneContext = nullptr; // borrowed from the tree; null outside one
    /// What was asked of the services before the node had them; null when nothing waits.
    std::unique_ptr<detail::NodePendingWork> _pending;

    /// Called on each node whose context changes (after it took the services of a new one), before
    /// its children's change.
    virtual void onSceneContextChanged() {}

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

    std::uint8_t _displayedOpacity = 255;
    std::uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;

    RefPtr<GLProgramState> _glProgramState;
    std::unique_ptr<ComponentContainer> _componentContainer; // null until the first addComponent

private:
    detail::NodePendingWork& pendingWork();
    /// Drops the waiting actions `which` picks.
    void dropPendingActions(const std::function<bool(Action*)>& which);
    void takeServices(const SceneContext& context);
    /// Outside any tree, takes the live director's services (when there is a director).
    void takeDirectorServicesOutsideTree();
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    /// Exit calls while running, optional cleanup, parent link cleared; the list entry stays.
    void unlinkChild(Node* child, bool doCleanup);
};

/// True when a sorts before b: lower local Z, or equal local Z and earlier arrival.
bool nodeComparisonLess(Node* a, Node* b);

} // namespace gale

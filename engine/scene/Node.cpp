/*
 * Implements the scene-graph node: adding, finding, reordering and removing children, and the
 * lifecycle calls that enter a subtree into the running scene and take it out again. Adding a
 * child checks that it can be adopted, retains it, stores its order, parent and scene context, and
 * then enters it if this node is running. Removal reverses these steps while the child is held, so
 * lifecycle callbacks may change the tree while it runs. Children are sorted lazily by local Z and
 * then by order of arrival, which comes from one counter shared by all nodes. Name searches go
 * level by level with regular expressions.
 */
#include "scene/Node.h"

#include "core/Log.h"
#include "core/MathBase.h"
#include "core/Scheduler.h"
#include "renderer/GLProgramState.h"
#include "scene/ActionManager.h"
#include "scene/Component.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneContext.h"
#include "scene/internal/NodePendingWork.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <regex>

namespace gale {

namespace {

// Starts at 1 and only increases, so each added or reordered child gets a later arrival than every
// earlier one.
int g_globalOrderOfArrival = 1;

// getChildByName compares this hash before comparing strings, so most non-matching children are
// rejected without a string comparison.
std::size_t hashName(const std::string& name) { return std::hash<std::string>{}(name); }

// Compiles one level of a search pattern; an invalid expression is logged and matches nothing.
bool compilePattern(const std::string& pattern, std::regex* out) {
    try {
        *out = std::regex(pattern, std::regex::ECMAScript);
        return true;
    } catch (const std::regex_error&) {
        log("Node: invalid name pattern \"%s\" matches nothing", pattern.c_str());
        return false;
    }
}

// Per-node search: the part before the first "/" selects children, the rest goes one level down.
bool searchChildren(const Node* node, const std::string& pattern, const std::function<bool(Node*)>& callback) {
    // For example, "a/b" splits into "a" for this level and "b" for the next one down; "a" alone
    // is matched and handed straight to the callback.
    std::size_t slash = pattern.find('/');
    std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(0, slash);
    std::regex expression;
    if (!compilePattern(namePattern, &expression)) {
        return false;
    }
    const std::string rest = slash == std::string::npos ? std::string() : pattern.substr(slash + 1);
    // A snapshot keeps the children alive should a callback remove them.
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        if (!std::regex_match(child->getName(), expression)) {
            continue;
        }
        // A true result from the callback, at any depth, stops the whole search.
        bool stop = slash == std::string::npos ? callback(child) : searchChildren(child, rest, callback);
        if (stop) {
            return true;
        }
    }
    return false;
}

// Searches from this node's children first, then repeats the full pattern below each child. So
// "a/b" matches at every depth where an "a" has a "b" child.
bool searchRecursively(const Node* node, const std::string& pattern, const std::function<bool(Node*)>& callback) {
    if (searchChildren(node, pattern, callback)) {
        return true;
    }
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        if (searchRecursively(child, pattern, callback)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The post-increment returns the current value: the first call gives 1 and the next gives 2.
int Node::nextOrderOfArrival() { return g_globalOrderOfArrival++; }

// Examples: z -1 sorts before z 0 whatever the arrivals. With equal z, arrival 3 sorts before
// arrival 5.
bool nodeComparisonLess(Node* a, Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

// A node is made with no services: it takes them with the context of the first tree it enters.
Node::Node() = default;

// Services are only touched when present, so a node that never had any is destroyed without them.
Node::~Node() {
    // Timers and the per-frame callback do not retain their target, so none may outlive it.
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    }
    // The qualified call runs this class's version; a derived override has already been destroyed
    // at this point.
    Node::removeAllComponents();
    _componentContainer.reset();
    // Children that outlive this node keep no link to freed memory.
    for (Node* child : _children) {
        child->_parent = nullptr;
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
    }
}

bool Node::init() { return true; }

std::string Node::getDescription() const { return "<Node | Tag = " + std::to_string(_tag); }

// ---- Z order ----

void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) {
        return;
    }
    _localZOrder = localZOrder;
    if (_parent) {
        _parent->reorderChild(this, localZOrder);
    }
    if (_eventDispatcher) {
        // Listener order in the dispatcher follows the scene graph, so a change of Z marks it for
        // re-sorting.
        _eventDispatcher->setDirtyForNode(this);
    }
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder == globalZOrder) {
        return;
    }
    _globalZOrder = globalZOrder;
    if (_eventDispatcher) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

// ---- Children ----

void Node::addChild(Node* child) {
    if (!child) {
        log("Node: addChild of a null child ignored");
        return;
    }
    // The child's own name is passed back in, so its name stays the same and its tag is not
    // touched.
    addChild(child, child->_localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) {
        log("Node: addChild of a null child ignored");
        return;
    }
    addChild(child, localZOrder, child->_name);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (!canAdoptChild(child)) {
        return;
    }

    // The first child reserves room for four, so a small child list does not grow one entry at a
    // time.
    if (_children.empty()) {
        _children.reserve(4);
    }
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    // Only stores the Z; the new arrival and the dirty flag already place the child at the next
    // sort.
    child->_setLocalZOrder(localZOrder);
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());
    // The context comes before entering so that the resume inside onEnter finds the scheduler and
    // action manager the context just gave.
    child->setSceneContext(_sceneContext);
    enterAddedChild(child);
}

bool Node::canAdoptChild(const Node* child) const {
    if (!child) {
        log("Node: addChild of a null child ignored");
        return false;
    }
    if (child->_parent) {
        log("Node: addChild of a child that already has a parent ignored");
        return false;
    }
    // The walk starts at this node. For example, with A the parent of B, B->addChild(A) visits B
    // and then A, and is refused.
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->_parent) {
        if (ancestor == child) {
            log("Node: addChild of a node to itself or its own descendant ignored");
            return false;
        }
    }
    return true;
}

void Node::enterAddedChild(Node* child) {
    if (_running) {
        child->onEnter();
        // The finish step is only run if this node has itself finished its transition; otherwise
        // the child gets it with this node later.
        if (_isTransitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
    // Re-running the cascade on this node pushes its displayed values into the new child.
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled) {
        updateCascadeOpacity();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child->_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    const std::size_t hash = hashName(name);
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) {
            return child;
        }
    }
    return nullptr;
}

void Node::enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const {
    if (!callback) {
        return;
    }
    std::string pattern = name;
    bool recursive = false;
    // A pattern of exactly "//" is shorter than 3, so it is not treated as recursive and stays a
    // literal pattern.
    if (pattern.size() > 2 && pattern.compare(0, 2, "//") == 0) {
        recursive = true;
        pattern.erase(0, 2);
    }
    // For example, "a/.." becomes "[[:alnum:]]+/a": the first level takes any child whose whole
    // name is alphanumeric, and the next level matches "a" under it.
    if (pattern.size() >= 4 && pattern.compare(pattern.size() - 3, 3, "/..") == 0) {
        pattern.erase(pattern.size() - 3);
        pattern = "[[:alnum:]]+/" + pattern;
    }
    if (recursive) {
        searchRecursively(this, pattern, callback);
    } else {
        searchChildren(this, pattern, callback);
    }
}

void Node::setParent(Node* parent) {
    _parent = parent;
    // Column versions stored against an earlier parent cannot be compared with the new parent's,
    // so the child recomputes its whole model-view.
    _columnsFromParent = false; // versions of another parent say nothing
    markTransformDirty();
}

// ---- Removal and ordering ----

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent) {
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    // The membership check is linear in the number of children.
    if (_children.empty() || !child || !_children.contains(child)) {
        return;
    }
    removeFromChildList(_children, child, cleanup);
}

void Node::unlinkChild(Node* child, bool doCleanup) {
    if (_running) {
        // The exit steps come before cleanup, in the same order a parent uses when leaving the
        // scene.
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) {
        child->cleanup();
    }
    // The exit calls may already have moved the child to another parent; its new link and context
    // are then left as they are.
    if (child->_parent == this) {
        child->setParent(nullptr);
        child->setSceneContext(nullptr); // it keeps its services; the context stays with the tree
    }
}

void Node::removeFromChildList(Vector<Node*>& children, Node* child, bool doCleanup) {
    // The hold keeps the child alive through its exit and cleanup calls and past the list's
    // release in eraseObject.
    const RefPtr<Node> held(child);
    unlinkChild(child, doCleanup);
    children.eraseObject(child);
}

void Node::removeAllFromChildList(Vector<Node*>& children, bool doCleanup) {
    Vector<Node*> taken;
    // Swapping empties the list before any exit call runs. Children added by those calls land in
    // the empty list and stay, and the old ones are released once, when the taken list goes out of
    // scope.
    taken.swap(children);
    for (Node* child : taken) {
        unlinkChild(child, doCleanup);
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) { removeAllFromChildList(_children, cleanup); }

void Node::reorderChild(Node* child, int localZOrder) {
    // The local Z is stored directly: setLocalZOrder would come back here.
    reorderInList(child, localZOrder, _reorderChildDirty, &Node::_setLocalZOrder);
}

void Node::sortAllChildren() { sortChildList(_children, _reorderChildDirty); }

void Node::reorderInList(Node* child, int localZOrder, bool& listDirty, void (Node::*storeZ)(int)) {
    if (!child) {
        return;
    }
    // For example, two z-0 siblings with arrivals 3 and 5: reordering the first gives it a new,
    // larger arrival, so it sorts after the other.
    listDirty = true;
    child->setOrderOfArrival(nextOrderOfArrival());
    (child->*storeZ)(localZOrder);
}

void Node::sortChildList(Vector<Node*>& children, bool& listDirty) {
    if (listDirty) {
        // A plain sort is enough because arrivals from the shared counter are unique, so no two
        // children compare equal.
        std::sort(children.begin(), children.end(), nodeComparisonLess);
        listDirty = false;
    }
}

void Node::setName(const std::string& name) {
    _name = name;
    // The hash is updated together with the name so that getChildByName's hash pre-check stays
    // correct.
    _hashOfName = hashName(name);
}

void Node::setUserObject(Ref* userObject) { _userObject = userObject; }

// ---- Lifecycle ----

void Node::forEachAttachedChild(const Vector<Node*>& children, void (Node::*step)()) {
    // A retained snapshot, as a step may add or remove children; a few are held on the stack, so that
    // entering or leaving a small subtree allocates nothing.
    constexpr std::ptrdiff_t kHeldOnStack = 8;
    // For example, 12 children are copied into a retained Vector. With 3 children, the first three
    // slots of the array hold them, and they are retained and released by hand.
    if (children.size() > kHeldOnStack) {
        const Vector<Node*> snapshot = children;
        for (Node* child : snapshot) {
            // A child that an earlier step took off this node, or moved to another parent, is
            // skipped.
            if (child->_parent == this) {
                (child->*step)();
            }
        }
        return;
    }
    std::array<Node*, kHeldOnStack> snapshot{};
    const auto count = static_cast<std::size_t>(children.size());
    std::copy(children.begin(), children.end(), snapshot.begin());
    for (std::size_t i = 0; i < count; ++i) {
        snapshot[i]->retain();
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (snapshot[i]->_parent == this) {
            (snapshot[i]->*step)();
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        snapshot[i]->release();
    }
}

void Node::onEnter() {
    if (_onEnterCallback) {
        _onEnterCallback();
    }
    // Set before the children enter, so each child's enterAddedChild check sees a transition that
    // has not finished yet.
    _isTransitionFinished = false;
    forEachAttachedChild(_children, &Node::onEnter);
    // Resuming after the children have entered means this node's timers and actions run only once
    // its whole subtree is entered.
    resume();
    _running = true;
}

void Node::onEnterTransitionDidFinish() {
    if (_onEnterTransitionDidFinishCallback) {
        _onEnterTransitionDidFinishCallback();
    }
    _isTransitionFinished = true;
    forEachAttachedChild(_children, &Node::onEnterTransitionDidFinish);
}

void Node::onExitTransitionDidStart() {
    if (_onExitTransitionDidStartCallback) {
        _onExitTransitionDidStartCallback();
    }
    forEachAttachedChild(_children, &Node::onExitTransitionDidStart);
}

void Node::onExit() {
    if (_onExitCallback) {
        _onExitCallback();
    }
    // This node is paused and marked not running before its children leave, which is the reverse
    // of onEnter.
    pause();
    _running = false;
    forEachAttachedChild(_children, &Node::onExit);
}

void Node::cleanup() {
    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
    }
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    }
    // Timers and per-frame priorities still waiting for a scheduler are discarded together with
    // the registered ones.
    if (_pending) {
        _pending->updatePriority.reset();
        _pending->timers.clear();
    }
    // Every waiting action is dropped, because the predicate accepts all of them.
    dropPendingActions([](Action*) { return true; });
    forEachAttachedChild(_children, &Node::cleanup);
}

void Node::resume() {
    if (_scheduler) {
        _scheduler->resumeTarget(this);
    }
    if (_actionManager) {
        _actionManager->resumeTarget(this);
    }
    if (_eventDispatcher) {
        _eventDispatcher->resumeEventListenersForTarget(this, false);
    }
}

void Node::pause() {
    if (_scheduler) {
        _scheduler->pauseTarget(this);
    }
    if (_actionManager) {
        _actionManager->pauseTarget(this);
    }
    if (_eventDispatcher) {
        _eventDispatcher->pauseEventListenersForTarget(this, false);
    }
}

void Node::updateTransform() {
    for (Node* child : _children) {
        child->updateTransform();
    }
}

// Only nodes with a parent are considered, so a scene that is itself the root gets null. The root
// is found by walking up the parent links.
Scene* Node::getScene() const {
    if (!_parent) {
        return nullptr;
    }
    const Node* root = _parent;
    while (root->_parent) {
        root = root->_parent;
    }
    return root->asScene();
}

} // namespace gale

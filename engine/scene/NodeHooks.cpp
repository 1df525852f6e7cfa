// Node services: actions and timers forwarded to the node's action manager and scheduler with the
// node as target, components, the program state, and the colour and opacity cascade; and what the
// action manager, the component table and the event dispatcher do with a node (internal/NodeAccess.h).
#include "scene/Node.h"

#include "core/Log.h"
#include "renderer/GLProgramState.h"
#include "scene/ActionManager.h"
#include "scene/Component.h"
#include "scene/EventDispatcher.h"
#include "scene/internal/DrawOrder.h"
#include "scene/internal/NodeAccess.h"
#include "scene/internal/NodePendingWork.h"
#include "scene/SceneContext.h"

#include <algorithm>
#include <new>

namespace gale {

namespace {

// real x parent / 255 in double precision, truncated.
std::uint8_t modulate(std::uint8_t real, std::uint8_t parent) {
    return static_cast<std::uint8_t>(static_cast<double>(real) * static_cast<double>(parent) / 255.0);
}

} // namespace

// ---- Actions ----
// Before the node has an action manager (outside any tree with no director) its actions start on it
// at once, as they would in one, and wait in the pending work until it takes one.

detail::NodePendingWork& Node::pendingWork() {
    if (!_pending) {
        _pending = std::make_unique<detail::NodePendingWork>();
    }
    return *_pending;
}

// Work asked of a node outside any tree goes to the director's services when there is a director
// (its owner: the node would run on them in any of its scenes), and waits for the node's first tree
// when there is none. Waiting actions do not keep the node alive: nothing outside the node could
// reach them, so a node dropped before it enters a tree takes them with it.
void Node::takeDirectorServicesOutsideTree() {
    if (!_sceneContext) {
        if (const SceneContext* director = SceneContext::ofDirector()) {
            takeServices(*director);
        }
    }
}

Action* Node::runAction(Action* action) {
    if (!_actionManager) {
        takeDirectorServicesOutsideTree();
    }
    if (_actionManager) {
        _actionManager->addAction(action, this, !_running);
    } else if (!action) {
        log("Node: runAction with a null action ignored");
    } else if (!pendingWork().actions.contains(action)) {
        _pending->actions.pushBack(action);
        action->startWithTarget(this);
    }
    return action;
}

void Node::dropPendingActions(const std::function<bool(Action*)>& which) {
    if (!_pending || _pending->actions.empty()) {
        return;
    }
    Vector<Action*>& actions = _pending->actions;
    for (std::ptrdiff_t i = 0; i < actions.size();) {
        if (which(actions.at(i))) {
            actions.erase(i);
        } else {
            ++i;
        }
    }
}

void Node::stopAllActions() {
    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
    } else {
        dropPendingActions([](Action*) { return true; });
    }
}

void Node::stopAction(Action* action) {
    if (_actionManager) {
        _actionManager->removeAction(action);
    } else {
        dropPendingActions([action](Action* a) { return a == action; });
    }
}

void Node::stopActionByTag(int tag) {
    if (_actionManager) {
        _actionManager->removeActionByTag(tag, this);
    } else {
        bool found = false;
        dropPendingActions([&found, tag](Action* a) { return !found && (found = a->getTag() == tag); });
    }
}

Action* Node::getActionByTag(int tag) {
    if (_actionManager) {
        return _actionManager->getActionByTag(tag, this);
    }
    if (_pending) {
        for (Action* action : _pending->actions) {
            if (action->getTag() == tag) {
                return action;
            }
        }
    }
    return nullptr;
}

std::ptrdiff_t Node::getNumberOfRunningActions() const {
    if (_actionManager) {
        return static_cast<std::ptrdiff_t>(_actionManager->getNumberOfRunningActionsInTarget(this));
    }
    return _pending ? _pending->actions.size() : 0;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) {
        return;
    }
    if (!actionManager) {
        log("Node: setActionManager with a null manager ignored");
        return;
    }
    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
        _actionManager = actionManager;
    } else {
        _actionManager = actionManager;
        dropPendingActions([](Action*) { return true; });
    }
}

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) {
        return;
    }
    if (!dispatcher) {
        log("Node: setEventDispatcher with a null dispatcher ignored");
        return;
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
    } else if (_pending) {
        _pending->listeners.clear();
    }
    _eventDispatcher = dispatcher;
}

void Node::addEventListenerForNode(EventListener* listener) {
    if (!listener) {
        log("Node: addEventListenerForNode with a null listener ignored");
        return;
    }
    if (!_eventDispatcher) {
        takeDirectorServicesOutsideTree();
    }
    if (_eventDispatcher) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    } else if (!pendingWork().listeners.contains(listener)) {
        _pending->listeners.pushBack(listener);
    }
}

void Node::removeEventListenerForNode(EventListener* listener) {
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListener(listener);
    } else if (_pending) {
        _pending->listeners.eraseObject(listener);
    }
}

// ---- Scheduling ----
// Before the node has a scheduler (outside any tree with no director), what it schedules waits in
// the pending work (paused, as the node is not running) until it takes one.

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    if (!_scheduler) {
        takeDirectorServicesOutsideTree();
    }
    if (_scheduler) {
        _scheduler->scheduleUpdate(this, priority, !_running);
    } else if (!pendingWork().updatePriority) {
        _pending->updatePriority = priority;
    }
}

void Node::unscheduleUpdate() {
    if (_scheduler) {
        _scheduler->unscheduleUpdate(this);
    } else if (_pending) {
        _pending->updatePriority.reset();
    }
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    if (!_scheduler) {
        takeDirectorServicesOutsideTree();
    }
    if (_scheduler) {
        _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
        return;
    }
    auto& timers = pendingWork().timers;
    const auto same = std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t.selector == selector; });
    if (same != timers.end()) {
        same->interval = interval; // a known timer only changes its interval, as in the scheduler
    } else {
        timers.push_back({selector, interval, repeat, delay});
    }
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, kRepeatForever, 0.0f);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    schedule(selector, 0.0f, 0, delay);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (_scheduler) {
        _scheduler->unschedule(selector, this);
    } else if (_pending) {
        std::erase_if(_pending->timers, [&](const auto& t) { return t.selector == selector; });
    }
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) {
        return;
    }
    if (!scheduler) {
        log("Node: setScheduler with a null scheduler ignored");
        return;
    }
    if (_scheduler) {
        _scheduler->unscheduleAllForTarget(this);
    } else if (_pending) {
        _pending->updatePriority.reset();
        _pending->timers.clear();
    }
    _scheduler = scheduler;
}

// ---- The scene context ----

void Node::setSceneContext(SceneContext* context) {
    if (_sceneContext == context) {
        return; // the subtree has it already: every child took it when it entered
    }
    _sceneContext = context;
    if (context) {
        takeServices(*context);
    }
    onSceneContextChanged();
    for (Node* child : _children) {
        child->setSceneContext(context);
    }
}

void Node::takeServices(const SceneContext& context) {
    if (!_scheduler && context.scheduler) {
        _scheduler = context.scheduler;
    }
    if (!_actionManager && context.actionManager) {
        _actionManager = context.actionManager;
    }
    if (!_eventDispatcher && context.eventDispatcher) {
        _eventDispatcher = context.eventDispatcher;
    }
    if (_pending) {
        // Each kind goes once its service is there; the rest waits for a context that has it.
        detail::NodePendingWork& work = *_pending;
        if (_actionManager && !work.actions.empty()) {
            const Vector<Action*> actions = std::move(work.actions);
            work.actions.clear();
            for (Action* action : actions) {
                _actionManager->addStartedAction(action, this, !_running);
            }
        }
        if (_scheduler) {
            if (work.updatePriority) {
                _scheduler->scheduleUpdate(this, *work.updatePriority, !_running);
                work.updatePriority.reset();
            }
            for (const auto& t : work.timers) {
                _scheduler->schedule(t.selector, this, t.interval, t.repeat, t.delay, !_running);
            }
            work.timers.clear();
        }
        if (_eventDispatcher) {
            const Vector<EventListener*> listeners = std::move(work.listeners);
            work.listeners.clear();
            for (EventListener* listener : listeners) {
                _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
            }
        }
        if (work.empty()) {
            _pending.reset();
        }
    }
}

void Node::update(float delta) {
    if (_componentContainer && !_componentContainer->isEmpty()) {
        _componentContainer->visit(delta);
    }
}

// ---- Components ----

bool Node::addComponent(Component* component) {
    if (!_componentContainer) {
        _componentContainer.reset(new (std::nothrow) ComponentContainer(this));
        if (!_componentContainer) {
            log("Node: no memory for a component container");
            return false;
        }
    }
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer && _componentContainer->remove(name);
}

bool Node::removeComponent(Component* component) {
    return _componentContainer && _componentContainer->remove(component);
}

void Node::removeAllComponents() {
    if (_componentContainer) {
        _componentContainer->removeAll();
    }
}

Component* Node::getComponent(const std::string& name) const {
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

// ---- Program state ----

void Node::setGLProgramState(GLProgramState* state) { _glProgramState = state; }

void Node::setGLProgram(GLProgram* program) {
    if (_glProgramState && _glProgramState->getGLProgram() == program) {
        return;
    }
    setGLProgramState(program ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr);
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

// ---- Opacity ----

void Node::setOpacity(std::uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateCascadeOpacity() {
    std::uint8_t parentOpacity = 255;
    if (_parent && _parent->isCascadeOpacityEnabled()) {
        parentOpacity = _parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    _displayedOpacity = modulate(_realOpacity, parentOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) {
            child->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (_cascadeOpacityEnabled == enabled) {
        return;
    }
    _cascadeOpacityEnabled = enabled;
    if (enabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) {
        child->updateDisplayedOpacity(255);
    }
}

// ---- Colour ----

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent && _parent->isCascadeColorEnabled()) {
        parentColor = _parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor = {modulate(_realColor.r, parentColor.r), modulate(_realColor.g, parentColor.g),
                       modulate(_realColor.b, parentColor.b)};
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) {
            child->updateDisplayedColor(_displayedColor);
        }
    }
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (_cascadeColorEnabled == enabled) {
        return;
    }
    _cascadeColorEnabled = enabled;
    if (enabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::disableCascadeColor() {
    for (Node* child : _children) {
        child->updateDisplayedColor(Color3B::WHITE);
    }
}

// ---- What the machinery below the node does with it ----

void detail::retainNode(Node* node) { node->retain(); }

void detail::releaseNode(Node* node) { node->release(); }

WeakRef<Node> detail::observeNode(Node* node) { return WeakRef<Node>(node); }

bool detail::isNodeRunning(const Node* node) { return node->isRunning(); }

void detail::unscheduleNodeUpdate(Node* node) { node->unscheduleUpdate(); }

void detail::forEachChild(Node* node, bool holdChildren, const std::function<void(Node*)>& visit) {
    if (holdChildren) {
        const Vector<Node*> children = node->getChildren();
        for (Node* child : children) {
            visit(child);
        }
        return;
    }
    for (Node* child : node->getChildren()) {
        visit(child);
    }
}

void detail::visitNodeInDrawOrder(Node* node, const std::function<void(Node*)>& visitChild,
                                  const std::function<void(float globalZOrder)>& visitSelf) {
    // The walk follows drawing order, so the children are in their drawing order first.
    node->sortAllChildren();
    visitInDrawOrder(node->getChildren(), visitChild, [node, &visitSelf] { visitSelf(node->getGlobalZOrder()); });
}

} // namespace gale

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

#include <new>

namespace gale {

namespace {

// real x parent / 255 in double precision, truncated.
std::uint8_t modulate(std::uint8_t real, std::uint8_t parent) {
    return static_cast<std::uint8_t>(static_cast<double>(real) * static_cast<double>(parent) / 255.0);
}

} // namespace

// ---- Actions ----

Action* Node::runAction(Action* action) {
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    _actionManager->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) {
    return _actionManager->getActionByTag(tag, this);
}

std::ptrdiff_t Node::getNumberOfRunningActions() const {
    return static_cast<std::ptrdiff_t>(_actionManager->getNumberOfRunningActionsInTarget(this));
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) {
        return;
    }
    if (!actionManager) {
        log("Node: setActionManager with a null manager ignored");
        return;
    }
    _actionManager->removeAllActionsFromTarget(this);
    _actionManager = actionManager;
}

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) {
        return;
    }
    if (!dispatcher) {
        log("Node: setEventDispatcher with a null dispatcher ignored");
        return;
    }
    _eventDispatcher->removeEventListenersForTarget(this, false);
    _eventDispatcher = dispatcher;
}

// ---- Scheduling ----

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    _scheduler->unscheduleUpdate(this);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    _scheduler->schedule(selector, this, interval, !_running);
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) {
    schedule(selector, 0.0f, 0, delay);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    _scheduler->unschedule(selector, this);
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) {
        return;
    }
    if (!scheduler) {
        log("Node: setScheduler with a null scheduler ignored");
        return;
    }
    _scheduler->unscheduleAllForTarget(this);
    _scheduler = scheduler;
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

/*
 * Component supplies empty default hooks, and ComponentContainer keeps one node's components in a
 * name-keyed table. `add` sets the owner before inserting and calling `onEnter`. Every removal
 * goes through `detach` or `removeAll`, which call `onExit` and clear the owner. `visit` runs
 * updates over a retained snapshot, so hooks that add or remove components during the pass cannot
 * invalidate the iteration.
 */
#include "scene/Component.h"

#include "core/Log.h"
#include "core/Vector.h"
#include "scene/internal/NodeAccess.h"

#include <utility>
#include <vector>

namespace gale {

Component::Component() = default;

Component::~Component() = default;

bool Component::init() {
    return true;
}

void Component::onEnter() {}

void Component::onExit() {}

void Component::update(float) {}

bool Component::serialize(void*) {
    return true;
}

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() = default;

Component* ComponentContainer::get(const std::string& name) const {
    return _components.at(name);
}

bool ComponentContainer::add(Component* component) {
    if (!component) {
        log("ComponentContainer: add of a null component ignored");
        return false;
    }
    // A taken name is refused before the owner is touched, so a duplicate leaves both the table
    // and the component unchanged.
    if (_components.at(component->getName())) {
        return false;
    }
    // The owner is set before `onEnter`, so the hook can already reach its node.
    component->setOwner(_owner);
    _components.insert(component->getName(), component);
    component->onEnter();
    return true;
}

void ComponentContainer::detach(const std::string& name, Component* component) {
    // Held across onExit, which may itself remove components, this one included.
    component->retain();
    component->onExit();
    component->setOwner(nullptr);
    // Erased only if the name still maps to this component: `onExit` may have removed it already
    // or put another component under that name.
    if (_components.at(name) == component) {
        _components.erase(name);
    }
    // Balances the retain above; once the table's reference is gone this can be the last one, and
    // the component may be destroyed here.
    component->release();
}

bool ComponentContainer::remove(const std::string& name) {
    Component* component = _components.at(name);
    if (!component) {
        return false;
    }
    // The key is copied: the component's own name dies with it.
    detach(std::string(name), component);
    return true;
}

bool ComponentContainer::remove(Component* component) {
    if (!component) {
        return false;
    }
    // Linear search by pointer; the loop returns right after `detach` because the erase inside it
    // can invalidate the iteration.
    for (const auto& [name, stored] : _components) {
        if (stored == component) {
            detach(std::string(name), component);
            return true;
        }
    }
    return false;
}

void ComponentContainer::removeAll() {
    if (_components.empty()) {
        return;
    }
    // Taken out first: components added by an onExit stay, and none is released twice.
    Map<std::string, Component*> removed;
    removed.swap(_components);
    for (const auto& entry : removed) {
        // Owners are cleared while the removed table still holds each component alive.
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
    // Clearing the swapped-out table drops its references to the removed components.
    removed.clear();
    if (_owner) {
        // With no components left, the owner no longer needs its per-frame update for them.
        detail::unscheduleNodeUpdate(_owner);
    }
}

void ComponentContainer::visit(float delta) {
    if (_components.empty()) {
        return;
    }
    // A retained snapshot: an update may remove or add components.
    Vector<Component*> components;
    components.reserve(_components.size());
    for (const auto& entry : _components) {
        components.pushBack(entry.second);
    }
    if (_owner) {
        // Held for the pass, so an update that detaches or releases the owner cannot destroy it
        // while the loop still uses `_owner`.
        detail::retainNode(_owner);
    }
    for (Component* component : components) {
        // Skips a snapshot entry whose owner changed or whose name now maps to another component
        // or to none, i.e. anything removed or replaced earlier in the pass.
        if (component->getOwner() == _owner && _components.at(component->getName()) == component) {
            component->update(delta);
        }
    }
    if (_owner) {
        detail::releaseNode(_owner);
    }
}

} // namespace gale

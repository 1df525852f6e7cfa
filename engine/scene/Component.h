// Component - a named behaviour attached to a node, and ComponentContainer, the per-node table the
// node forwards its component calls to. A component hears `onEnter` when it is added and `onExit`
// when it is removed, and `update` every frame its owner's `Node::update` runs.
// Ownership follows core/Ref.h: the table retains its components; the owner links are borrowed.
#pragma once

#include "core/Map.h"
#include "core/Ref.h"

#include <string>

namespace gale {

class Node;

class Component : public Ref {
public:
    ~Component() override;

    /// Returns true. Subclasses initialise here and set their name.
    virtual bool init();
    /// Called when the component joins a node's table.
    virtual void onEnter();
    /// Called when it leaves the table through a removal (not when the table is destroyed).
    virtual void onExit();
    /// Called with the frame's delta time (seconds) from the owner's `update`, enabled or not.
    virtual void update(float delta);
    /// Reads nothing; returns true.
    virtual bool serialize(void* r);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    /// The key in the owner's table.
    const std::string& getName() const { return _name; }
    /// The node the component is attached to, or null.
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

protected:
    Component();

    Node* _owner = nullptr; // not retained; cleared on removal
    std::string _name;
    bool _enabled = true;
};

class ComponentContainer {
public:
    /// `owner` is borrowed and must outlive the container (the node owns it).
    explicit ComponentContainer(Node* owner);
    /// Releases every component without calling `onExit` or clearing owners.
    virtual ~ComponentContainer();
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    /// The component under the name (borrowed), or null.
    virtual Component* get(const std::string& name) const;
    /// Sets the owner, retains the component and calls its `onEnter`. False when the component is
    /// null or its name is taken; the table is then unchanged.
    virtual bool add(Component* component);
    /// `onExit`, owner cleared, released. False when no component has the name.
    virtual bool remove(const std::string& name);
    /// The same by pointer. False when the component is not in this table.
    virtual bool remove(Component* component);
    /// `onExit` and owner cleared on every component, then all released; then the owner's per-frame
    /// update is unscheduled.
    virtual void removeAll();
    /// `update(delta)` on every component in table order, the owner held alive for the pass.
    /// Components removed during the pass are skipped; those added wait for the next one.
    virtual void visit(float delta);
    bool isEmpty() const { return _components.empty(); }

private:
    /// Takes the entry under `name` (holding `component`) out of the table, with `onExit`.
    void detach(const std::string& name, Component* component);

    Map<std::string, Component*> _components; // retained
    Node* _owner;                             // not retained: the owner holds the container
};

} // namespace gale

#include "scene/ActionManager.h"

#include "core/Log.h"
#include "scene/Action.h"
#include "scene/internal/NodeAccess.h"

#include <algorithm>
#include <utility>

namespace gale {

namespace {

std::ptrdiff_t indexOf(const std::vector<Action*>& actions, const Action* action) {
    auto it = std::find(actions.begin(), actions.end(), action);
    return it == actions.end() ? -1 : it - actions.begin();
}

// Releases last to first. The list has already left its entry, so a destructor that calls back into
// the manager finds it consistent.
void releaseAll(std::vector<Action*>& actions) {
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        (*it)->release();
    }
    actions.clear();
}

} // namespace

ActionManager::~ActionManager() { removeAllActions(); }

void ActionManager::removeAllActions() {
    while (!_entries.empty()) {
        deleteEntry(_entries.front());
    }
}

ActionManager::Entry* ActionManager::findEntry(const Node* target) {
    auto found = _hash.find(target);
    return found == _hash.end() ? nullptr : &*found->second;
}

const ActionManager::Entry* ActionManager::findEntry(const Node* target) const {
    auto found = _hash.find(target);
    return found == _hash.end() ? nullptr : &*found->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) { fileAction(action, target, paused, true); }

void ActionManager::addStartedAction(Action* action, Node* target, bool paused) {
    fileAction(action, target, paused, false);
}

void ActionManager::fileAction(Action* action, Node* target, bool paused, bool start) {
    if (!action || !target) {
        log("ActionManager: addAction with a null action or target ignored");
        return;
    }
    // The same object running twice would be stepped twice a frame, or on two nodes at once.
    for (const Node* owner : {static_cast<const Node*>(target), static_cast<const Node*>(action->getStartTarget())}) {
        const Entry* entry = owner ? findEntry(owner) : nullptr;
        if (entry && indexOf(entry->actions, action) >= 0) {
            log("ActionManager: action is already running, addAction ignored");
            return;
        }
    }

    Entry* entry = findEntry(target);
    if (!entry) {
        entry = &linkEntry(target, paused);
    }
    entry->actions.push_back(action);
    action->retain();
    if (start) {
        action->startWithTarget(target);
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* entry = target ? findEntry(target) : nullptr;
    if (!entry) {
        return;
    }
    if (entry->currentAction && !entry->currentActionSalvaged && indexOf(entry->actions, entry->currentAction) >= 0) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    if (entry == _currentTarget) {
        std::vector<Action*> removed;
        removed.swap(entry->actions);
        // Actions added later in this step then all run in this pass, from the first one.
        entry->actionIndex = -1;
        _currentTargetSalvaged = true;
        releaseAll(removed);
        // The entry gets its list's buffer back (unless a release has put it to use): as a spare it
        // then serves the next node without allocating.
        if (entry->actions.capacity() == 0) {
            entry->actions.swap(removed);
        }
    } else {
        deleteEntry(*entry);
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action || _entries.empty()) {
        return;
    }
    Entry* entry = findEntry(action->getStartTarget());
    if (!entry) {
        return;
    }
    std::ptrdiff_t index = indexOf(entry->actions, action);
    if (index >= 0) {
        removeActionAtIndex(*entry, static_cast<std::size_t>(index));
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* entry = target ? findEntry(target) : nullptr;
    if (!entry) {
        return;
    }
    for (std::size_t i = 0; i < entry->actions.size(); ++i) {
        Action* action = entry->actions[i];
        if (action->getTag() == tag && action->getStartTarget() == target) {
            removeActionAtIndex(*entry, i);
            return;
        }
    }
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Entry* entry = target ? findEntry(target) : nullptr;
    return entry ? entry->actions.size() : 0;
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Entry* entry = target ? findEntry(target) : nullptr;
    if (!entry) {
        return nullptr;
    }
    for (Action* action : entry->actions) {
        if (action->getTag() == tag) {
            return action;
        }
    }
    return nullptr;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* entry = findEntry(target)) {
        entry->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = findEntry(target)) {
        entry->paused = false;
    }
}

void ActionManager::removeActionAtIndex(Entry& entry, std::size_t index) {
    Action* action = entry.actions[index];
    if (action == entry.currentAction && !entry.currentActionSalvaged) {
        action->retain();
        entry.currentActionSalvaged = true;
    }
    entry.actions.erase(entry.actions.begin() + static_cast<std::ptrdiff_t>(index));
    // Keep the pass in progress on the action that moved into the freed slot.
    if (entry.actionIndex >= static_cast<int>(index)) {
        --entry.actionIndex;
    }
    if (entry.actions.empty()) {
        if (&entry == _currentTarget) {
            _currentTargetSalvaged = true;
        } else {
            deleteEntry(entry);
        }
    }
    action->release();
}

ActionManager::Entry& ActionManager::linkEntry(Node* target, bool paused) {
    if (_spareEntries.empty()) {
        _entries.emplace_back();
    } else {
        _entries.splice(_entries.end(), _spareEntries, _spareEntries.begin());
    }
    const EntryList::iterator position = std::prev(_entries.end());
    Entry& entry = *position;
    entry.actions.clear();
    entry.target = target;
    entry.actionIndex = 0;
    entry.currentAction = nullptr;
    entry.currentActionSalvaged = false;
    entry.paused = paused;
    detail::retainNode(target);
    if (_spareHashNodes.empty()) {
        _hash.emplace(target, position);
    } else {
        EntryHash::node_type node = std::move(_spareHashNodes.back());
        _spareHashNodes.pop_back();
        node.key() = target;
        node.mapped() = position;
        _hash.insert(std::move(node));
    }
    return entry;
}

Node* ActionManager::unlinkEntry(Entry& entry) {
    Node* target = entry.target;
    auto found = _hash.find(target);
    EntryList::iterator position = found->second;
    _spareHashNodes.push_back(_hash.extract(found));
    // Moved, not freed: iterators to it stay valid, and it serves the next node that needs one.
    _spareEntries.splice(_spareEntries.end(), _entries, position);
    entry.target = nullptr;
    return target;
}

void ActionManager::deleteEntry(Entry& entry) {
    std::vector<Action*> actions;
    actions.swap(entry.actions);
    Node* target = unlinkEntry(entry);
    releaseAll(actions);
    // The spare entry gets its list's buffer back, unless a release has already put it to use.
    if (entry.actions.capacity() == 0) {
        entry.actions.swap(actions);
    }
    detail::releaseNode(target);
}

void ActionManager::update(float dt) {
    // Nodes whose entries emptied during their own visit. Their references are given up after the
    // pass: a node's destructor could otherwise change the entries while the walk stands between them.
    std::vector<Node*> releasedNodes;
    releasedNodes.swap(_spareReleased);

    for (auto it = _entries.begin(); it != _entries.end();) {
        Entry& entry = *it;
        _currentTarget = &entry;
        _currentTargetSalvaged = false;

        if (!entry.paused) {
            // The count is read again every time: actions may come and go during a step.
            for (entry.actionIndex = 0; entry.actionIndex < static_cast<int>(entry.actions.size());
                 ++entry.actionIndex) {
                Action* action = entry.actions[static_cast<std::size_t>(entry.actionIndex)];
                entry.currentAction = action;
                entry.currentActionSalvaged = false;

                action->step(dt);

                if (!entry.currentActionSalvaged && action->isDone()) {
                    action->stop(); // while the action can still see its target
                    std::ptrdiff_t index = indexOf(entry.actions, action);
                    if (!entry.currentActionSalvaged && index >= 0) {
                        removeActionAtIndex(entry, static_cast<std::size_t>(index));
                    }
                }
                entry.currentAction = nullptr;
                if (entry.currentActionSalvaged) {
                    // Removed during its step or stop: it has left the list; drop the extra reference.
                    entry.currentActionSalvaged = false;
                    action->release();
                }
            }
        }

        auto next = std::next(it);
        if (_currentTargetSalvaged && entry.actions.empty()) {
            releasedNodes.push_back(unlinkEntry(entry));
        }
        it = next;
    }
    _currentTarget = nullptr;
    _currentTargetSalvaged = false;

    for (Node* node : releasedNodes) {
        detail::releaseNode(node);
    }
    releasedNodes.clear();
    releasedNodes.swap(_spareReleased);
}

} // namespace gale

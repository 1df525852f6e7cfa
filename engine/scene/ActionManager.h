// ActionManager - runs every action of every node, once per frame, before any other per-frame
// callback (the director schedules `update` at Scheduler::PRIORITY_SYSTEM). Actions may add or remove
// any action of any node from inside their own step, including themselves and their own node; the
// manager keeps everything it is about to touch alive across such changes. Main thread only.
#pragma once

#include "core/Ref.h"

#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

namespace gale {

class Action;
class Node;

class ActionManager : public Ref {
public:
    ActionManager() = default;
    /// Removes every action of every node.
    ~ActionManager() override;

    /// Retains `action`, appends it to the target's actions and starts it on `target`. A node that
    /// has no actions yet gets an entry that is paused when `paused` is set; a node with an entry keeps
    /// its paused state. The node is retained while it has an entry. A null action or target, or an
    /// action that is already running here, is refused (logged) and nothing changes.
    void addAction(Action* action, Node* target, bool paused);
    /// Like addAction for an action already started on `target` (held for the node until it had a
    /// manager): it is filed without being started again.
    void addStartedAction(Action* action, Node* target, bool paused);

    /// Releases every action of every node, and the nodes. The director does this when it ends, as
    /// a node with actions and the manager would otherwise keep each other alive.
    void removeAllActions();
    /// Releases every action of `target`. Nothing for a null target or one without actions.
    void removeAllActionsFromTarget(Node* target);
    /// Releases `action`, found under the node it was started on. Nothing when it is not running here.
    void removeAction(Action* action);
    /// Releases the target's first action, in the order they were added, with that tag that was
    /// started on `target`. Nothing when none matches.
    void removeActionByTag(int tag, Node* target);
    /// The target's first action with that tag (borrowed), or null.
    Action* getActionByTag(int tag, const Node* target) const;
    /// How many actions `target` has here; 0 for a null target or one without actions.
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;

    /// Pause or resume every action of `target`. Nothing for a node without actions: it is not
    /// remembered as paused.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    /// Steps every action of every unpaused node by `dt` seconds, nodes in the order they got their
    /// entry, actions in the order they were added; finished actions are stopped, then released.
    /// Actions added during the pass to the node being stepped or to a node whose entry is newer run
    /// in the same pass.
    void update(float dt);

private:
    struct Entry {
        std::vector<Action*> actions; // retained, in the order they were added
        Node* target = nullptr;       // retained for as long as the entry exists
        int actionIndex = 0;          // action being stepped; may drop to -1 when earlier ones go
        Action* currentAction = nullptr;
        bool currentActionSalvaged = false; // removed while stepped: the manager holds one extra reference
        bool paused = false;
    };
    using EntryList = std::list<Entry>;

    Entry* findEntry(const Node* target);
    const Entry* findEntry(const Node* target) const;
    void removeActionAtIndex(Entry& entry, std::size_t index);
    /// Unlinks the entry, then releases its actions and node.
    void deleteEntry(Entry& entry);
    /// Unlinks the entry and hands back its node, whose reference the caller then owns.
    Node* unlinkEntry(Entry& entry);

    using EntryHash = std::unordered_map<const Node*, EntryList::iterator>;

    /// An entry for a node that has none: a spare one when there is one, else a new one.
    Entry& linkEntry(Node* target, bool paused);
    void fileAction(Action* action, Node* target, bool paused, bool start);

    EntryList _entries; // in insertion order
    EntryHash _hash;
    // Unlinked entries and hash nodes kept for the next node that starts running actions, so a node
    // starting and finishing actions frame after frame allocates nothing once they exist. A spare
    // entry keeps its action list's capacity.
    EntryList _spareEntries;
    std::vector<EntryHash::node_type> _spareHashNodes;
    std::vector<Node*> _spareReleased; // the buffer of update's nodes to release, between passes
    Entry* _currentTarget = nullptr; // the entry `update` is visiting, null outside it
    bool _currentTargetSalvaged = false;
};

} // namespace gale

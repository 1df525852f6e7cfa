/*
 * Delivers events to listeners filed by listener ID. Each ID has a record with a node-bound array
 * (priority 0) and a fixed-priority array. While any dispatch runs, the arrays keep their size:
 * additions wait in _toAddedListeners, and removals only mark listeners unregistered.
 * updateListeners, at the end of the outermost dispatch, erases the marked listeners and adds the
 * waiting ones. Sorting is lazy. Dirty flags per ID, fed by _dirtyNodes, trigger a re-sort at the
 * next dispatch of that ID. Node-bound order comes from a walk of the scene in draw order, so the
 * topmost node hears an event first.
 */
#include "scene/EventDispatcher.h"

#include "core/Log.h"
#include "scene/Event.h"
#include "scene/internal/NodeAccess.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gale {

namespace {

// The starting capacity of each new listener array and of the waiting list; larger counts just
// grow the vectors.
constexpr std::size_t kListenersReserve = 100;
constexpr std::size_t kPendingReserve = 50;

using DirtyBits = unsigned;

// Keeps the in-dispatch depth right on every way out of a dispatch.
class DispatchGuard {
public:
    // _inDispatch above zero is what makes adding wait and removing only mark. The destructor
    // lowers it again on every return path, including early ones.
    explicit DispatchGuard(int& depth) : _depth(depth) { ++_depth; }
    ~DispatchGuard() { --_depth; }
    DispatchGuard(const DispatchGuard&) = delete;
    DispatchGuard& operator=(const DispatchGuard&) = delete;

private:
    int& _depth;
};

// Removes only the first occurrence, and does nothing when the item is absent.
template <class T> void eraseFrom(std::vector<T*>& items, T* item) {
    auto found = std::find(items.begin(), items.end(), item);
    if (found != items.end()) {
        items.erase(found);
    }
}

} // namespace

// ---- EventListenerVector ----

std::size_t EventDispatcher::EventListenerVector::size() const {
    // The count includes listeners marked unregistered but not yet erased, because erasing waits
    // for the end of a dispatch.
    std::size_t count = 0;
    if (_fixedListeners) {
        count += _fixedListeners->size();
    }
    if (_sceneGraphListeners) {
        count += _sceneGraphListeners->size();
    }
    return count;
}

// A missing array counts as empty, just like an allocated one with no listeners.
bool EventDispatcher::EventListenerVector::empty() const {
    return (!_fixedListeners || _fixedListeners->empty()) && (!_sceneGraphListeners || _sceneGraphListeners->empty());
}

// Priority 0 files the listener as node-bound; any other priority files it as fixed. Arrays are
// created on first use, so a null array means none was ever added or it was cleared.
void EventDispatcher::EventListenerVector::push_back(EventListener* listener) {
    std::unique_ptr<std::vector<EventListener*>>& target =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (!target) {
        target = std::make_unique<std::vector<EventListener*>>();
        target->reserve(kListenersReserve);
    }
    target->push_back(listener);
}

// ---- Construction ----

EventDispatcher::EventDispatcher() {
    _toAddedListeners.reserve(kPendingReserve);
    // Room for the most touches one event carries: a second finger landing allocates nothing.
    _originalTouches.reserve(EventTouch::MAX_TOUCHES);
    _mutableTouches.reserve(EventTouch::MAX_TOUCHES);
    // Records under these IDs survive removeAllEventListeners.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // The internal IDs are dropped first, so removeAllEventListeners removes their records as
    // well.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    // Anything still waiting (only possible if a dispatch never ended) is given back too.
    std::vector<EventListener*> pending;
    pending.swap(_toAddedListeners);
    for (EventListener* listener : pending) {
        listener->_isRegistered = false;
        listener->release();
    }
}

// ---- Adding ----

bool EventDispatcher::canRegister(EventListener* listener) {
    // A listener already registered is refused rather than filed twice. checkAvailable decides the
    // rest.
    if (listener->isRegistered()) {
        log("EventDispatcher: listener already added; not added again");
        return false;
    }
    return listener->checkAvailable();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) {
        log("EventDispatcher: a listener needs a node to follow; not added");
        return;
    }
    if (!canRegister(listener)) {
        return;
    }
    // The node is held through an observer. If the node dies while the listener waits to be added,
    // the listener reads back a null node.
    listener->_node = detail::observeNode(node);
    // Pausing is left as the listener had it. forceAddEventListener un-pauses it when its node is
    // running at that moment.
    listener->_fixedPriority = 0;
    listener->_isRegistered = true;
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    // Priority 0 is refused because push_back would file such a listener as node-bound.
    if (!listener || fixedPriority == 0) {
        log("EventDispatcher: fixed priority 0 belongs to node-bound listeners; not added");
        return;
    }
    if (!canRegister(listener)) {
        return;
    }
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    listener->_isRegistered = true;
    listener->_paused = false;
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(const std::string& eventName,
                                                             const std::function<void(EventCustom*)>& callback) {
    // A fresh listener cannot be registered yet, so canRegister is skipped. Priority 1 places it
    // after the node-bound listeners. It is returned even when checkAvailable fails, unregistered.
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener && listener->checkAvailable()) {
        listener->_node = nullptr;
        listener->_fixedPriority = 1;
        listener->_isRegistered = true;
        listener->_paused = false;
        addEventListener(listener);
    }
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // This is the dispatcher's own reference, taken once whether the listener is filed now or
    // waits. It moves into the record and is given back when the listener is removed.
    listener->retain();
    // Filing during a dispatch would change an array's size under the walk, so the listener waits
    // until updateListeners.
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
}

void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    // operator[] creates an empty slot for an ID seen for the first time, which is then filled
    // here.
    std::unique_ptr<EventListenerVector>& record = _listenerMap[listenerID];
    if (!record) {
        record = std::make_unique<EventListenerVector>();
    }
    record->push_back(listener);

    // The array is not sorted now. The flag makes the next dispatch of this ID sort it.
    if (listener->getFixedPriority() == 0) {
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        // Null only when the node died while the listener waited to be added; it then stays unheard.
        if (Node* node = listener->getAssociatedNode()) {
            associateNodeAndEventListener(node, listener);
            // Resuming un-pauses the node's listeners and marks the node dirty, so the next
            // dispatch recomputes their order. A listener of a node that is not running keeps its
            // paused state.
            if (detail::isNodeRunning(node)) {
                resumeEventListenersForTarget(node, false);
            }
        }
    } else {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    // The listeners bound to each node, in the order they were bound. A node's entry is erased
    // when its last listener goes.
    std::unique_ptr<std::vector<EventListener*>>& listeners = _nodeListenersMap[node];
    if (!listeners) {
        listeners = std::make_unique<std::vector<EventListener*>>();
    }
    listeners->push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) {
        return;
    }
    eraseFrom(*found->second, listener);
    if (found->second->empty()) {
        _nodeListenersMap.erase(found);
    }
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag) {
    // Flags are ORed together, so a fixed change and a node-bound change between two dispatches
    // make both sorts run.
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end()) {
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    } else {
        found->second = static_cast<DirtyFlag>(static_cast<DirtyBits>(found->second) | static_cast<DirtyBits>(flag));
    }
}

// ---- Removing ----

EventDispatcher::EventListenerVector* EventDispatcher::getListeners(const EventListener::ListenerID& listenerID) const {
    auto found = _listenerMap.find(listenerID);
    return found == _listenerMap.end() ? nullptr : found->second.get();
}

// A filed listener is marked unregistered and unbound from its node at once. It is erased and
// released right away outside a dispatch; inside one it stays in place for updateListeners. A
// listener that is still waiting is simply taken off the waiting list.
void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) {
        return;
    }
    // A listener is filed only under its own ID, so its record is the only one to search. The ID is
    // read from the listener, which is alive until the bookkeeping below is done.
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    auto record = _listenerMap.find(listenerID);
    if (record != _listenerMap.end()) {
        struct Search {
            std::vector<EventListener*>* listeners;
            DirtyFlag flag;
        };
        const Search searches[] = {
            {record->second->getSceneGraphPriorityListeners(), DirtyFlag::SCENE_GRAPH_PRIORITY},
            {record->second->getFixedPriorityListeners(), DirtyFlag::FIXED_PRIORITY},
        };
        for (const Search& search : searches) {
            if (!search.listeners) {
                continue;
            }
            auto found = std::find(search.listeners->begin(), search.listeners->end(), listener);
            if (found == search.listeners->end()) {
                continue;
            }
            // The record's reference may be the last one, and listenerID refers to the listener's
            // own string, which is read again after the release below. This retain keeps both
            // alive until then.
            listener->retain(); // held until the bookkeeping below is done
            listener->_isRegistered = false;
            // By address: a node removes its listeners from its destructor, when it already reads as dead.
            if (Node* node = listener->_node.address()) {
                dissociateNodeAndEventListener(node, listener);
                listener->_node = nullptr;
            }
            if (_inDispatch == 0) {
                search.listeners->erase(found);
                listener->release();
            }
            // Inside a dispatch, the marked listener still counts, so the record is not empty and
            // is only flagged. updateListeners drops it once it empties.
            if (record->second->empty()) {
                _listenerMap.erase(record);
                _priorityDirtyFlagMap.erase(listenerID);
            } else {
                setDirty(listenerID, search.flag);
            }
            listener->release();
            return;
        }
    }

    // Reached only when no array held the listener, so it may be one still waiting to be filed.
    auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pending != _toAddedListeners.end()) {
        listener->_isRegistered = false;
        _toAddedListeners.erase(pending);
        listener->release();
    }
}

// The node is dropped from the priority table and the dirty set first, so later sorts never look
// up its pointer. Then its bound listeners are removed, then its waiting ones, then, if asked,
// those of its children.
void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) {
        return;
    }
    _nodePriorities.erase(std::remove_if(_nodePriorities.begin(), _nodePriorities.end(),
                                         [target](const auto& entry) { return entry.first == target; }),
                          _nodePriorities.end());
    _dirtyNodes.erase(target);

    auto bound = _nodeListenersMap.find(target);
    if (bound != _nodeListenersMap.end()) {
        // A snapshot, as removal edits the original; a node's few listeners are held on the stack, so
        // that a node going in the middle of a game allocates nothing here.
        constexpr std::size_t kHeldOnStack = 8;
        const std::vector<EventListener*>& boundListeners = *bound->second;
        // More than 8 listeners are copied to the heap; up to 8 fit in the array below.
        if (boundListeners.size() > kHeldOnStack) {
            const std::vector<EventListener*> listeners = boundListeners;
            for (EventListener* listener : listeners) {
                removeEventListener(listener);
            }
        } else {
            // A node with 3 listeners copies them into held[0] to held[2], and only those 3 are
            // removed.
            std::array<EventListener*, kHeldOnStack> held{};
            const std::size_t count = boundListeners.size();
            std::copy(boundListeners.begin(), boundListeners.end(), held.begin());
            for (std::size_t i = 0; i < count; ++i) {
                removeEventListener(held[i]);
            }
        }
    }

    std::vector<EventListener*> released;
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        EventListener* listener = *it;
        // A waiting listener of the target gives back the reference taken in addEventListener,
        // after the whole list has been walked.
        if (listener->_node.refersTo(target)) {
            listener->_node = nullptr;
            listener->_isRegistered = false;
            released.push_back(listener);
            it = _toAddedListeners.erase(it);
        } else {
            ++it;
        }
    }
    // Released after the list is consistent: a listener's death may run code that calls back in.
    for (EventListener* listener : released) {
        listener->release();
    }

    if (recursive) {
        detail::forEachChild(target, true, [this](Node* child) { removeEventListenersForTarget(child, true); });
    }
}

// Every listener under the ID is marked and unbound from its node. Outside a dispatch, the arrays
// are emptied and the record erased. Inside one, the marked listeners stay until updateListeners.
// The dirty flag is dropped either way.
void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    std::vector<EventListener*> released;
    auto record = _listenerMap.find(listenerID);
    if (record != _listenerMap.end()) {
        EventListenerVector* listeners = record->second.get();
        for (std::vector<EventListener*>* array :
             {listeners->getSceneGraphPriorityListeners(), listeners->getFixedPriorityListeners()}) {
            if (!array) {
                continue;
            }
            for (EventListener* listener : *array) {
                listener->_isRegistered = false;
                if (Node* node = listener->_node.address()) {
                    dissociateNodeAndEventListener(node, listener);
                    listener->_node = nullptr;
                }
            }
            if (_inDispatch == 0) {
                released.insert(released.end(), array->begin(), array->end());
                array->clear();
            }
        }
        _priorityDirtyFlagMap.erase(listenerID);
        if (_inDispatch == 0) {
            _listenerMap.erase(record);
        }
    }

    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();) {
        if ((*it)->getListenerID() == listenerID) {
            (*it)->_isRegistered = false;
            released.push_back(*it);
            it = _toAddedListeners.erase(it);
        } else {
            ++it;
        }
    }
    // References are given back only after every map is consistent.
    for (EventListener* listener : released) {
        listener->release();
    }
}

void EventDispatcher::removeAllEventListeners() {
    // The IDs are gathered first, because removing by ID erases records from the map that this
    // loop walks.
    std::vector<EventListener::ListenerID> ids;
    bool internalPresent = false;
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first) != 0) {
            internalPresent = true;
        } else {
            ids.push_back(entry.first);
        }
    }
    for (const EventListener::ListenerID& id : ids) {
        removeEventListenersForListenerID(id);
    }
    if (_inDispatch == 0 && !internalPresent) {
        _listenerMap.clear();
    }
}

// ---- Pausing ----

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, recursive, true);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, recursive, false);
}

// The flag is set on the listeners bound to the node and on those still waiting for it. Resuming
// also marks the node and its descendants dirty, so their order is recomputed before the next
// dispatch.
void EventDispatcher::setPausedForTarget(Node* target, bool recursive, bool paused) {
    if (!target) {
        return;
    }
    auto bound = _nodeListenersMap.find(target);
    if (bound != _nodeListenersMap.end()) {
        for (EventListener* listener : *bound->second) {
            listener->_paused = paused;
        }
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->_node.refersTo(target)) {
            listener->_paused = paused;
        }
    }
    if (!paused) {
        setDirtyForNode(target);
    }
    if (recursive) {
        detail::forEachChild(target, false, [this, paused](Node* child) { setPausedForTarget(child, true, paused); });
    }
}

// Only nodes with bound listeners enter _dirtyNodes, but every descendant is visited.
void EventDispatcher::setDirtyForNode(Node* node) {
    if (!node) {
        return;
    }
    if (_nodeListenersMap.count(node) != 0) {
        _dirtyNodes.insert(node);
    }
    detail::forEachChild(node, false, [this](Node* child) { setDirtyForNode(child); });
}

// ---- Sorting ----

void EventDispatcher::updateDirtyFlagForSceneGraph() {
    // Runs at the start of each dispatch. It turns dirty nodes into per-ID flags, then empties the
    // set.
    for (Node* node : _dirtyNodes) {
        auto bound = _nodeListenersMap.find(node);
        if (bound == _nodeListenersMap.end()) {
            continue;
        }
        for (EventListener* listener : *bound->second) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();
}

// The root is held through an observer. With no live root, node-bound sorts stay pending.
void EventDispatcher::setRootNode(Node* root) { _rootNode = detail::observeNode(root); }

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == DirtyFlag::NONE) {
        return;
    }
    const DirtyBits flags = static_cast<DirtyBits>(found->second);
    // Flags are cleared before sorting. Only the node-bound bit is restored when there is no root,
    // so a fixed sort already done is not repeated.
    found->second = DirtyFlag::NONE;

    if (flags & static_cast<DirtyBits>(DirtyFlag::FIXED_PRIORITY)) {
        sortEventListenersOfFixedPriority(listenerID);
    }
    if (flags & static_cast<DirtyBits>(DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        Node* root = _rootNode.get();
        if (!root) {
            // No drawing order to follow yet: sort again at a later dispatch.
            found->second = DirtyFlag::SCENE_GRAPH_PRIORITY;
            return;
        }
        sortEventListenersOfSceneGraphPriority(listenerID, root);
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
    EventListenerVector* record = getListeners(listenerID);
    if (!record || !record->getFixedPriorityListeners()) {
        return;
    }
    std::vector<EventListener*>& listeners = *record->getFixedPriorityListeners();
    // Stable, so listeners of equal priority keep the order in which they were added.
    std::stable_sort(listeners.begin(), listeners.end(), [](const EventListener* a, const EventListener* b) {
        return a->getFixedPriority() < b->getFixedPriority();
    });
    auto firstNonNegative = std::find_if(listeners.begin(), listeners.end(),
                                         [](const EventListener* l) { return l->getFixedPriority() >= 0; });
    // The index of the first listener with priority 0 or above. Priorities -5, -1, 2, 7 give 2;
    // all negative gives the size; none negative gives 0.
    record->setGt0Index(firstNonNegative - listeners.begin());
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode) {
    EventListenerVector* record = getListeners(listenerID);
    if (!record || !record->getSceneGraphPriorityListeners()) {
        return;
    }
    // Numbering starts at 1 for the first drawn node. A listener whose node is missing from the
    // table gets 0, which is below every drawn node.
    _nodePriorityIndex = 0;
    _nodePriorities.clear();
    visitTarget(rootNode, true);

    auto priorityOf = [this](const EventListener* listener) {
        Node* node = listener->getAssociatedNode();
        // The binary search relies on _nodePriorities being sorted by node pointer, which
        // visitTarget does at its end.
        const auto found = std::lower_bound(_nodePriorities.begin(), _nodePriorities.end(), node,
                                            [](const auto& entry, Node* key) { return entry.first < key; });
        return found == _nodePriorities.end() || found->first != node ? 0 : found->second;
    };
    // Highest priority first; stable (a listener's place is the last key), so listeners of one node
    // keep the order in which they were bound.
    std::vector<EventListener*>& listeners = *record->getSceneGraphPriorityListeners();
    _listenerKeys.clear();
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        // The key records each listener's old position, so sorting by priority and then position
        // acts as a stable sort. The keys live in a member vector that is reused between sorts.
        _listenerKeys.push_back({priorityOf(listeners[i]), i, listeners[i]});
    }
    std::sort(_listenerKeys.begin(), _listenerKeys.end(), [](const ListenerKey& a, const ListenerKey& b) {
        // Listeners of nodes with priorities 3, 5, 3, in that order, end up as the 5 first, then
        // the two 3s in their old order.
        return a.priority != b.priority ? a.priority > b.priority : a.index < b.index;
    });
    for (std::size_t i = 0; i < listeners.size(); ++i) {
        listeners[i] = _listenerKeys[i].listener;
    }
}

// Walks the scene in draw order and records each node that has bound listeners, with its global Z
// and walk position. The root call sorts these and numbers them from 1, so the node drawn last
// gets the highest priority.
void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    detail::visitNodeInDrawOrder(
        node, [this](Node* child) { visitTarget(child, false); },
        [this, node](float globalZOrder) {
            if (_nodeListenersMap.count(node) != 0) {
                // The walk index is the count recorded so far, so it grows in walk order.
                _drawnNodes.push_back({globalZOrder, static_cast<int>(_drawnNodes.size()), node});
            }
        });

    if (isRootNode) {
        // Ascending global Z, and within one value the order of the walk: later drawn, higher index. A
        // Z that is not a number sorts last, so the order stays a strict one.
        std::sort(_drawnNodes.begin(), _drawnNodes.end(), [](const DrawnNode& a, const DrawnNode& b) {
            const bool aNaN = std::isnan(a.globalZOrder);
            const bool bNaN = std::isnan(b.globalZOrder);
            if (aNaN != bNaN) {
                // When exactly one of the two is NaN, the one that is a number sorts first.
                return bNaN;
            }
            if (!aNaN && a.globalZOrder != b.globalZOrder) {
                return a.globalZOrder < b.globalZOrder;
            }
            return a.walkIndex < b.walkIndex;
        });
        for (const DrawnNode& drawn : _drawnNodes) {
            _nodePriorities.emplace_back(drawn.node, ++_nodePriorityIndex);
        }
        // Pairs compare by node pointer first, which gives the order the lower_bound in priorityOf
        // needs.
        std::sort(_nodePriorities.begin(), _nodePriorities.end());
        _drawnNodes.clear();
    }
}

// ---- Dispatching ----

// A reference, never a copy: the director dispatches several named events every frame and their
// names are longer than the small-string buffer, so a copy would allocate each time.
const EventListener::ListenerID& EventDispatcher::listenerIDForEvent(Event* event) {
    static const EventListener::ListenerID kMouse = "__ge_mouse";
    static const EventListener::ListenerID kFocus = "__ge_focus_event";
    static const EventListener::ListenerID kController = "__ge_controller";
    // Returned only for touch events, which dispatchEvent and updateListeners route to the two
    // touch IDs instead.
    static const EventListener::ListenerID kNone;
    switch (event->getType()) {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE:
        return kMouse;
    case Event::Type::FOCUS:
        return kFocus;
    case Event::Type::GAME_CONTROLLER:
        return kController;
    case Event::Type::CUSTOM:
        return static_cast<EventCustom*>(event)->getEventName();
    case Event::Type::TOUCH:
        break;
    }
    return kNone;
}

// The order is: fixed listeners below 0 (ascending), then node-bound ones (topmost node first),
// then the remaining fixed ones. The walk stops at the first listener for which onEvent returns
// true.
void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners,
                                               const std::function<bool(EventListener*)>& onEvent) {
    // Neither array changes size while any dispatch runs (removals mark, additions wait), so the
    // positions stay valid across the callbacks.
    auto takesPart = [](const EventListener* l) { return l->isEnabled() && !l->isPaused() && l->isRegistered(); };
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();

    std::size_t i = 0;
    // Gt0Index is the number of negative priorities, capped at the array size. i carries over to
    // the last loop, so the negative listeners are not called twice. With an index of 0, the last
    // loop covers the whole array.
    if (fixed && !fixed->empty() && listeners->getGt0Index() >= 1) {
        const std::size_t negatives = std::min<std::size_t>(listeners->getGt0Index(), fixed->size());
        for (; i < negatives; ++i) {
            EventListener* listener = (*fixed)[i];
            if (takesPart(listener) && onEvent(listener)) {
                return;
            }
        }
    }
    if (sceneGraph) {
        for (std::size_t j = 0; j < sceneGraph->size(); ++j) {
            EventListener* listener = (*sceneGraph)[j];
            if (takesPart(listener) && onEvent(listener)) {
                return;
            }
        }
    }
    if (fixed) {
        for (; i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (takesPart(listener) && onEvent(listener)) {
                return;
            }
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event) {
    // A disabled dispatcher drops every event; Director.h keeps it disabled until a GL view
    // exists.
    if (!_isEnabled || !event) {
        return;
    }
    // Pending node dirtiness is turned into flags before any sort below reads them.
    updateDirtyFlagForSceneGraph();
    // The guard is taken before routing, so touch dispatch also counts as a dispatch in progress.
    DispatchGuard guard(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const EventListener::ListenerID& listenerID = listenerIDForEvent(event);
    sortEventListeners(listenerID);
    if (EventListenerVector* listeners = getListeners(listenerID)) {
        dispatchEventToListeners(listeners, [event](EventListener* listener) {
            // The target is set for each listener, and is null for one bound to no node.
            event->setCurrentTarget(listener->getAssociatedNode());
            if (listener->_onEvent) {
                listener->_onEvent(event);
            }
            return event->isStopped();
        });
    }
    // This returns at once in a nested dispatch, so only the outermost dispatch erases marked
    // listeners and files waiting ones.
    updateListeners(event);
}

// One-by-one listeners are offered each touch in turn. A touch they swallow is dropped from the
// set later given to the all-at-once listeners.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    EventListenerVector* oneByOneListeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    EventListenerVector* allAtOnceListeners = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (!oneByOneListeners && !allAtOnceListeners) {
        return;
    }

    // The set is trimmed only when both kinds exist; otherwise swallowing removes nothing from it.
    const bool needsMutableSet = oneByOneListeners && allAtOnceListeners;
    // Copies of the event's touches, as listeners may change the event's list while it is walked.
    std::vector<Touch*> nestedOriginal;
    std::vector<Touch*> nestedMutable;
    // The outermost touch dispatch uses member buffers that were reserved in advance. A touch
    // dispatch started from a callback uses locals, so it leaves the outer dispatch's lists
    // intact.
    const bool outermost = !_dispatchingTouches;
    std::vector<Touch*>& originalTouches = outermost ? _originalTouches : nestedOriginal;
    std::vector<Touch*>& mutableTouches = outermost ? _mutableTouches : nestedMutable;
    originalTouches.assign(event->getTouches().begin(), event->getTouches().end());
    mutableTouches.assign(originalTouches.begin(), originalTouches.end());
    // The current touch's place in mutableTouches, which shrinks as touches are swallowed. With
    // touches A, B, C and B swallowed, C sits at position 1.
    std::size_t mutablePosition = 0;
    _dispatchingTouches = true;
    // Clears the member buffers and the flag on every way out of the outermost touch dispatch,
    // including early returns.
    struct Release {
        EventDispatcher& dispatcher;
        bool outermost;
        ~Release() {
            if (outermost) {
                dispatcher._originalTouches.clear();
                dispatcher._mutableTouches.clear();
                dispatcher._dispatchingTouches = false;
            }
        }
    } release{*this, outermost};

    // When a listener stops the event, the walk ends first and the clean-up follows, so that no
    // array is edited while a walk is still inside it.
    if (oneByOneListeners) {
        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;
            auto claim = [&](EventListener* base) {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
                if (!listener->isRegistered()) {
                    return false;
                }
                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                std::vector<Touch*>& claimed = listener->_claimedTouches;
                const EventTouch::EventCode code = event->getEventCode();
                // A listener claims a touch by returning true from onTouchBegan. Only claimed
                // touches reach it with MOVED, ENDED or CANCELLED. A listener removed inside its
                // callback records no claim.
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        if (isClaimed && listener->isRegistered()) {
                            claimed.push_back(touch);
                        }
                    }
                } else if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                    isClaimed = true;
                    switch (code) {
                    case EventTouch::EventCode::MOVED:
                        if (listener->onTouchMoved) {
                            listener->onTouchMoved(touch, event);
                        }
                        break;
                    case EventTouch::EventCode::ENDED:
                    case EventTouch::EventCode::CANCELLED: {
                        const auto& callback =
                            code == EventTouch::EventCode::ENDED ? listener->onTouchEnded : listener->onTouchCancelled;
                        if (callback) {
                            callback(touch, event);
                        }
                        // A listener removed inside its callback keeps its claimed list as it was.
                        if (listener->isRegistered()) {
                            eraseFrom(claimed, touch);
                        }
                        break;
                    }
                    case EventTouch::EventCode::BEGAN:
                        break;
                    }
                }

                if (event->isStopped()) {
                    return true;
                }
                // Returning true ends the walk for this touch, so no later listener sees it. The
                // touch is also taken out of the all-at-once set.
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                    if (needsMutableSet && mutablePosition < mutableTouches.size()) {
                        mutableTouches.erase(mutableTouches.begin() + static_cast<std::ptrdiff_t>(mutablePosition));
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };
            // By reference: the callback holds a pointer to the lambda rather than a heap copy of it.
            dispatchEventToListeners(oneByOneListeners, std::ref(claim));
            if (event->isStopped()) {
                updateListeners(event);
                return;
            }
            // A swallowed touch was erased, so the next touch now sits at the same position.
            if (!isSwallowed) {
                ++mutablePosition;
            }
        }
    }

    // All-at-once listeners get only the touches nobody swallowed and are skipped when none are
    // left. With no one-by-one listeners, the set equals the event's touches.
    if (allAtOnceListeners && !mutableTouches.empty()) {
        auto deliver = [&](EventListener* base) {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
            if (!listener->isRegistered()) {
                return false;
            }
            event->setCurrentTarget(listener->getAssociatedNode());
            const EventListenerTouchAllAtOnce::TouchesCallback* callback = nullptr;
            switch (event->getEventCode()) {
            case EventTouch::EventCode::BEGAN:
                callback = &listener->onTouchesBegan;
                break;
            case EventTouch::EventCode::MOVED:
                callback = &listener->onTouchesMoved;
                break;
            case EventTouch::EventCode::ENDED:
                callback = &listener->onTouchesEnded;
                break;
            case EventTouch::EventCode::CANCELLED:
                callback = &listener->onTouchesCancelled;
                break;
            }
            if (callback && *callback) {
                (*callback)(mutableTouches, event);
            }
            // Stopping the event ends delivery to any later all-at-once listener.
            return event->isStopped();
        };
        dispatchEventToListeners(allAtOnceListeners, std::ref(deliver));
        if (event->isStopped()) {
            updateListeners(event);
            return;
        }
    }
    updateListeners(event);
}

void EventDispatcher::eraseUnregistered(std::vector<EventListener*>* listeners, std::vector<EventListener*>* released) {
    if (!listeners) {
        return;
    }
    // stable_partition keeps the survivors in their sorted order and moves the marked listeners to
    // the tail. The tail is then handed to released and erased.
    auto kept = std::stable_partition(listeners->begin(), listeners->end(),
                                      [](const EventListener* l) { return l->isRegistered(); });
    released->insert(released->end(), kept, listeners->end());
    listeners->erase(kept, listeners->end());
}

void EventDispatcher::updateListeners(Event* event) {
    // The guard is still held here, so 1 means the outermost dispatch. Nested ones leave the sweep
    // to it.
    if (_inDispatch > 1) {
        return;
    }

    std::vector<EventListener*> released;
    // Only the records of the IDs this event went through are swept of marked listeners.
    auto clean = [this, &released](const EventListener::ListenerID& listenerID) {
        EventListenerVector* record = getListeners(listenerID);
        if (!record) {
            return;
        }
        eraseUnregistered(record->getSceneGraphPriorityListeners(), &released);
        eraseUnregistered(record->getFixedPriorityListeners(), &released);
        if (record->getSceneGraphPriorityListeners() && record->getSceneGraphPriorityListeners()->empty()) {
            // An emptied array is freed, which keeps null as the sign that an array has no
            // listeners.
            record->clearSceneGraphListeners();
        }
        if (record->getFixedPriorityListeners() && record->getFixedPriorityListeners()->empty()) {
            record->clearFixedPriorityListeners();
        }
    };
    if (event->getType() == Event::Type::TOUCH) {
        clean(EventListenerTouchOneByOne::LISTENER_ID);
        clean(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        clean(listenerIDForEvent(event));
    }

    // Every record left without listeners is dropped together with its dirty flag, whatever its
    // ID.
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        if (it->second->empty()) {
            _priorityDirtyFlagMap.erase(it->first);
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
    }

    if (!_toAddedListeners.empty()) {
        // The waiting list is swapped out before filing, so filing walks a list that nothing else
        // edits.
        std::vector<EventListener*> pending;
        pending.swap(_toAddedListeners);
        _toAddedListeners.reserve(kPendingReserve);
        for (EventListener* listener : pending) {
            forceAddEventListener(listener); // the reference taken when it was added carries over
        }
    }

    // References are given back last, with the guard still held. A listener added by code that a
    // release runs therefore waits for the next dispatch.
    for (EventListener* listener : released) {
        listener->release();
    }
}

} // namespace gale

// EventDispatcher - the one road from every sender to the listeners. Listeners are filed by listener
// ID and ordered either by a fixed priority or by the drawing order of the node they are bound to:
// negative fixed priorities first, then node-bound listeners from the topmost drawn node down, then
// positive fixed priorities. Touches are claimed finger by finger and may be swallowed.
// Callbacks may dispatch, add and remove listeners: during a dispatch removals only mark, additions
// wait in a pending list, and the outermost dispatch cleans up when its walk is over.
// Ownership: the dispatcher retains every listener it holds (arrays and pending list); nodes are
// borrowed, and a node removes its listeners when it dies. Main thread only.
#pragma once

#include "core/Ref.h"
#include "core/Vec2.h"
#include "core/WeakRef.h"
#include "scene/EventListener.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gale {

class Event;
class EventTouch;
class Node;
class Touch;

class EventDispatcher : public Ref {
public:
    EventDispatcher();
    /// Releases every listener, the internal ones included.
    ~EventDispatcher() override;

    /// Binds the listener to the node and files it in the node's drawing order. An unavailable
    /// listener (`checkAvailable` false), a null node or a listener that is already added is not added.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    /// Files a listener bound to no node at a fixed priority: negative ones hear before every
    /// node-bound listener, positive ones after. Priority 0, an unavailable listener or one already
    /// added is refused (logged).
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    /// Creates a custom listener for the event name and adds it at fixed priority 1. Returns the
    /// listener (owned by the autorelease pool, retained by this dispatcher only when it was added),
    /// or null when it could not be created.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    /// Nothing for null or a listener this dispatcher does not hold.
    void removeEventListener(EventListener* listener);
    /// Removes the listeners bound to the node (and its whole subtree when recursive).
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    /// Removes every listener except those of the internal IDs ("event_come_to_foreground",
    /// "event_come_to_background", "event_renderer_recreated").
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    /// Also marks the node's drawing order for a re-sort.
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    /// The drawing order of the node or one of its descendants changed.
    void setDirtyForNode(Node* node);

    /// Offers the event to its listeners in order until one stops it. Dropped while disabled.
    void dispatchEvent(Event* event);

    /// The node whose drawing order the scene-graph listeners follow: the director hands it the
    /// running scene at each scene switch. Until it has one, that sort waits for a later dispatch.
    void setRootNode(Node* root);
    Node* getRootNode() const { return _rootNode.get(); }

    /// Disabled at construction; the director enables it once a GL view exists.
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    /// What the touches made by a view that dispatches here convert through when the view cannot
    /// (it has no clip transform yet, or it is gone): its owner's projection. Empty (the default)
    /// leaves the point as it is. The owner empties it before it goes.
    void setPointConverter(std::function<Vec2(const Vec2&)> converter) { _pointConverter = std::move(converter); }
    Vec2 convertPoint(const Vec2& viewPoint) const { return _pointConverter ? _pointConverter(viewPoint) : viewPoint; }

protected:
    enum class DirtyFlag : unsigned {
        NONE = 0,
        FIXED_PRIORITY = 1,
        SCENE_GRAPH_PRIORITY = 2,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    /// The listeners of one ID, in two arrays; either may be null.
    class EventListenerVector {
    public:
        EventListenerVector() = default;
        EventListenerVector(const EventListenerVector&) = delete;
        EventListenerVector& operator=(const EventListenerVector&) = delete;

        std::size_t size() const;
        bool empty() const;
        /// Into the scene-graph array for fixed priority 0, else into the fixed-priority array.
        void push_back(EventListener* listener);
        void clearSceneGraphListeners() { _sceneGraphListeners.reset(); }
        void clearFixedPriorityListeners() { _fixedListeners.reset(); }
        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners.get(); }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners.get(); }
        std::ptrdiff_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(std::ptrdiff_t index) { _gt0Index = index; }

    private:
        std::unique_ptr<std::vector<EventListener*>> _fixedListeners;
        std::unique_ptr<std::vector<EventListener*>> _sceneGraphListeners;
        std::ptrdiff_t _gt0Index = 0; // count of negative fixed priorities, valid after a sort
    };

    /// A listener may be added when it is not registered yet (logged otherwise) and is available.
    static bool canRegister(EventListener* listener);
    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void visitTarget(Node* node, bool isRootNode);
    void updateDirtyFlagForSceneGraph();
    /// Pauses or resumes the target's listeners (and its descendants' when recursive); a resume
    /// also marks the target for re-sorting.
    void setPausedForTarget(Node* target, bool recursive, bool paused);
    /// Calls `onEvent` for each listener taking part, in delivery order, until it answers true.
    void dispatchEventToListeners(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent);
    void dispatchTouchEvent(EventTouch* event);
    /// Erases and releases the removed listeners and adds the pending ones; only the outermost
    /// dispatch does it.
    void updateListeners(Event* event);
    /// The ID of the listeners an event goes to; empty for touches, which have two.
    static const EventListener::ListenerID& listenerIDForEvent(Event* event);

    EventListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;
    /// Erases every unregistered listener of the array, releasing each; answers the released ones.
    void eraseUnregistered(std::vector<EventListener*>* listeners, std::vector<EventListener*>* released);

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<EventListenerVector>> _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    // The listeners bound to each node, in order of binding; nodes are borrowed.
    std::unordered_map<Node*, std::unique_ptr<std::vector<EventListener*>>> _nodeListenersMap;
    // Scratch of the scene-graph sort, kept so that a sort allocates nothing once it has grown: the
    // nodes with listeners met in the walk (global Z, place in the walk), then each node's priority
    // ordered by node for look-up, and the listeners with their sort keys.
    struct DrawnNode {
        float globalZOrder;
        int walkIndex;
        Node* node;
    };
    struct ListenerKey {
        int priority;
        std::size_t index;
        EventListener* listener;
    };
    std::vector<DrawnNode> _drawnNodes;
    std::vector<std::pair<Node*, int>> _nodePriorities;
    std::vector<ListenerKey> _listenerKeys;
    std::vector<EventListener*> _toAddedListeners;            // retained; added during a dispatch
    std::set<Node*> _dirtyNodes;                              // borrowed
    int _inDispatch = 0;                                      // depth of nested dispatches
    // The touch lists of the outermost touch dispatch, made with room for an event's touches and kept,
    // so that touches allocate nothing; a touch dispatch inside another uses lists of its own.
    // Borrowed touches.
    std::vector<Touch*> _originalTouches;
    std::vector<Touch*> _mutableTouches;
    bool _dispatchingTouches = false;
    bool _isEnabled = false;
    std::function<Vec2(const Vec2&)> _pointConverter;
    WeakRef<Node> _rootNode; // set by the scene's owner at each switch
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
};

} // namespace gale

// What a node is asked to run before it has the services to run it on (it takes them from the first
// tree it enters): its actions, already started on it, its per-frame callback and timers, and its
// scene-graph listeners. Handed to the services when the node takes them, in the order asked.
#pragma once

#include "core/Scheduler.h"
#include "core/Vector.h"
#include "scene/Action.h"
#include "scene/EventListener.h"

#include <optional>
#include <vector>

namespace gale::detail {

struct NodePendingWork {
    struct Timer {
        SEL_SCHEDULE selector;
        float interval;
        unsigned int repeat;
        float delay;
    };

    Vector<Action*> actions; // started on the node, retained
    std::optional<int> updatePriority;
    std::vector<Timer> timers;
    Vector<EventListener*> listeners; // retained

    bool empty() const { return actions.empty() && !updatePriority && timers.empty() && listeners.empty(); }
};

} // namespace gale::detail

// GroupCommand - a command standing for a whole render queue of its own: the commands a node issues
// between `Renderer::pushGroup` and `popGroup` go to that queue and are drawn at the group command's
// place in its parent queue. GroupCommandManager hands out the queue ids; queues are never destroyed,
// and an id given back is reused by the next group.
#pragma once

#include "core/Ref.h"
#include "renderer/RenderCommand.h"

#include <map>

namespace gale {

class Renderer;

class GroupCommandManager : public Ref {
public:
    /// The renderer is borrowed; it detaches itself when it goes.
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override = default;

    /// A queue id not in use (the lowest free one), now marked in use; a new queue when none is free.
    /// -1 when the renderer has gone.
    int getGroupID();
    /// Marks the id free.
    void releaseGroupID(int groupID);

private:
    friend class Renderer;
    Renderer* _renderer; // borrowed; null once the renderer is destroyed
    std::map<int, bool> _groupMapping; // queue id -> in use
};

class GroupCommand : public RenderCommand {
public:
    /// Takes a queue id from the renderer it will be drawn by (borrowed; the scene passes the
    /// director's). Without a renderer the id is -1 and the group draws nothing.
    explicit GroupCommand(Renderer* renderer = nullptr);
    ~GroupCommand() override;
    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    /// Stores the global Z order, gives the id back and takes one again (possibly the same).
    void init(float globalOrder);
    int getRenderQueueID() const { return _renderQueueID; }

private:
    GroupCommandManager* _manager = nullptr; // retained, so the id can always be given back
    int _renderQueueID = -1;
};

} // namespace gale

/*
 * Lends render queue ids to group commands. A command takes an id when it is made and again on
 * init, and gives it back on init and on destruction, so freed queues are reused.
 */
#include "renderer/GroupCommand.h"

#include "core/Log.h"
#include "renderer/Renderer.h"

namespace gale {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

// The map is ordered by id, so the scan hands out the lowest free one; for example, {1: in use, 2:
// free} returns 2.
int GroupCommandManager::getGroupID() {
    for (auto& [id, inUse] : _groupMapping) {
        if (!inUse) {
            inUse = true;
            return id;
        }
    }
    if (!_renderer) {
        log("Renderer: no render queue for a group command: the renderer is gone");
        return -1;
    }
    const int id = _renderer->createRenderQueue();
    _groupMapping[id] = true;
    return id;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    if (groupID >= 0) {
        _groupMapping[groupID] = false;
    }
}

GroupCommand::GroupCommand(Renderer* renderer) {
    _type = Type::GROUP;
    if (!renderer) {
        log("Renderer: group command made without a renderer; it draws nothing");
        return;
    }
    _manager = renderer->getGroupCommandManager();
    // Retained so the manager outlives this command and the destructor can always give the id
    // back.
    _manager->retain();
    _renderQueueID = _manager->getGroupID();
}

GroupCommand::~GroupCommand() {
    if (_manager) {
        _manager->releaseGroupID(_renderQueueID);
        _manager->release();
    }
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    if (_manager) {
        _manager->releaseGroupID(_renderQueueID);
        _renderQueueID = _manager->getGroupID();
    }
}

} // namespace gale

#include "support/GameUtil.h"

#include "core/Log.h"
#include "scene/SpriteBatchNode.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace GameUtil {

gale::SpriteBatchNode* createBatchNodeForFrame(const std::string& frameName, int capacity) {
    gale::SpriteFrame* frame = gale::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    gale::SpriteBatchNode* batch =
        frame != nullptr ? gale::SpriteBatchNode::createWithTexture(frame->getTexture(), capacity) : nullptr;
    if (batch == nullptr) {
        gale::log("GameUtil: [%s] no batch node for the frame", frameName.c_str());
    }
    return batch;
}

} // namespace GameUtil

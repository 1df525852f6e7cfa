// GameUtil - the game's small conveniences: batch nodes on a frame's texture, colours from packed
// integers, bounded formatting, the countdown format, frame-pattern animations, labels, the snapshot
// shared with a score. Free functions with no state.
#pragma once

#include <cstdint>
#include <string>

namespace gale {
class SpriteBatchNode;
}

namespace GameUtil {

/// A batch node on the texture of the cached frame `frameName`; null (logged) when the frame is not
/// cached or the node cannot be made.
gale::SpriteBatchNode* createBatchNodeForFrame(const std::string& frameName, int capacity);

} // namespace GameUtil

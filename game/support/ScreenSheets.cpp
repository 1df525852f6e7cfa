#include "support/ScreenSheets.h"

#include "scene/sprites/SpriteFrameCache.h"

namespace ScreenSheets {

void ensure(const char* sheet) {
    // The cache remembers the sheets it has loaded and returns at once for those.
    gale::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
}

void ensureAll() {
    ensure(kChooserSheet);
    ensure(kGameOverSheet);
}

} // namespace ScreenSheets

// The scenery sheet switch of the character catalogue: the part of ThemeManager that touches the
// sprite-frame cache.
#include "model/ThemeManager.h"

#include "scene/sprites/SpriteFrameCache.h"

void ThemeManager::loadMapThemeSpriteSheet(gale::SpriteFrameCache& cache) const {
    // Every theme's frames go first, shared sheets included, so no frame of another theme lingers
    // under a name the current sheet also uses.
    for (MapThemeType type = 0; type < kMapThemeCount; ++type) {
        cache.removeSpriteFramesFromFile(mapThemeSheet(type));
    }
    cache.addSpriteFramesWithFile(mapThemeSheet(getCurrentMapThemeType()));
}

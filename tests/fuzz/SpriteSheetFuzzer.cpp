// Sprite sheets: a property-list buffer read into the sprite-frame cache (every layout, aliases),
// its frames looked up and removed again. The texture is a bare one: no GL is needed to make frames.
#include "core/FileUtils.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "renderer/Texture2D.h"
#include "scene/sprites/SpriteFrameCache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    gale::AutoreleasePoolManager::makeInstance(); // as a program makes it at its start-up
    const gale::ValueMap sheet =
        gale::FileUtils::makeInstance()->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    auto* texture = new gale::Texture2D();
    gale::SpriteFrameCache* cache = gale::SpriteFrameCache::makeInstance();
    cache->addSpriteFramesWithDictionary(sheet, texture);
    const auto frames = sheet.find("frames");
    if (frames != sheet.end() && frames->second.getType() == gale::Value::Type::MAP) {
        for (const auto& entry : frames->second.asValueMap()) {
            cache->getSpriteFrameByName(entry.first);
        }
    }
    cache->getSpriteFrameByName("");
    cache->removeSpriteFramesFromDictionary(sheet);
    gale::SpriteFrameCache::destroyInstance();
    texture->release();
    gale::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

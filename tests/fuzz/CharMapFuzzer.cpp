// Char-map property lists (FontCharMap::create): the list is written to a scratch folder beside a
// 64 x 32 image named "map.png", then cut into its letters. A list may name another image, cell
// sizes and a first character of any value. GL runs on a headless context made once.
#include "FuzzSupport.h"

#include "core/FileUtils.h"
#include "core/Ref.h"
#include "renderer/GLProgramCache.h"
#include "renderer/HeadlessGLContext.h"
#include "renderer/Image.h"
#include "renderer/TextureCache.h"
#include "scene/Director.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontCharMap.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<gale::HeadlessGLContext> context = gale::HeadlessGLContext::create();
    // The director whose texture cache the loaded textures go to, with the pools, the file utilities
    // and the program cache, as a program makes them at its start-up.
    static gale::Director* const director =
        context ? (gale::AutoreleasePoolManager::makeInstance(), gale::FileUtils::makeInstance(),
                   gale::GLProgramCache::makeInstance(), gale::Director::makeInstance())
                : nullptr;
    if (!context || !director || size > (1u << 16)) {
        return 0;
    }
    static const bool imageWritten = [] {
        std::vector<unsigned char> pixels(64 * 32 * 4, 0xFF);
        gale::Image image;
        return image.initWithRawData(pixels.data(), static_cast<std::int64_t>(pixels.size()), 64, 32, 8) &&
               image.saveToFile(gale::fuzz::scratchFolder() + "map.png", false);
    }();
    if (!imageWritten) {
        return 0;
    }
    const std::string path = gale::fuzz::writeScratchFile("map.plist", data, size);
    // The font is the pool's; its atlas holds a reference of its own.
    if (gale::FontCharMap* font = gale::FontCharMap::create(path)) {
        if (gale::FontAtlas* atlas = font->createFontAtlas()) {
            gale::FontLetterDefinition definition;
            for (const char16_t letter : {u'\0', u' ', u'A', u'\uffff'}) {
                (void)atlas->getLetterDefinitionForChar(letter, definition);
            }
            atlas->release();
        }
    }
    gale::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    director->getTextureCache()->removeAllTextures();
    return 0;
}

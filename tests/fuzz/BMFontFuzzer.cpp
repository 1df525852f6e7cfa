// Bitmap-font descriptions: a buffer read as a text-form or block-form description, then its
// characters and kerning pairs looked up again. Nothing outside the buffer may be read.
#include "core/FileUtils.h"
#include "core/Ref.h"
#include "scene/text/FontFNT.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    gale::AutoreleasePoolManager::makeInstance(); // as a program makes them at its start-up
    gale::FileUtils::makeInstance(); // the page's path is resolved through it
    auto* configuration = new gale::BMFontConfiguration();
    if (configuration->parseConfigData(data, size, "fuzz/font.fnt")) {
        for (const gale::BMFontDef& def : configuration->getFontDefs()) {
            if (configuration->findFontDef(def.characterID) == nullptr) {
                __builtin_trap();
            }
        }
        for (const unsigned int id : configuration->getCharacterSet()) {
            if (id > 0xFFFF) {
                __builtin_trap();
            }
        }
    }
    configuration->release();
    return 0;
}

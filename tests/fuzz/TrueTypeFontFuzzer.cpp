// Font files through the TrueType back end: the bytes are written to a scratch file and opened as a
// plain, an outlined and a distance-field font (FreeType reads any format it knows, whatever the
// name); each makes its atlas, packs a run of letters and answers kerning. GL runs on a headless
// context made once.
#include "FuzzSupport.h"

#include "core/FileUtils.h"
#include "core/Ref.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/HeadlessGLContext.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontFreeType.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

struct Mode {
    int size;
    bool distanceField;
    int outline;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<gale::HeadlessGLContext> context = gale::HeadlessGLContext::create();
    if (!context || size > (1u << 20)) {
        return 0;
    }
    // As a program makes them at its start-up: the pools, the file utilities the font file is read
    // through, the FreeType library and the shader programs the atlas pages draw with.
    gale::AutoreleasePoolManager::makeInstance();
    gale::FileUtils::makeInstance();
    gale::FreeTypeLibrary::makeInstance();
    gale::GLProgramCache::makeInstance();
    gale::GLProgramStateCache::makeInstance();
    const std::string path = gale::fuzz::writeScratchFile("font.ttf", data, size);
    const std::u16string letters = u"AWgi ~\u00e9\u4e00\uffff\t";
    for (const Mode mode : {Mode{16, false, 0}, Mode{12, false, 1},
                            Mode{gale::FontFreeType::kDistanceFieldFontSize, true, 0}}) {
        gale::FontFreeType* font =
            gale::FontFreeType::create(path, mode.size, gale::GlyphCollection::DYNAMIC, nullptr, mode.distanceField,
                                       mode.outline);
        if (!font) {
            continue;
        }
        int count = 0;
        (void)font->getHorizontalKerningForTextUTF16(letters, count);
        // The atlas takes the font's reference over; null (a line taller than a page) releases it.
        if (gale::FontAtlas* atlas = font->createFontAtlas()) {
            atlas->prepareLetterDefinitions(letters);
            gale::FontLetterDefinition definition;
            for (const char16_t letter : letters) {
                (void)atlas->getLetterDefinitionForChar(letter, definition);
            }
            atlas->release();
        }
    }
    gale::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

/*
 * Builds character-map fonts from an image cut into equal cells. The property-list create reads
 * the image name and cell size from the list and divides the size by the content scale. It then
 * hands on to the image-name create, which loads the image through the texture cache, and the
 * texture create wraps that image in an autoreleased font. createFontAtlas numbers the cells row
 * by row from the first character and puts every letter on page 0 of one atlas. Kerning is zero
 * for every pair.
 */
#include "scene/text/FontCharMap.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SceneContext.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/internal/TextSupport.h"

#include <algorithm>
#include <climits>

namespace gale {

namespace {

// The largest code a 16-bit letter can carry. createFontAtlas skips every cell numbered above it
// or below 0.
constexpr long long kLargestLetter = 0xFFFF;

// A missing key reads as 0. A list without "itemWidth" therefore gives a cell width of 0, which
// createFontAtlas refuses.
int intValue(const ValueMap& map, const char* key) {
    const auto found = map.find(key);
    return found == map.end() ? 0 : found->second.asInt();
}

// value x factor, in double and clamped: a size near the largest int must not overflow the cast.
int scaled(int value, double factor) {
    // For example, scaled(48, 1.0 / 2.0) is 24, and scaled(INT_MAX, 2.0) stops at INT_MAX instead
    // of wrapping.
    const double result = static_cast<double>(value) * factor;
    return static_cast<int>(std::clamp(result, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

} // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(plistFile);
    // A list that is not there has no folder of its own to look for the image in.
    if (fullPath.empty() || !fileUtils->isFileExist(fullPath)) {
        log("FontCharMap: no character map %s", plistFile.c_str());
        return nullptr;
    }
    const std::size_t slash = fullPath.rfind('/');
    // The folder keeps its trailing slash so the image name can be appended as is:
    // "/res/fonts/digits.plist" gives "/res/fonts/".
    const std::string directory = (slash == std::string::npos ? fullPath : fullPath.substr(0, slash)) + "/";

    const ValueMap dict = fileUtils->getValueMapFromFile(fullPath);
    const auto textureName = dict.find("textureFilename");
    // Without "textureFilename", the image name is the folder alone.
    const std::string imageName =
        directory + (textureName == dict.end() ? std::string() : textureName->second.asString());
    const float scale = detail::contentScaleFactor();
    // With a content scale of 2, an itemWidth of 48 becomes 24.
    const int width = scaled(intValue(dict, "itemWidth"), 1.0 / scale);
    const int height = scaled(intValue(dict, "itemHeight"), 1.0 / scale);
    const int startChar = intValue(dict, "firstChar");
    return create(imageName, width, height, startChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    TextureCache* textureCache = SceneContext::textures(nullptr);
    Texture2D* texture = textureCache ? textureCache->addImage(charMapFile) : nullptr;
    if (!texture) {
        log("FontCharMap: cannot load the character map image %s", charMapFile.c_str());
        return nullptr;
    }
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (!texture) {
        return nullptr;
    }
    auto* font = new FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _firstCharacter(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

std::unique_ptr<int[]> FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                    int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    // make_unique<int[]> zeroes the array, so every letter gets 0. Empty text gives null with a
    // count of 0.
    return text.empty() ? nullptr : std::make_unique<int[]>(text.size());
}

FontAtlas* FontCharMap::createFontAtlas() {
    // This check runs before the sizes are used as divisors below.
    if (_itemWidth <= 0 || _itemHeight <= 0) {
        log("FontCharMap: cells of %d x %d cannot be measured", _itemWidth, _itemHeight);
        return nullptr;
    }
    auto* atlas = new FontAtlas(*this);
    const Size contentSize = _texture->getContentSize();
    // Both counts truncate, so a partial cell at the right or bottom edge is dropped. A 100 x 50
    // texture with 24 x 16 cells gives 4 columns and 3 rows.
    const int rows = static_cast<int>(contentSize.height / static_cast<float>(_itemHeight));
    const int columns = static_cast<int>(contentSize.width / static_cast<float>(_itemWidth));
    atlas->setCommonLineHeight(static_cast<float>(_itemHeight));
    // At a scale of 2, 24-wide cells advance 48.
    const int advance = scaled(_itemWidth, detail::contentScaleFactor());
    // Letters are 16-bit: a cell whose character falls outside that range is left out.
    const long long first = _firstCharacter;
    // Computed in long long so a large first character plus the cell count cannot overflow. A
    // first character of 65500 with 10 x 10 cells ends at 65599, so the warning is logged and
    // cells from 65536 on are skipped.
    const long long last = first + static_cast<long long>(rows) * columns - 1;
    if (rows > 0 && columns > 0 && (first < 0 || last > kLargestLetter)) {
        log("FontCharMap: characters %lld to %lld reach outside 16 bits; those are refused", first, last);
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Cells are numbered row by row. With 4 columns, row 1 column 2 holds first + 6.
            const long long letter = first + static_cast<long long>(row) * columns + column;
            if (letter < 0 || letter > kLargestLetter) {
                continue;
            }
            FontLetterDefinition definition;
            definition.letter = static_cast<std::uint16_t>(letter);
            definition.U = static_cast<float>(_itemWidth * column);
            definition.V = static_cast<float>(_itemHeight * row);
            definition.width = static_cast<float>(_itemWidth);
            definition.height = static_cast<float>(_itemHeight);
            // Every letter is on page 0, the page the texture is added to below.
            definition.textureID = 0;
            definition.valid = true;
            definition.xAdvance = advance;
            atlas->addLetterDefinition(definition);
        }
    }
    atlas->addTexture(_texture, 0);
    return atlas;
}

} // namespace gale

// FontCharMap - the character-map font back end: an image cut into a grid of equal cells holding
// consecutive characters from a first one, turned into a single-page font atlas. The texture is not
// retained: the texture cache keeps it. Main thread only.
#pragma once

#include "scene/text/Font.h"

#include <string>

namespace gale {

class Texture2D;

class FontCharMap : public Font {
public:
    /// From a property list ("textureFilename", "itemWidth", "itemHeight", "firstChar"); null when
    /// the list or its image is not there (logged).
    static FontCharMap* create(const std::string& plistFile);
    /// From an image loaded through the texture cache; null when it cannot be loaded.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    /// Null for a cell size of 0 or less.
    FontAtlas* createFontAtlas() override;
    std::unique_ptr<int[]> getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                           int& outNumLetters) const override;

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    Texture2D* _texture = nullptr; // not retained: the texture cache keeps it
    int _firstCharacter = 0;
    int _itemWidth = 0;  // points
    int _itemHeight = 0; // points
};

} // namespace gale

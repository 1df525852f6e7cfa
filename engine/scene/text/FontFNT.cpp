/*
 * Reads bitmap-font descriptions, in text lines or in "BMF" blocks, into a BMFontConfiguration.
 * FNTConfigLoadFile keeps one retained configuration per file name in the service-held
 * FNTConfigurationCache and reuses it on later loads. FontFNT::create takes a configuration from
 * that cache and checks that its page image loads through the texture cache. It then retains the
 * configuration so the font outlives a purge of the cache. createFontAtlas turns each character's
 * pixel rectangle into atlas units, adds the image offset and puts everything on page 0. Kerning
 * comes from a dictionary keyed by the two letters packed into 32 bits.
 */
#include "scene/text/FontFNT.h"

#include "core/Data.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/Services.h"
#include "renderer/TextureCache.h"
#include "scene/SceneContext.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/internal/TextSupport.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace gale {

namespace {

constexpr const char* kServiceName = "FNTConfigurationCache"; // the director's reset ends it

// Text-form values: each key is searched from where the previous one was found; a missing key
// leaves the field as it was and the search position where it was.
class LineReader {
public:
    // Only a reference to the line is held, so the line must outlive the reader.
    explicit LineReader(const std::string& line) : _line(line) {}

    // The value is parsed as long long and clamped to the field's type. "xoffset=40000" read into
    // an int16 field gives 32767. A missing key or unparsable text leaves the field unchanged.
    template <typename T>
    void readInt(const char* key, T& field) {
        long long value = 0;
        if (const char* start = find(key); start && parseInt(start, value)) {
            value = std::clamp<long long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            field = static_cast<T>(value);
        }
    }

    // The value is parsed as a double after leading spaces and narrowed to float. A failed parse
    // leaves the field unchanged.
    void readFloat(const char* key, float& field) {
        const char* start = find(key);
        if (!start) {
            return;
        }
        const char* end = _line.data() + _line.size();
        while (start < end && *start == ' ') {
            ++start;
        }
        double value = 0.0;
        if (std::from_chars(start, end, value).ec == std::errc()) {
            field = static_cast<float>(value);
        }
    }

    // "a,b,c,d" after the key; false (nothing read) unless all four are there.
    bool readFour(const char* key, int (&values)[4]) {
        // The four values are written only once all four have parsed. "padding=1,2" therefore
        // leaves the caller's array untouched. Spaces are allowed before a number ("1, 2") but not
        // before a comma ("1 ,2" fails).
        const char* at = find(key);
        if (!at) {
            return false;
        }
        const char* end = _line.data() + _line.size();
        int read[4];
        // Each number is parsed from where the previous one stopped, because parseInt reports its
        // end through the third argument.
        for (int i = 0; i < 4; ++i) {
            long long value = 0;
            if (!parseInt(at, value, &at)) {
                return false;
            }
            read[i] = static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                              std::numeric_limits<int>::max()));
            if (i < 3) {
                if (at >= end || *at != ',') {
                    return false;
                }
                ++at;
            }
        }
        std::copy(read, read + 4, values);
        return true;
    }

private:
    // The search position only moves forward, so keys must be read in the order they appear on the
    // line. A key that sits before the one read last is not found.
    const char* find(const char* key) {
        const std::size_t at = _line.find(key, _position);
        if (at == std::string::npos) {
            return nullptr;
        }
        _position = at + std::strlen(key);
        return _line.data() + _position;
    }

    // Leading spaces and one '+' are skipped. An out-of-range number saturates by its sign instead
    // of failing, so the callers' clamp then yields the field's own limit. Any other parse error
    // returns false. next receives the first character not parsed.
    bool parseInt(const char* start, long long& value, const char** next = nullptr) const {
        const char* end = _line.data() + _line.size();
        while (start < end && *start == ' ') {
            ++start;
        }
        if (start < end && *start == '+') {
            ++start;
        }
        const auto result = std::from_chars(start, end, value);
        if (result.ec == std::errc::result_out_of_range) {
            value = *start == '-' ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
        } else if (result.ec != std::errc()) {
            return false;
        }
        if (next) {
            *next = result.ptr;
        }
        return true;
    }

    const std::string& _line;
    std::size_t _position = 0;
};

// Reads a little-endian value: bytes 01 02 00 00 give 0x201.
std::uint32_t readU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t readU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Reinterprets the 16 bits as signed, so bytes FF FF give -1.
std::int16_t readS16(const unsigned char* p) { return static_cast<std::int16_t>(readU16(p)); }

// rfind starting at 0 can only match at the start, so this tests the prefix without scanning the
// whole line.
bool startsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The page name resolves relative to the description file. Without FileUtils the name is used as
// written.
std::string resolvePage(const std::string& name, const std::string& controlFile) {
    FileUtils* fileUtils = FileUtils::getInstance();
    return fileUtils ? fileUtils->fullPathFromRelativeFile(name, controlFile) : name;
}

} // namespace

// ---- BMFontConfiguration ----

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    const Data data = FileUtils::getInstance()->getDataFromFile(fntFile);
    if (data.isNull()) {
        log("BMFontConfiguration: cannot read %s", fntFile.c_str());
        return nullptr;
    }
    // Not yet autoreleased, so a parse failure frees it with one release.
    auto* configuration = new BMFontConfiguration();
    if (!configuration->parseConfigData(data.getBytes(), static_cast<std::size_t>(data.getSize()), fntFile)) {
        log("BMFontConfiguration: %s is not a bitmap-font description", fntFile.c_str());
        configuration->release();
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

const BMFontDef* BMFontConfiguration::findFontDef(std::uint32_t characterID) const {
    const auto found = _characterIndex.find(characterID);
    // The pointer goes into the vector and stays valid only until another definition is added.
    return found == _characterIndex.end() ? nullptr : &_characterDictionary[found->second];
}

void BMFontConfiguration::addFontDef(const BMFontDef& def) {
    // A letter is one UTF-16 code unit: an ID beyond it would land on another letter.
    if (def.characterID > 0xFFFF) {
        return;
    }
    // A new ID is indexed at the vector's current size, which the push_back below makes valid. A
    // repeated ID replaces the earlier definition in place, so it keeps its first position.
    const auto [it, inserted] = _characterIndex.emplace(def.characterID, _characterDictionary.size());
    if (inserted) {
        _characterDictionary.push_back(def);
    } else {
        _characterDictionary[it->second] = def;
    }
    _characterSet.insert(def.characterID);
}

void BMFontConfiguration::addKerning(std::uint32_t first, std::uint32_t second, int amount) {
    if (first > 0xFFFF || second > 0xFFFF) {
        return;
    }
    // A repeated pair overwrites the earlier amount.
    _kerningDictionary[kerningKey(first, second)] = amount;
}

bool BMFontConfiguration::parseConfigData(const unsigned char* data, std::size_t size,
                                          const std::string& controlFile) {
    if (!data || size == 0) {
        return false;
    }
    // Data beginning with "BMF" is taken as the block form and always accepted, even when no block
    // inside yields anything.
    if (size >= 3 && std::memcmp(data, "BMF", 3) == 0) {
        parseBinaryConfigData(data, size, controlFile);
        return true;
    }
    if (data[0] == 0) {
        return false;
    }
    // Lines end at a line feed; a carriage return before it is part of the line ending. A last line
    // without a line feed is not read.
    const char* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    while (start < size) {
        const void* feed = std::memchr(text + start, '\n', size - start);
        if (!feed) {
            break;
        }
        const std::size_t end = static_cast<const char*>(feed) - text;
        std::size_t lineEnd = end;
        // "common lineHeight=32\r\n" is passed on as "common lineHeight=32".
        if (lineEnd > start && text[lineEnd - 1] == '\r') {
            --lineEnd;
        }
        parseTextLine(std::string(text + start, lineEnd - start), controlFile);
        start = end + 1;
    }
    return true;
}

void BMFontConfiguration::parseTextLine(const std::string& line, const std::string& controlFile) {
    LineReader reader(line);
    // Prefixes are tested in this order because "chars c" also starts with "char". Lines matching
    // none of them, such as "kernings count", are ignored.
    if (startsWith(line, "info face")) {
        int values[4];
        // The four padding values are read in the order top, right, bottom, left.
        if (reader.readFour("padding=", values)) {
            _margins.top = values[0];
            _margins.right = values[1];
            _margins.bottom = values[2];
            _margins.left = values[3];
        }
    } else if (startsWith(line, "common lineHeight")) {
        reader.readInt("lineHeight=", _commonHeight);
    } else if (startsWith(line, "page id")) {
        // The name is the text between the first two quotes, and a line without a closing quote
        // changes nothing. Each later page line replaces the name, so the last one wins.
        const std::size_t open = line.find('"');
        const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos) {
            _atlasName = resolvePage(line.substr(open + 1, close - open - 1), controlFile);
        }
    } else if (startsWith(line, "chars c")) {
        // the count is not needed
    } else if (startsWith(line, "char")) {
        // Keys missing from the line leave these fields at 0. A negative id clamps to 0 in the
        // unsigned field.
        BMFontDef def;
        reader.readInt("id=", def.characterID);
        reader.readFloat("x=", def.rect.origin.x);
        reader.readFloat("y=", def.rect.origin.y);
        reader.readFloat("width=", def.rect.size.width);
        reader.readFloat("height=", def.rect.size.height);
        reader.readInt("xoffset=", def.xOffset);
        reader.readInt("yoffset=", def.yOffset);
        reader.readInt("xadvance=", def.xAdvance);
        addFontDef(def);
    } else if (startsWith(line, "kerning first")) {
        int first = 0;
        int second = 0;
        int amount = 0;
        reader.readInt("first=", first);
        reader.readInt("second=", second);
        reader.readInt("amount=", amount);
        // Negative IDs are dropped here. addKerning drops IDs above 0xFFFF.
        if (first >= 0 && second >= 0) {
            addKerning(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(second), amount);
        }
    }
}

void BMFontConfiguration::parseBinaryConfigData(const unsigned char* data, std::size_t size,
                                                const std::string& controlFile) {
    constexpr std::size_t kBlockHeader = 5;
    // Starts after the three magic bytes and the byte that follows them. Each block then begins
    // with a type byte and a 4-byte little-endian size.
    std::size_t offset = 4;
    // Every field is read only when its block holds it; a block running past the data ends the walk.
    while (offset < size && size - offset >= kBlockHeader) {
        const unsigned type = data[offset];
        const std::size_t blockSize = readU32(data + offset + 1);
        offset += kBlockHeader;
        // Comparing against the remaining length, rather than adding to offset, keeps a huge size
        // from wrapping past the test.
        if (blockSize > size - offset) {
            break;
        }
        const unsigned char* block = data + offset;
        switch (type) {
        case 1: // info: the margins
            // The four margins sit at bytes 7 to 10 of the info block.
            if (blockSize >= 11) {
                _margins.top = block[7];
                _margins.right = block[8];
                _margins.bottom = block[9];
                _margins.left = block[10];
            }
            break;
        case 2: // common: the line height
            if (blockSize >= 2) {
                _commonHeight = readU16(block);
            }
            break;
        case 3: { // pages: the first name, ended by a zero byte or the block
            // Only the first name is used. Without a zero byte, the name runs to the end of the
            // block.
            const void* zero = std::memchr(block, 0, blockSize);
            const std::size_t length = zero ? static_cast<const unsigned char*>(zero) - block : blockSize;
            _atlasName = resolvePage(std::string(reinterpret_cast<const char*>(block), length), controlFile);
            break;
        }
        case 4: // characters, 20 bytes each
            // Each 20-byte record is read as the id (u32), x, y, width and height (u16 each), then
            // xoffset, yoffset and xadvance (s16 each). A trailing partial record is ignored: a
            // 45-byte block gives two characters.
            for (std::size_t at = 0; at + 20 <= blockSize; at += 20) {
                const unsigned char* record = block + at;
                BMFontDef def;
                def.characterID = readU32(record);
                def.rect = Rect(readU16(record + 4), readU16(record + 6), readU16(record + 8), readU16(record + 10));
                def.xOffset = readS16(record + 12);
                def.yOffset = readS16(record + 14);
                def.xAdvance = readS16(record + 16);
                addFontDef(def);
            }
            break;
        case 5: // kerning pairs, 10 bytes each
            for (std::size_t at = 0; at + 10 <= blockSize; at += 10) {
                // Each 10-byte pair is read as two u32 letters followed by an s16 amount.
                addKerning(readU32(block + at), readU32(block + at + 4), readS16(block + at + 8));
            }
            break;
        // Unknown block types are stepped over by their size.
        default:
            break;
        }
        offset += blockSize;
    }
}

// ---- FNTConfigurationCache ----

FNTConfigurationCache* FNTConfigurationCache::getInstance() {
    return Service<FNTConfigurationCache>::made(kServiceName);
}

FNTConfigurationCache* FNTConfigurationCache::makeInstance() {
    // Installs only when no cache is live, so repeated calls return the same one.
    if (!Service<FNTConfigurationCache>::get()) {
        Service<FNTConfigurationCache>::install(kServiceName, new FNTConfigurationCache());
    }
    return Service<FNTConfigurationCache>::get();
}

void FNTConfigurationCache::destroyInstance() { Service<FNTConfigurationCache>::destroy(); }

FNTConfigurationCache::~FNTConfigurationCache() {
    // Gives back the reference load took for each cached configuration.
    for (auto& [name, configuration] : _configurations) {
        configuration->release();
    }
}

BMFontConfiguration* FNTConfigurationCache::load(const std::string& fntFile) {
    // A cached name is returned without touching the file again. A failed read is not cached, so
    // the next call tries the file again.
    if (const auto found = _configurations.find(fntFile); found != _configurations.end()) {
        return found->second;
    }
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (configuration) {
        // create hands back an autoreleased object. This retain is the cache's own reference and
        // keeps the configuration alive past the autorelease.
        configuration->retain();
        _configurations[fntFile] = configuration;
    }
    return configuration;
}

BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile) {
    FNTConfigurationCache* cache = FNTConfigurationCache::getInstance();
    return cache ? cache->load(fntFile) : nullptr;
}

// ---- FontFNT ----

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (!configuration) {
        return nullptr;
    }
    TextureCache* textureCache = SceneContext::textures(nullptr);
    // The image is checked here so that no font is made for a description whose page cannot load.
    if (!textureCache || !textureCache->addImage(configuration->getAtlasName())) {
        log("FontFNT: cannot load the image of %s", fntFilePath.c_str());
        return nullptr;
    }
    // The offset is divided by the content scale. (10, 4) at a scale of 2 becomes (5, 2).
    auto* font = new FontFNT(configuration, imageOffset * (1.0f / detail::contentScaleFactor()));
    font->autorelease();
    return font;
}

void FontFNT::purgeCachedData() { FNTConfigurationCache::destroyInstance(); }

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration), _imageOffset(imageOffset) {
    // The font's own reference keeps the configuration alive after purgeCachedData releases the
    // cache's reference.
    _configuration->retain();
}

FontFNT::~FontFNT() { _configuration->release(); }

std::unique_ptr<int[]> FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (text.empty()) {
        return nullptr;
    }
    // sizes[0] stays 0. sizes[i] holds the kerning between letters i - 1 and i.
    auto sizes = std::make_unique<int[]>(text.size());
    for (std::size_t i = 1; i < text.size(); ++i) {
        sizes[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    }
    return sizes;
}

int FontFNT::getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const {
    const auto& kerning = _configuration->getKerningDictionary();
    const auto found = kerning.find(BMFontConfiguration::kerningKey(firstChar, secondChar));
    return found == kerning.end() ? 0 : found->second;
}

FontAtlas* FontFNT::createFontAtlas() {
    // A description with no characters or a zero line height yields no atlas.
    if (_configuration->getFontDefs().empty() || _configuration->getCharacterSet().empty() ||
        _configuration->getCommonHeight() == 0) {
        log("FontFNT: the description has no characters or no line height");
        return nullptr;
    }
    auto* atlas = new FontAtlas(*this);
    atlas->setCommonLineHeight(static_cast<float>(_configuration->getCommonHeight()));
    const float scale = detail::contentScaleFactor();
    for (const BMFontDef& def : _configuration->getFontDefs()) {
        FontLetterDefinition letter;
        // addFontDef already drops IDs above 0xFFFF, so the mask loses nothing.
        letter.letter = static_cast<std::uint16_t>(def.characterID & 0xFFFF);
        // Pixel positions are divided by the scale and then shifted by the offset. x = 64 at a
        // scale of 2 with an offset of 5 gives 37. Offsets and advance below stay unscaled.
        letter.U = def.rect.origin.x / scale + _imageOffset.x;
        letter.V = def.rect.origin.y / scale + _imageOffset.y;
        letter.width = def.rect.size.width / scale;
        letter.height = def.rect.size.height / scale;
        letter.offsetX = def.xOffset;
        letter.offsetY = def.yOffset;
        letter.textureID = 0;
        letter.valid = true;
        letter.xAdvance = def.xAdvance;
        atlas->addLetterDefinition(letter);
    }
    TextureCache* textureCache = SceneContext::textures(nullptr);
    // The image is asked for again through the cache. If it can no longer load, the half-built
    // atlas is released.
    Texture2D* texture = textureCache ? textureCache->addImage(_configuration->getAtlasName()) : nullptr;
    if (!texture) {
        log("FontFNT: cannot load %s", _configuration->getAtlasName().c_str());
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

} // namespace gale

// Label - sources, text and shape, letter quads, letter sprites and drawing. Effects and the
// system-font path are in LabelEffects.cpp; the layout (LabelTextFormatter) in LabelTextFormatter.cpp.
#include "scene/text/Label.h"

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/sprites/Sprite.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/FontAtlasCache.h"
#include "scene/text/FontFreeType.h"
#include "scene/text/internal/QuadColor.h"
#include "scene/text/internal/TextSupport.h"
#include "scene/text/internal/Utf8Decode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <new>

namespace gale {

namespace {

// Name of the custom event the purge listener below listens for; its user data is compared by
// pointer with the label's atlas.
constexpr const char* kPurgeFontAtlasEvent = "__ge_PURGE_FONTATLAS";
// Name of the custom event the reset listener below listens for, after which a TTF label rebuilds
// itself from its stored config.
constexpr const char* kResetFontAtlasEvent = "__ge_RESET_FONTATLAS";
// Initial quad capacity of the label's own page-0 texture atlas, set in setFontAtlas; updateQuads
// grows it when full, e.g. 30 to 30 * 4 / 3 + 1 = 41, up to TextureAtlas::kMaxQuads.
constexpr std::int64_t kLabelPageCapacity = 30;

} // namespace

// ---- creation ----

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _fontAtlas(atlas), _horizontalAlignment(hAlignment), _verticalAlignment(vAlignment),
      _useDistanceField(useDistanceField), _useA8Shader(useA8Shader) {
    // The label is anchored at its centre; the letter sprite kept for reuse is anchored at (0, 1)
    // in setFontAtlas.
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Leaves the label with no atlas, of type STRING_TEXTURE, white and without effects, before
    // any source is set.
    reset();
    // Only the label is captured, so queuing the command each frame allocates nothing.
    _customCommand.func = [this] { onDraw(_drawTransform, _drawTransformUpdated); };

    { // the font atlas events, heard through the label's dispatcher once it has one
        // On a purge of this TTF label's own atlas, the label drops its letter sprites, page batch
        // nodes, page-0 quads and atlas reference; updateContent then takes its no-atlas branch
        // and shows nothing until a reset event or a new setTTFConfig.
        _purgeTextureListener = EventListenerCustom::create(kPurgeFontAtlasEvent, [this](EventCustom* event) {
            if (_fontAtlas && _labelType == LabelType::TTF && event->getUserData() == _fontAtlas) {
                removeAllChildrenDetached();
                // Entry 0 of _batchNodes is the label itself; the other pages were children and
                // went with removeAllChildrenDetached.
                _batchNodes.assign(1, this);
                if (_textureAtlas) {
                    _textureAtlas->removeAllQuads();
                }
                // The atlas is forgotten with its reference, so nothing uses it until the reset.
                giveBackFontAtlas();
                _contentDirty = true;
            }
        });
        // A TTF label reacts when its atlas was purged (null) or is the atlas the event names; it
        // then fetches an atlas for its stored config again through the cache.
        _resetTextureListener = EventListenerCustom::create(kResetFontAtlasEvent, [this](EventCustom* event) {
            if (_labelType == LabelType::TTF && (!_fontAtlas || event->getUserData() == _fontAtlas)) {
                giveBackFontAtlas();
                // The config is copied so the argument does not alias _ttfConfig, which
                // setTTFConfig assigns on success and reset() clears on failure.
                const TTFConfig config = _ttfConfig;
                setTTFConfig(config);
            }
        });
        // create may return null; each listener is registered only when it was made.
        if (_purgeTextureListener) {
            addEventListenerForNode(_purgeTextureListener);
        }
        if (_resetTextureListener) {
            addEventListenerForNode(_resetTextureListener);
        }
    }
}

// Gives back the atlas reference and the retained reused letter sprite; both are null after reset.
Label::~Label() {
    giveBackFontAtlas();
    if (_reusedLetter) {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
}

// Returns an autoreleased label, or null when the font file does not exist or no atlas can be made
// for it.
Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // The label starts without an atlas; setTTFConfig supplies one.
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (!label) {
        return nullptr;
    }
    if (FileUtils::getInstance()->isFileExist(fontFile)) {
        TTFConfig config;
        config.fontFilePath = fontFile;
        // The size is truncated, e.g. 12.7 becomes 12.
        config.fontSize = static_cast<int>(fontSize);
        if (label->setTTFConfig(config)) {
            label->setDimensions(dimensions.width, dimensions.height);
            label->setString(text);
            label->autorelease();
            return label;
        }
    }
    // On failure the creation reference is dropped, destroying the label.
    label->release();
    return nullptr;
}

// A system-font label needs no atlas; its text sprite is made in updateContent on the first visit
// or size query.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(nullptr, hAlignment, vAlignment);
    if (!label) {
        return nullptr;
    }
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

// Returns the label to a plain system-font label with default font, colour and no effects; used by
// the constructor and by each source setter that fails.
void Label::reset() {
    _ttfConfig = TTFConfig();
    _systemFontDirty = false;
    _systemFontName = "Helvetica";
    _systemFontSize = 12.0f;
    // The page batch nodes beyond entry 0 are children and are removed by
    // removeAllChildrenDetached below.
    _batchNodes.assign(1, this);
    giveBackFontAtlas();
    _labelType = LabelType::STRING_TEXTURE;
    _currentEffect = LabelEffect::NORMAL;
    _shadowBlurRadius = 0;
    removeAllChildrenDetached();
    // Both sprites were children and are already removed; clearing the pointers stops
    // updateContent from removing them again.
    _textSprite = nullptr;
    _shadowSprite = nullptr;
    if (_reusedLetter) {
        _reusedLetter->release();
        _reusedLetter = nullptr;
    }
    // Quads of the old font must not be drawn for what is now a system-font label.
    if (_textureAtlas) {
        _textureAtlas->removeAllQuads();
    }
    _letterCount = 0;
    _contentDirty = true;
    _textColor = Color4B(255, 255, 255, 255);
    _textColorF = Color4F(1, 1, 1, 1);
    setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _blendFuncDirty = false;
}

void Label::giveBackFontAtlas() {
    if (!_fontAtlas) {
        return;
    }
    // An atlas the cache does not hold was handed over with a reference of its own.
    if (!FontAtlasCache::releaseFontAtlas(_fontAtlas)) {
        _fontAtlas->release();
    }
    // Nulling makes repeated calls do nothing, e.g. reset() followed by the destructor.
    _fontAtlas = nullptr;
}

void Label::removeAllChildrenDetached() {
    // Letter sprites may outlive the label's children list: they must not keep the pages' atlases.
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
    // _descendants is emptied with the detachment, so later passes see no letter sprites.
    _descendants.clear();
    // Cleanup stops the actions and listeners of every removed child, page batch nodes and text
    // sprites included.
    Node::removeAllChildrenWithCleanup(true);
}

// ---- sources ----

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // The atlas comes with a reference that the label owns and gives back through
    // giveBackFontAtlas; a failed lookup resets the whole label.
    FontAtlas* newAtlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (!newAtlas) {
        reset();
        return false;
    }
    _systemFontDirty = false;
    _labelType = LabelType::TTF;
    // TTF atlases use the A8 shader; setFontAtlas leaves effect and shader alone for TTF, so they
    // are chosen below once _ttfConfig is stored.
    setFontAtlas(newAtlas, ttfConfig.distanceFieldEnabled, true);
    _ttfConfig = ttfConfig;
    // An outline under one pixel counts as none.
    if (_ttfConfig.outlineSize < 1) {
        _currentEffect = LabelEffect::NORMAL;
        updateShaderProgram();
        if (_ttfConfig.distanceFieldEnabled) {
            // E.g. font size 25, kDistanceFieldFontSize 50, content scale 1 gives 0.5: the field
            // is rasterised large and the node is scaled down instead of re-rasterising each size.
            _fontScale = static_cast<float>(_ttfConfig.fontSize) / FontFreeType::kDistanceFieldFontSize *
                         detail::contentScaleFactor();
            Node::setScale(_fontScale);
        }
    } else {
        // Outline and distance field exclude each other here: an outlined label draws plain raster
        // letters with the outline shader.
        _ttfConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currentEffect = LabelEffect::OUTLINE;
        updateShaderProgram();
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FontAtlas* newAtlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!newAtlas) {
        reset();
        return false;
    }
    // The path is stored only once an atlas was obtained.
    _bmFontFilePath = bmfontFilePath;
    _labelType = LabelType::BMFONT;
    setFontAtlas(newAtlas);
    return true;
}

// The common tail of the three setCharMap overloads; a null atlas (a failed cache lookup) resets
// the label.
bool Label::useCharMapAtlas(FontAtlas* atlas) {
    if (!atlas) {
        reset();
        return false;
    }
    // The type is set before setFontAtlas so that it picks the NORMAL effect and updates the
    // shader for this non-TTF label.
    _labelType = LabelType::CHARMAP;
    setFontAtlas(atlas);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile) {
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile));
}

// Only marks the font dirty; updateFont runs at the next visit or size query.
void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont != _systemFontName) {
        _systemFontName = systemFont;
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize) {
    if (fontSize != _systemFontSize) {
        _systemFontSize = fontSize;
        _systemFontDirty = true;
    }
}

// Takes over the reference the caller obtained for the atlas, so the label holds exactly one.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    // E.g. setTTFConfig with an unchanged config gets the same cached atlas with one more
    // reference; that extra reference is given back here.
    if (atlas == _fontAtlas) {
        if (atlas && !FontAtlasCache::releaseFontAtlas(atlas)) {
            atlas->release();
        }
        return;
    }
    giveBackFontAtlas();
    _fontAtlas = atlas;
    // With no atlas nothing is drawn; marking content dirty makes the next update clear the quads
    // and size.
    if (!atlas) {
        _contentDirty = true;
        return;
    }
    // Pages of the previous atlas have nothing to show any more.
    for (std::size_t i = 1; i < _batchNodes.size(); ++i) {
        // Page batch nodes from index 1 on are children of the label; index 0 is the label itself.
        Node::removeChild(_batchNodes[i], true);
    }
    _batchNodes.assign(1, this);

    // Page 0 is drawn by the label's own texture atlas, made on the first atlas with
    // kLabelPageCapacity quads and kept afterwards.
    Texture2D* page0 = atlas->getTexture(0);
    if (_textureAtlas) {
        _textureAtlas->removeAllQuads();
        setTexture(page0);
    } else {
        initWithTexture(page0, kLabelPageCapacity);
    }
    // Made once and retained until reset or the destructor; updateQuads builds no quads without
    // it.
    if (!_reusedLetter) {
        _reusedLetter = Sprite::create();
        _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
        _reusedLetter->retain();
        _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
    }
    _reusedLetter->setBatchNode(this);
    _commonLineHeight = atlas->getCommonLineHeight();
    _contentDirty = true;
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // TTF labels get their effect and shader in setTTFConfig after this returns.
    if (_labelType != LabelType::TTF) {
        _currentEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// ---- text and shape ----

void Label::setString(const std::string& text) {
    // Unchanged text keeps the current layout.
    if (text == _sourceText) {
        return;
    }
    _sourceText = text;
    _contentDirty = true;
    // Decoding into scratch and swapping reuses both buffers' storage on later calls;
    // updateContent decodes _sourceText again anyway.
    if (detail::decodeUTF8(_sourceText, _decodeScratch)) {
        _currentText.swap(_decodeScratch);
    } else {
        // Showing the previous text under the new one would be wrong: show nothing instead.
        log("Label: the text is not valid UTF-8; nothing is shown");
        _currentText.clear();
    }
}

// The width doubles as the wrap width: setDimensions(200, 0) wraps lines at 200; width 0 turns
// wrapping off unless setMaxLineWidth sets it.
void Label::setDimensions(float width, float height) {
    if (width != _labelWidth || height != _labelHeight) {
        _labelWidth = width;
        _labelHeight = height;
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

void Label::setMaxLineWidth(float maxLineWidth) {
    // Only applies when no fixed width is set, since a fixed width already sets the wrap width.
    if (_labelWidth == 0.0f && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment != _horizontalAlignment || vAlignment != _verticalAlignment) {
        _horizontalAlignment = hAlignment;
        _verticalAlignment = vAlignment;
        _contentDirty = true;
    }
}

// Brings the layout up to date first; -1 marks a count not taken yet.
int Label::getStringNumLines() {
    if (_contentDirty) {
        updateContent();
    }
    if (_lineCount == -1) {
        computeStringNumLines();
    }
    return _lineCount;
}

// Counts lines by newlines: "a\nb" gives 2, "a\n" gives 1, "" gives 0.
void Label::computeStringNumLines() {
    const std::size_t length = _currentText.size();
    if (length == 0) {
        _lineCount = 0;
        return;
    }
    int lines = 1;
    // Stopping before the last character keeps a trailing newline from adding an empty line.
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (_currentText[i] == u'\n') {
            ++lines;
        }
    }
    _lineCount = lines;
}

void Label::computeHorizontalKernings() {
    _horizontalKernings.clear();
    // Room kept for a short text's letters, so that a counter gaining a digit (99 to 100) lays out in
    // the storage it has rather than allocating mid-run.
    constexpr std::size_t kKeptLetters = 32;
    // Storage is reserved once; later calls clear without giving capacity back.
    if (_horizontalKernings.capacity() < kKeptLetters) {
        _horizontalKernings.reserve(kKeptLetters);
        _letterRecords.reserve(std::max(_letterRecords.size(), kKeptLetters));
    }
    // Without an atlas or a font the kerning list stays empty.
    if (_fontAtlas && _fontAtlas->getFont()) {
        _fontAtlas->getFont()->computeHorizontalKerning(_currentText, _horizontalKernings);
    }
}

// ---- layout and quads ----

void Label::updateFont() {
    if (_fontAtlas) {
        for (std::size_t i = 1; i < _batchNodes.size(); ++i) {
            Node::removeChild(_batchNodes[i], true);
        }
        _batchNodes.assign(1, this);
        if (_textureAtlas) {
            _textureAtlas->removeAllQuads();
        }
        giveBackFontAtlas();
    }
    _contentDirty = true;
    _systemFontDirty = false;
}

void Label::updateContent() {
    // Decoding runs at every update, so invalid UTF-8 always yields empty text rather than stale
    // letters.
    if (detail::decodeUTF8(_sourceText, _decodeScratch)) {
        _currentText.swap(_decodeScratch);
    } else {
        _currentText.clear();
    }
    computeStringNumLines();
    if (_fontAtlas) {
        computeHorizontalKernings();
    }
    // A previous system-font rendering is discarded; the shadow sprite only exists alongside a
    // text sprite.
    if (_textSprite) {
        Node::removeChild(_textSprite, true);
        _textSprite = nullptr;
        if (_shadowSprite) {
            Node::removeChild(_shadowSprite, true);
            _shadowSprite = nullptr;
        }
    }
    if (_fontAtlas) {
        alignText();
    } else if (_labelType == LabelType::STRING_TEXTURE) {
        // In compatible mode the font definition is kept as it was set, otherwise it is rebuilt
        // from the label's properties.
        if (!_compatibleMode) {
            updateFontDefinitionFromLabel();
        }
        createSpriteWithFontDefinition();
    } else {
        // A letter label whose atlas was purged shows nothing until its font is set again.
        _letterCount = 0;
        if (_textureAtlas) {
            _textureAtlas->removeAllQuads();
        }
        setContentSize(Size::ZERO);
    }
    _contentDirty = false;
}

// Null for pages the label has no batch node for, e.g. textureID -1 or a page whose batch node
// could not be made.
SpriteBatchNode* Label::batchNodeForPage(int page) const {
    if (page < 0 || static_cast<std::size_t>(page) >= _batchNodes.size()) {
        return nullptr;
    }
    return _batchNodes[static_cast<std::size_t>(page)];
}

// Lays the text out in letter quads, one batch node per atlas page; it always returns true.
bool Label::alignText() {
    // Empty text or no atlas: every page is emptied and the size is zero.
    if (!_fontAtlas || _currentText.empty()) {
        _letterCount = 0;
        for (SpriteBatchNode* batchNode : _batchNodes) {
            if (TextureAtlas* atlas = batchNode->getTextureAtlas()) {
                atlas->removeAllQuads();
            }
        }
        setContentSize(Size::ZERO);
        return true;
    }
    for (SpriteBatchNode* batchNode : _batchNodes) {
        batchNode->getTextureAtlas()->removeAllQuads();
    }
    // The atlas renders letters it has not seen yet and may add pages for them.
    _fontAtlas->prepareLetterDefinitions(_currentText);

    // E.g. an atlas with 3 pages and one batch node gains nodes for pages 1 and 2; creation stops
    // at the first failure, and letters on pages without a node are skipped.
    for (std::size_t page = _batchNodes.size(); page < _fontAtlas->getPageCount(); ++page) {
        SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(
            _fontAtlas->getTexture(static_cast<std::intptr_t>(page)), SpriteBatchNode::kDefaultCapacity);
        if (!batchNode) {
            break;
        }
        batchNode->setAnchorPoint(Vec2(0.0f, 1.0f));
        batchNode->setPosition(Vec2::ZERO);
        Node::addChild(batchNode, 0, Node::INVALID_TAG);
        _batchNodes.push_back(batchNode);
    }

    // The first pass places letters on unwrapped lines and sets the content size; when it is wider
    // than the wrap width and multilineText reports a change, the letters are placed again.
    LabelTextFormatter::createStringSprites(this);
    if (_maxLineWidth > 0.0f && _contentSize.width > _maxLineWidth && LabelTextFormatter::multilineText(this)) {
        LabelTextFormatter::createStringSprites(this);
    }
    // A single unwrapped line, or left-aligned lines without a fixed width, keep the positions
    // createStringSprites gave them.
    if (_labelWidth > 0.0f || (_lineCount > 1 && _horizontalAlignment != TextHAlignment::LEFT)) {
        LabelTextFormatter::alignText(this);
    }

    // Letter sprites follow the new text: those whose letter is gone leave (their atlas slot went
    // with the emptied atlas, so they are detached, not removed from it); the others take their
    // letter's image now and its quad index once the quads are built.
    const int textLength = static_cast<int>(_currentText.size());
    for (SpriteBatchNode* batchNode : _batchNodes) {
        // The list is copied, since removing a child changes the original.
        const Vector<Node*> children = batchNode->getChildren(); // removal below changes the list
        for (Node* child : children) {
            const int tag = child->getTag();
            auto* letter = dynamic_cast<Sprite*>(child);
            // Only sprites tagged with a letter index by getLetter are handled; other children are
            // left as they are.
            if (tag < 0 || !letter) {
                continue;
            }
            // E.g. text shortened from 10 letters to 4 removes the sprites tagged 4 to 9.
            const bool hasLetter = tag < textLength && tag < _letterCount &&
                                   _letterRecords[static_cast<std::size_t>(tag)].definition.valid;
            if (!hasLetter) {
                batchNode->removeChild(child, true);
                continue;
            }
            const FontLetterDefinition& def = _letterRecords[static_cast<std::size_t>(tag)].definition;
            letter->setTexture(_fontAtlas->getTexture(def.textureID));
            letter->setTextureRect(Rect(def.U, def.V, def.width, def.height));
        }
    }

    // The quads come after the sprite pass because each letter's atlasIndex is only known once
    // updateQuads has run.
    updateQuads();

    // Each letter sprite takes its new quad index and is marked dirty, so onDraw's updateTransform
    // writes it into that quad.
    for (SpriteBatchNode* batchNode : _batchNodes) {
        for (Node* child : batchNode->getChildren()) {
            const int tag = child->getTag();
            auto* letter = dynamic_cast<Sprite*>(child);
            if (tag >= 0 && letter && tag < _letterCount) {
                letter->setAtlasIndex(_letterRecords[static_cast<std::size_t>(tag)].atlasIndex);
                letter->setDirty(true);
            }
        }
    }
    // Fresh quads take the label's displayed colour.
    updateColor();
    return true;
}

// Appends one quad for each letter that has a glyph to its page's atlas in text order, so
// atlasIndex is the letter's place within that page.
void Label::updateQuads() {
    if (!_reusedLetter) {
        return;
    }
    const float scale = detail::contentScaleFactor();
    SpriteBatchNode* batchNode = nullptr;
    TextureAtlas* atlas = nullptr;
    // The page is looked up only when it changes between letters; -1 forces the lookup for the
    // first letter.
    int page = -1;
    float texelWide = 1.0f;
    float texelHigh = 1.0f;
    V3F_C4B_T2F_Quad quad;
    for (int i = 0; i < _letterCount; ++i) {
        LetterInfo& info = _letterRecords[static_cast<std::size_t>(i)];
        const FontLetterDefinition& def = info.definition;
        if (!def.valid) {
            continue;
        }
        if (def.textureID != page) {
            batchNode = batchNodeForPage(def.textureID);
            atlas = batchNode ? batchNode->getTextureAtlas() : nullptr;
            page = def.textureID;
            const Texture2D* texture = atlas ? atlas->getTexture() : nullptr;
            // A page without a texture gets no quads; all of its letters are skipped.
            if (!texture) {
                atlas = nullptr;
            } else {
                texelWide = static_cast<float>(texture->getPixelsWide());
                texelHigh = static_cast<float>(texture->getPixelsHigh());
            }
        }
        if (!atlas) {
            continue;
        }
        if (atlas->getTotalQuads() == atlas->getCapacity()) {
            // E.g. a full atlas of 30 quads grows to min(kMaxQuads, 41); grown is no larger than
            // the capacity once the capacity reaches kMaxQuads.
            const std::int64_t grown = std::min(TextureAtlas::kMaxQuads, atlas->getCapacity() * 4 / 3 + 1);
            if (grown <= atlas->getCapacity() || !atlas->resizeCapacity(grown)) {
                // A page holds at most kMaxQuads letters: the rest of the text is not drawn.
                if (!_pageFullLogged) {
                    log("Label: a page holds at most %lld letters; the rest of the text is not drawn",
                        static_cast<long long>(TextureAtlas::kMaxQuads));
                    _pageFullLogged = true;
                }
                // The letter is marked as having no quad.
                info.atlasIndex = static_cast<std::int32_t>(Sprite::kIndexNotInitialized);
                continue;
            }
        }
        letterQuad(info.position, def, scale, texelWide, texelHigh, quad);
        // The index is the quad count before insertion, so the quad is appended at the end.
        const std::int64_t index = atlas->getTotalQuads();
        info.atlasIndex = static_cast<std::int32_t>(index);
        atlas->insertQuad(&quad, index);
    }
}

void Label::letterQuad(const Vec2& position, const FontLetterDefinition& def, float scale, float pagePixelsWide,
                       float pagePixelsHigh, V3F_C4B_T2F_Quad& quad) {
    // The quad a sprite anchored at its top-left corner (0, 1) would write for the letter's rectangle
    // at the letter's position, with the same arithmetic step by step, so every vertex comes out
    // bit for bit as the sprite's would (the translation-only 2-D transform of an unscaled, unturned
    // node, its corners, and the texture coordinates of an unrotated, unflipped rectangle).
    const float width = def.width;
    const float height = def.height;
    const float anchorY = height; // the anchor (0, 1) in points
    // A zero-height letter skips the shift, exactly as the sprite's arithmetic would.
    const bool anchorShifts = std::fabs(anchorY) >= FLT_EPSILON;
    const float m0 = 1.0f;
    const float m1 = 0.0f;
    const float m4 = -0.0f;
    const float m5 = 1.0f;
    const float throughX = m0 * -0.0f + m4 * -anchorY;
    const float throughY = m1 * -0.0f + m5 * -anchorY;
    float x = position.x;
    float y = position.y;
    if (anchorShifts) {
        x -= 0.0f;
        y -= anchorY;
    }
    // E.g. position (10, 50), letter 8 x 12: y becomes 38, m12 = 10 and m13 = -12 + 50 = 38, so bl
    // is (10, 38) and tr is (18, 50); the top-left corner sits on the letter's position.
    const float m12 = throughX + (x + 0.0f);
    const float m13 = throughY + (y + anchorY);
    const float x1 = 0.0f;
    const float y1 = 0.0f;
    const float x2 = x1 + width;
    const float y2 = y1 + height;
    auto corner = [&](float cx, float cy) { return Vec3(m12 + cx * m0 + cy * m4, m13 + cx * m1 + cy * m5, 0.0f); };
    quad.bl.vertices = corner(x1, y1);
    quad.br.vertices = corner(x2, y1);
    quad.tl.vertices = corner(x1, y2);
    quad.tr.vertices = corner(x2, y2);

    // U, V and the size are in points; times the content scale they become page pixels, then
    // fractions of the page, e.g. U 100, scale 2, page 512 wide gives left 200 / 512.
    const float u = def.U * scale;
    const float v = def.V * scale;
    const float left = u / pagePixelsWide;
    const float right = (u + width * scale) / pagePixelsWide;
    // Texture rows count from the top, so the top vertices take v and the bottom ones v + height.
    const float top = v / pagePixelsHigh;
    const float bottom = (v + height * scale) / pagePixelsHigh;
    quad.bl.texCoords = {left, bottom};
    quad.br.texCoords = {right, bottom};
    quad.tl.texCoords = {left, top};
    quad.tr.texCoords = {right, top};
}

// Records are indexed by sprite index and grown on demand, never shrunk; each call adds one to
// _letterCount, and the result tells whether the letter has a glyph.
bool Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex) {
    while (static_cast<std::size_t>(spriteIndex) >= _letterRecords.size()) {
        _letterRecords.emplace_back();
    }
    LetterInfo& info = _letterRecords[static_cast<std::size_t>(spriteIndex)];
    info.definition = letterDef;
    info.position = point;
    info.contentSize = Size(letterDef.width, letterDef.height);
    ++_letterCount;
    return letterDef.valid;
}

// The slot is counted but marked as having no glyph, so updateQuads and getLetter skip it.
bool Label::recordPlaceholderInfo(int spriteIndex) {
    while (static_cast<std::size_t>(spriteIndex) >= _letterRecords.size()) {
        _letterRecords.emplace_back();
    }
    _letterRecords[static_cast<std::size_t>(spriteIndex)].definition.valid = false;
    ++_letterCount;
    return false;
}

// ---- letters as sprites ----

Sprite* Label::getLetter(int letterIndex) {
    // Labels rendered as a system-font texture have no separate letters.
    if (_systemFontDirty || _labelType == LabelType::STRING_TEXTURE) {
        return nullptr;
    }
    if (_contentDirty) {
        updateContent();
    }
    // A text sprite means system-font rendering; indexes outside the recorded letters get null.
    if (_textSprite || !_fontAtlas || letterIndex < 0 || letterIndex >= _letterCount) {
        return nullptr;
    }
    const LetterInfo& info = _letterRecords[static_cast<std::size_t>(letterIndex)];
    // Letters without a glyph, and letters left without a quad, get null.
    if (!info.definition.valid || info.atlasIndex < 0) {
        return nullptr;
    }
    // A sprite already made for this letter on any page is returned again.
    for (SpriteBatchNode* batchNode : _batchNodes) {
        if (auto* existing = dynamic_cast<Sprite*>(batchNode->getChildByTag(letterIndex))) {
            return existing;
        }
    }
    SpriteBatchNode* batchNode = batchNodeForPage(info.definition.textureID);
    if (!batchNode) {
        return nullptr;
    }
    const Rect rect(info.definition.U, info.definition.V, info.definition.width, info.definition.height);
    Sprite* letter = Sprite::createWithTexture(_fontAtlas->getTexture(info.definition.textureID), rect);
    if (!letter) {
        return nullptr;
    }
    letter->setBatchNode(batchNode);
    // The letter's position is its top-left corner, so the sprite is centred on the rectangle:
    // position (10, 50) with size 8 x 12 gives (14, 44).
    letter->setPosition(Vec2(info.position.x + rect.size.width / 2.0f, info.position.y - rect.size.height / 2.0f));
    letter->setOpacity(_realOpacity);
    // The sprite takes over the quad already in the atlas at atlasIndex rather than adding one;
    // its tag is the letter index that alignText looks up.
    batchNode->addSpriteWithoutQuad(letter, info.atlasIndex, letterIndex);
    return letter;
}

// ---- size ----

const Size& Label::getContentSize() const {
    // Font first, then content, in the same order as visit.
    auto* self = const_cast<Label*>(this); // the layout is computed lazily on the first question
    if (_systemFontDirty) {
        self->updateFont();
    }
    if (_contentDirty) {
        self->updateContent();
    }
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    // The content size is brought up to date before Node computes the box from it.
    getContentSize();
    return Node::getBoundingBox();
}

// Children added through the label are ignored; only its own pages and sprites are attached.
void Label::addChild(Node*, int, int) {}

// ---- colour ----

void Label::updateColor() {
    // Without a texture atlas (a label that never had a font atlas) there are no quads to colour.
    if (!_textureAtlas) {
        return;
    }
    // One colour is written to every corner of every quad on every page.
    const Color4B color = detail::quadColor(_displayedColor, _displayedOpacity, _isOpacityModifyRGB);
    for (SpriteBatchNode* batchNode : _batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (!atlas) {
            continue;
        }
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const std::int64_t count = atlas->getTotalQuads();
        for (std::int64_t i = 0; i < count; ++i) {
            quads[i].bl.colors = color;
            quads[i].br.colors = color;
            quads[i].tl.colors = color;
            quads[i].tr.colors = color;
            atlas->updateQuad(&quads[i], i);
        }
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    // E.g. real red 200 under parent red 128 gives 200 * 128 / 255 = 100.4, stored as 100.
    _displayedColor.r = static_cast<std::uint8_t>(_realColor.r * parentColor.r / 255.0f);
    _displayedColor.g = static_cast<std::uint8_t>(_realColor.g * parentColor.g / 255.0f);
    _displayedColor.b = static_cast<std::uint8_t>(_realColor.b * parentColor.b / 255.0f);
    updateColor();
    if (_textSprite) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowSprite) {
            _shadowSprite->updateDisplayedColor(_displayedColor);
        }
    }
}

void Label::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    // Displayed opacity combines the same way, e.g. 255 under 128 gives 128.
    _displayedOpacity = static_cast<std::uint8_t>(_realOpacity * parentOpacity / 255.0f);
    updateColor();
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowSprite) {
            _shadowSprite->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    if (isOpacityModifyRGB != _isOpacityModifyRGB) {
        _isOpacityModifyRGB = isOpacityModifyRGB;
        updateColor();
    }
}

// ---- drawing ----

void Label::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // Invisible labels, empty source text and passes that skip the label do no layout work at all.
    if (!_visible || _sourceText.empty() || !isVisitableInPass(renderer)) {
        return;
    }
    if (_systemFontDirty) {
        updateFont();
    }
    if (_contentDirty) {
        updateContent();
    }
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // The shadow transform is taken by moving the label by the shadow offset, reading its
    // node-to-parent transform and moving it back; it is recomputed only when the offset or the
    // transform changed.
    if (_shadowEnabled && _shadowBlurRadius <= 0 && (_shadowDirty || (flags & FLAGS_DIRTY_MASK))) {
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        markTransformDirty();
        _shadowTransform = parentTransform * getNodeToParentTransform();
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        // Marked dirty again so the label's own transform is recomputed without the offset.
        markTransformDirty();
        _shadowDirty = false;
    }

    pushVisitTransform(renderer, _modelViewTransform);
    // System-font labels draw their text sprite; letter labels queue the custom command.
    if (_textSprite) {
        drawTextSprite(renderer, flags);
    } else {
        draw(renderer, _modelViewTransform, flags);
    }
    popVisitTransform(renderer);
}

void Label::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    if (!renderer) {
        return;
    }
    // Content-size changes count too: a label laid out after its first visibility test must not
    // stay culled with the old size.
    if (flags & FLAGS_DIRTY_MASK) {
        // The visibility result is kept and reused on frames where neither transform nor content
        // changed.
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) {
        return;
    }
    // Stored for onDraw, which the renderer runs later through the queued command.
    _drawRenderer = renderer;
    _drawTransform = transform;
    _drawTransformUpdated = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
    _customCommand.init(_globalZOrder, transform, flags);
    renderer->addCommand(&_customCommand);
}

void Label::onDraw(const Mat4& transform, bool) {
    // Nothing is drawn when the only page is the label's own and it holds no quads.
    if (!_textureAtlas || (_batchNodes.size() == 1 && _textureAtlas->getTotalQuads() == 0)) {
        return;
    }
    GLProgram* program = getGLProgram();
    if (!program) {
        return;
    }
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // Only TTF labels set the text colour uniform.
    if (_labelType == LabelType::TTF) {
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
    }
    if (_currentEffect == LabelEffect::OUTLINE || _currentEffect == LabelEffect::GLOW) {
        program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                          _effectColorF.a);
    }
    // The shadow is drawn first so the text covers it.
    if (_shadowEnabled && _shadowBlurRadius <= 0) {
        drawShadowWithoutBlur();
    }
    // The label's own transform is set after the shadow pass, which set the shadow transform.
    program->setUniformsForBuiltins(transform, _drawRenderer->getRenderPass());
    // Letter sprites write their current transform into their quads, so moved or turned letters
    // show as they are.
    for (SpriteBatchNode* batchNode : _batchNodes) {
        for (Node* child : batchNode->getChildren()) {
            if (child->getTag() >= 0) {
                child->updateTransform();
            }
        }
    }
    drawAllPages();
}

// Counts one batch and six vertices for each quad of every non-empty page, e.g. 12 letters give 72
// vertices.
void Label::drawAllPages() {
    for (SpriteBatchNode* batchNode : _batchNodes) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        atlas->drawQuads();
        if (atlas->getTotalQuads() > 0) {
            _drawRenderer->addDrawnBatches(1);
            _drawRenderer->addDrawnVertices(atlas->getTotalQuads() * 6);
        }
    }
}

void Label::drawShadowWithoutBlur() {
    const Color3B oldColor = _realColor;
    const std::uint8_t oldOpacity = _displayedOpacity;
    // E.g. a shadow opacity of 0.5 on a displayed opacity of 200 gives 100.
    _displayedOpacity = static_cast<std::uint8_t>(_shadowOpacity * _displayedOpacity);
    // setColor rewrites the quads in the shadow colour; the old colour and opacity are restored at
    // the end.
    setColor(_shadowColor);

    getGLProgram()->setUniformsForBuiltins(_shadowTransform, _drawRenderer->getRenderPass());
    for (SpriteBatchNode* batchNode : _batchNodes) {
        for (Node* child : batchNode->getChildren()) {
            if (child->getTag() >= 0) {
                child->updateTransform();
            }
        }
    }
    drawAllPages();

    // Opacity is restored before setColor so the quads get back both the original colour and the
    // original opacity.
    _displayedOpacity = oldOpacity;
    setColor(oldColor);
}

// The text comes from the decoded UTF-16 letters; the 64-byte buffer holds only the prefix with
// the tag.
std::string Label::getDescription() const {
    std::string utf8;
    StringUtils::UTF16ToUTF8(_currentText, utf8);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "<Label | Tag = %d, Label = '", _tag);
    return buffer + utf8 + "'>";
}

} // namespace gale

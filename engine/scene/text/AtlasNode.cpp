/*
 * Draws fixed-size tiles cut from one texture through an owned texture atlas; LabelAtlas maps each
 * byte of a string to one tile. initWithTexture checks the tile size, makes the atlas and counts
 * the whole tiles per row and column. It also picks the blend function and opacity-modify mode
 * from the texture. draw queues one quad command over the first _quadsToDraw quads. Colours keep
 * the caller's uncomputed colour and, when opacity modifies RGB, pass Node that colour scaled by
 * the displayed opacity. LabelAtlas::setString grows the atlas when needed, rewrites the quads and
 * sizes the node to the string's width.
 */
#include "scene/text/AtlasNode.h"

#include "core/Log.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/text/internal/QuadColor.h"
#include "scene/text/internal/TextSupport.h"

#include <cstdio>
#include <new>

namespace gale {

// ---- AtlasNode ----

AtlasNode::~AtlasNode() {
    // The atlas is held by a raw pointer that this node owns, so it is released here and also when
    // init replaces it.
    if (_textureAtlas) {
        _textureAtlas->release();
    }
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    // The grid is measured by dividing by the tile size.
    if (!texture || tileWidth <= 0 || tileHeight <= 0 || itemsToRender < 0) {
        log("AtlasNode: cannot cut tiles of %d x %d from %s", tileWidth, tileHeight,
            texture ? "the texture" : "a null texture");
        return false;
    }
    auto* textureAtlas = new (std::nothrow) TextureAtlas();
    if (!textureAtlas || !textureAtlas->initWithTexture(texture, itemsToRender)) {
        log("AtlasNode: cannot make a texture atlas of %d quads", itemsToRender);
        // A failed atlas is released, and the node keeps whatever atlas it had before.
        if (textureAtlas) {
            textureAtlas->release();
        }
        return false;
    }
    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    // updateBlendFunc calls setOpacityModifyRGB, which reads getColor; with the flag true that
    // returns _uncomputedColor, so setting white first makes the colour start out as white.
    _uncomputedColor = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    if (_textureAtlas) {
        _textureAtlas->release();
    }
    _textureAtlas = textureAtlas;
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColorNoMVP));
    return true;
}

// Partial tiles are dropped by the integer cast. A 256 x 128 texture with 16 x 32 tiles gives 16
// per row and 4 per column. When the content scale is ignored, the texture's pixel size is used
// instead.
void AtlasNode::calculateMaxItems() {
    const Texture2D* texture = _textureAtlas->getTexture();
    Size size = texture->getContentSize();
    if (_ignoreContentScaleFactor) {
        size = texture->getContentSizeInPixels();
    }
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
}

void AtlasNode::updateBlendFunc() {
    _blendFunc = blendFuncForTexture(_textureAtlas->getTexture());
    // Only a premultiplied-alpha blend makes opacity scale the RGB channels.
    setOpacityModifyRGB(_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED);
}

Texture2D* AtlasNode::getTexture() const { return _textureAtlas ? _textureAtlas->getTexture() : nullptr; }

void AtlasNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) {
        return;
    }
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _isOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    Texture2D* texture = getTexture();
    // Nothing is queued without a renderer, without a texture, or with no quads to draw.
    if (!renderer || !texture || _quadsToDraw <= 0) {
        return;
    }
    _quadCommand.init(_globalZOrder, texture->getName(), getGLProgramState(), _blendFunc, _textureAtlas->getQuads(),
                      _quadsToDraw, transform, flags);
    renderer->addCommand(&_quadCommand);
}

void AtlasNode::setColor(const Color3B& color) {
    _uncomputedColor = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        // The operands are promoted to int, so nothing overflows before the division. Red 200 at
        // displayed opacity 128 gives 200 * 128 / 255 = 100, truncated.
        shown.r = static_cast<std::uint8_t>(color.r * _displayedOpacity / 255);
        shown.g = static_cast<std::uint8_t>(color.g * _displayedOpacity / 255);
        shown.b = static_cast<std::uint8_t>(color.b * _displayedOpacity / 255);
    }
    Node::setColor(shown);
}

// While opacity modifies RGB, Node holds the scaled colour, so the caller's own colour is returned
// instead.
const Color3B& AtlasNode::getColor() const { return _isOpacityModifyRGB ? _uncomputedColor : Node::getColor(); }

void AtlasNode::setOpacity(std::uint8_t opacity) {
    Node::setOpacity(opacity);
    // Re-applying the uncomputed colour keeps the scaled RGB in step with the new opacity.
    if (_isOpacityModifyRGB) {
        setColor(_uncomputedColor);
    }
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // The colour is read before the flag flips, so the colour the caller sees survives the mode
    // change.
    const Color3B oldColor = getColor();
    _isOpacityModifyRGB = value;
    setColor(oldColor);
}

// ---- LabelAtlas ----

LabelAtlas* LabelAtlas::create() {
    auto* label = new LabelAtlas();
    label->autorelease();
    return label;
}

bool LabelAtlas::initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    // The atlas starts with room for exactly as many quads as the string has bytes.
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(string.size()))) {
        return false;
    }
    // Set before setString because updateAtlasValues reads it to pick each tile.
    _firstCharacter = startCharMap;
    setString(string);
    return true;
}

void LabelAtlas::setString(const std::string& label) {
    if (!_textureAtlas) {
        _string = label;
        return;
    }
    const auto length = static_cast<std::int64_t>(label.size());
    // The capacity grows only when the length exceeds both the quads in use and the capacity. If
    // the resize fails, the message is logged and the old string and quads stay.
    if (length > _textureAtlas->getTotalQuads() && length > _textureAtlas->getCapacity() &&
        !_textureAtlas->resizeCapacity(length)) {
        log("LabelAtlas: no room for %lld characters", static_cast<long long>(length));
        return;
    }
    _string = label;
    updateAtlasValues();
    // The width is one tile per byte: 5 characters of 12 x 20 tiles give 60 x 20.
    setContentSize(Size(static_cast<float>(length * _itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues() {
    // _itemsPerRow is 0 when the texture is narrower than one tile, and the division further down
    // needs it to be non-zero.
    if (_itemsPerRow == 0 || !_textureAtlas) {
        return;
    }
    const std::int64_t length = static_cast<std::int64_t>(_string.size());
    if (length > _textureAtlas->getCapacity()) {
        return; // setString grows the capacity first
    }
    const Texture2D* texture = _textureAtlas->getTexture();
    // Tile sizes are in points; multiplying by the scale gives pixels, which are then divided by
    // the texture's pixel size to get texture coordinates from 0 to 1.
    const float scale = _ignoreContentScaleFactor ? 1.0f : detail::contentScaleFactor();
    const float itemWidthInPixels = static_cast<float>(_itemWidth) * scale;
    const float itemHeightInPixels = static_cast<float>(_itemHeight) * scale;
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);

    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (std::int64_t i = 0; i < length; ++i) {
        // Unsigned, so any start character wraps into a cell rather than overflowing.
        const int cell = static_cast<int>(
            (static_cast<unsigned char>(_string[i]) - static_cast<unsigned>(_firstCharacter)) & 0xFFu);
        const int row = cell / _itemsPerRow;
        const int column = cell - row * _itemsPerRow;
        const float left = static_cast<float>(column) * itemWidthInPixels / textureWide;
        const float right = left + itemWidthInPixels / textureWide;
        const float top = static_cast<float>(row) * itemHeightInPixels / textureHigh;
        const float bottom = top + itemHeightInPixels / textureHigh;
        // Quads are laid left to right in local space, each one tile wide, from y = 0 to the tile
        // height, with the texture's top row at the top edge.
        const float x0 = static_cast<float>(i * _itemWidth);
        const float x1 = static_cast<float>((i + 1) * _itemWidth);
        const auto height = static_cast<float>(_itemHeight);

        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl = {Vec3(x0, height, 0.0f), color, Tex2F{left, top}};
        quad.bl = {Vec3(x0, 0.0f, 0.0f), color, Tex2F{left, bottom}};
        quad.tr = {Vec3(x1, height, 0.0f), color, Tex2F{right, top}};
        quad.br = {Vec3(x1, 0.0f, 0.0f), color, Tex2F{right, bottom}};
    }
    // The quads in use only grow here. A shorter string leaves extra quads in the atlas, but
    // _quadsToDraw, set by setString, limits what is drawn.
    const std::int64_t totalQuads = _textureAtlas->getTotalQuads();
    if (length > totalQuads) {
        _textureAtlas->increaseTotalQuadsWith(length - totalQuads);
    }
}

void LabelAtlas::updateColor() {
    if (!_textureAtlas) {
        return;
    }
    const Color4B color = detail::quadColor(_displayedColor, _displayedOpacity, _isOpacityModifyRGB);
    // Bounded by both counts so that no quad beyond the ones in use, or beyond the string, is
    // touched.
    const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(_string.size()),
                                                      _textureAtlas->getTotalQuads());
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (std::int64_t i = 0; i < count; ++i) {
        // Each quad is copied, given the new colour on all four corners and written back through
        // updateQuad.
        V3F_C4B_T2F_Quad quad = quads[i];
        quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
        _textureAtlas->updateQuad(&quad, i);
    }
}

std::string LabelAtlas::getDescription() const {
    char text[64];
    // The fixed prefix fits in 64 bytes even with the widest int tag; the label itself is appended
    // as a std::string, so its length is not limited by this buffer.
    std::snprintf(text, sizeof(text), "<LabelAtlas | Tag = %d, Label = '", _tag);
    return text + _string + "'>";
}

} // namespace gale

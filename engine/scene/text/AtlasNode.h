// AtlasNode - a node that draws a run of quads cut from one texture, all in one quad command; and
// LabelAtlas, the atlas node that shows a one-byte-per-character string through a character map
// (the director's statistics display is made of three). Main thread only.
#pragma once

#include "renderer/QuadCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

#include <string>

namespace gale {

class TextureAtlas;

/// What a label shows, for nodes that show text.
class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

class AtlasNode : public Node, public TextureProtocol {
public:
    /// False (logged) for a null texture, tile sizes of 0 or less, or a texture atlas that cannot be
    /// made.
    bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

    /// Rebuilds the quads; nothing in the base.
    virtual void updateAtlasValues() {}
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    void setOpacity(std::uint8_t opacity) override;
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    /// Measures the grid in texture pixels instead of points (set before initialising).
    void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; } // borrowed
    std::ptrdiff_t getQuadsToDraw() const { return _quadsToDraw; }
    int getItemsPerRow() const { return _itemsPerRow; }
    int getItemsPerColumn() const { return _itemsPerColumn; }

protected:
    AtlasNode() = default;
    ~AtlasNode() override;

    void calculateMaxItems();
    void updateBlendFunc();

    int _itemsPerRow = 0;
    int _itemsPerColumn = 0;
    int _itemWidth = 0;
    int _itemHeight = 0;
    Color3B _uncomputedColor = Color3B::WHITE;
    TextureAtlas* _textureAtlas = nullptr; // owned
    bool _isOpacityModifyRGB = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    std::ptrdiff_t _quadsToDraw = 0;
    bool _ignoreContentScaleFactor = false;
    QuadCommand _quadCommand;
};

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    /// A new, uninitialised label atlas, autoreleased.
    static LabelAtlas* create();

    /// False when the atlas node cannot be initialised.
    bool initWithString(const std::string& string, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);

    void updateAtlasValues() override;
    void setString(const std::string& label) override;
    const std::string& getString() const override { return _string; }
    std::string getDescription() const override;

protected:
    void updateColor() override;

private:
    LabelAtlas() = default;

    std::string _string;
    int _firstCharacter = 0;
};

} // namespace gale

// Label - the node that shows a text. Its letters come from a TrueType font, a bitmap-font
// description or a character map (each letter one quad of a font-atlas page, all drawn in one custom
// command; the label is the batch node of page 0 and every further page gets a child batch node), or
// from the platform's system font (the whole text drawn by Device into one texture shown through a
// child sprite). Setters only mark the label dirty; the text is laid out at the next visit or size
// query. Main thread only.
// Ownership: the label holds one font-atlas cache reference while it has an atlas, and retains the
// sprite it reuses to build letter quads. Letter sprites handed out by getLetter are its children.
#pragma once

#include "scene/sprites/SpriteBatchNode.h"
#include "scene/text/AtlasNode.h"
#include "scene/text/Font.h"

#include "core/Mat4.h"
#include "core/Types.h"
#include "renderer/CustomCommand.h"
#include "renderer/Device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gale {

class EventListenerCustom;
class FontAtlas;
class Sprite;
class Texture2D;

enum class LabelEffect : std::int32_t { NORMAL = 0, OUTLINE = 1, GLOW = 3 };

class Label : public SpriteBatchNode, public LabelProtocol {
public:
    enum class LabelType : std::int32_t { TTF = 0, BMFONT = 1, CHARMAP = 2, STRING_TEXTURE = 3 };

    /// One laid-out UTF-16 code unit; a line break or a letter the font lacks has an invalid definition.
    struct LetterInfo {
        FontLetterDefinition definition;
        Vec2 position;    // top-left of the letter's quad in the label (points)
        Size contentSize; // the definition's width and height
        std::int32_t atlasIndex = 0;
    };

    /// A label drawing the file's letters at the size (truncated), or null when the file is missing or
    /// the font cannot be made.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    /// A label drawn by the platform's system font. Null only when memory runs out.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);

    // The letters' source. Each returns false after resetting the label to the system font
    // ("Helvetica", 12) when the font cannot be made.
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _ttfConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFontName; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }

    // Text and shape.
    /// UTF-8 text. Text that is not valid UTF-8 is kept as the source text but nothing is shown (logged).
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _sourceText; }
    int getStringLength() const { return static_cast<int>(_currentText.size()); }
    /// Width and height in points (0: unconstrained); the width also becomes the maximum line width.
    void setDimensions(float width, float height);
    Size getDimensions() const { return Size(_labelWidth, _labelHeight); }
    /// Ignored while a label width is set.
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _horizontalAlignment; }
    TextVAlignment getVerticalAlignment() const { return _verticalAlignment; }

    // Effects.
    /// Letter labels send it at every draw; system-font labels re-render at the next visit.
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    /// The blur radius is accepted and ignored: shadows are hard.
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    /// A size below 1 only stores the colour.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    /// TrueType labels only; switches them to a distance-field atlas.
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();
    LabelEffect getLabelEffectType() const { return _currentEffect; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    const Size& getShadowOffset() const { return _shadowOffset; } // pixels
    int getShadowBlurRadius() const { return _shadowBlurRadius; }
    int getOutlineSize() const { return _outlineSize; }

    /// Lays the text out when dirty. The letter's sprite (a child tagged with the index; moving or
    /// recolouring it moves or recolours its letter), or null for a system-font label, an index
    /// outside the laid-out letters or a letter without a definition.
    virtual Sprite* getLetter(int letterIndex);

    /// Describes a system-font text explicitly; the label stops deriving it from its own settings.
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }

    /// Installs an atlas, taking over one reference to it (given back to the cache, or released when
    /// the cache does not hold it). The same atlas again only gives the extra reference back.
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; } // borrowed
    /// Rebuilds the layout and the quads now.
    virtual void updateContent();
    /// Chooses the GL program for the effect and the atlas flags.
    virtual void updateShaderProgram();

    LabelType getLabelType() const { return _labelType; }
    float getCommonLineHeight() const { return _commonLineHeight; }
    int getStringNumLines();
    float getFontScale() const { return _fontScale; }
    /// The letter records of the last layout: the first getLetterCount() are current.
    const std::vector<LetterInfo>& getLetterRecords() const { return _letterRecords; }
    int getLetterCount() const { return _letterCount; }
    /// The laid-out UTF-16 text (with the line breaks wrapping inserted).
    const std::u16string& getCurrentUTF16String() const { return _currentText; }
    /// The system-font text sprite (a child), or null.
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowSprite; }
    /// The batch node of each atlas page; page 0 is the label itself.
    const std::vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }

    // Node.
    /// "<Label | Tag = %d, Label = '%s'>".
    std::string getDescription() const override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    using SpriteBatchNode::addChild;
    /// Nothing: letters own the tags.
    void addChild(Node* child, int zOrder, int tag) override;
    void sortAllChildren() override {}
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setBlendFunc(const BlendFunc& blendFunc) override;
    // Distance-field labels keep the font scale out of what callers see.
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    float getScaleX() const override;
    float getScaleY() const override;

protected:
    /// Takes a char-map atlas: false, with the label reset, when there is none.
    bool useCharMapAtlas(FontAtlas* atlas);
    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false, bool useA8Shader = false);
    ~Label() override;

    void updateColor() override;

    friend class LabelTextFormatter;

    void reset();
    /// Returns the atlas reference the label holds and forgets the atlas.
    void giveBackFontAtlas();
    /// Removes every child, detaching letter sprites from their pages first.
    void removeAllChildrenDetached();
    void updateFont();
    bool alignText();
    void updateQuads();
    static void letterQuad(const Vec2& position, const FontLetterDefinition& def, float scale, float pagePixelsWide,
                           float pagePixelsHigh, V3F_C4B_T2F_Quad& quad);
    void computeStringNumLines();
    void computeHorizontalKernings();
    bool recordLetterInfo(const Vec2& point, const FontLetterDefinition& letterDef, int spriteIndex);
    bool recordPlaceholderInfo(int spriteIndex);
    void onDraw(const Mat4& transform, bool transformUpdated);
    void drawShadowWithoutBlur();
    /// Draws the quads of every page, counting the draw calls on the renderer.
    void drawAllPages();
    void createSpriteWithFontDefinition();
    void drawTextSprite(Renderer* renderer, std::uint32_t parentFlags);
    void updateFontDefinitionFromLabel();
    void applyShadowToSprite(Sprite* sprite);
    /// The batch node of an atlas page, or null.
    SpriteBatchNode* batchNodeForPage(int page) const;

    std::string _bmFontFilePath;
    bool _isOpacityModifyRGB = false;
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFontName = "Helvetica";
    float _systemFontSize = 12.0f;
    LabelType _labelType = LabelType::STRING_TEXTURE;
    std::vector<SpriteBatchNode*> _batchNodes; // not retained: the label and its children
    FontAtlas* _fontAtlas = nullptr;           // one cache reference held
    std::vector<LetterInfo> _letterRecords;
    TTFConfig _ttfConfig;
    Sprite* _textSprite = nullptr; // a child
    FontDefinition _fontDefinition;
    bool _compatibleMode = false;
    Sprite* _reusedLetter = nullptr; // retained
    Rect _reusedRect;
    int _letterCount = 0;
    float _commonLineHeight = 0.0f;
    std::vector<int> _horizontalKernings; // one per code unit; empty when the font has none
    float _maxLineWidth = 0.0f;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    TextHAlignment _horizontalAlignment;
    TextVAlignment _verticalAlignment;
    int _lineCount = -1;
    std::u16string _currentText;
    std::u16string _decodeScratch; // reused so an unchanged-length text allocates nothing
    std::string _sourceText;
    float _fontScale = 1.0f;
    bool _useDistanceField = false;
    bool _useA8Shader = false;

    LabelEffect _currentEffect = LabelEffect::NORMAL;
    Color4B _effectColor = Color4B(0, 0, 0, 0);
    Color4F _effectColorF = Color4F(0, 0, 0, 1);
    std::int32_t _uniformEffectColor = -1;
    std::int32_t _uniformTextColor = -1;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset; // pixels
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor = Color3B(0, 0, 0);
    float _shadowOpacity = 0.0f;
    Sprite* _shadowSprite = nullptr; // a child
    int _outlineSize = 0;
    Color4B _textColor = Color4B(255, 255, 255, 255);
    Color4F _textColorF = Color4F(1, 1, 1, 1);

    CustomCommand _customCommand;
    Mat4 _drawTransform; // what the queued command draws with (the callback captures only the label)
    bool _drawTransformUpdated = false;
    Renderer* _drawRenderer = nullptr; // the renderer of the queued command; its pass gives the projection
    bool _blendFuncDirty = false;
    bool _pageFullLogged = false;
    bool _insideBounds = true;

    EventListenerCustom* _purgeTextureListener = nullptr; // owned by the event dispatcher
    EventListenerCustom* _resetTextureListener = nullptr;
};

/// The label's text layout, run only from Label::alignText: turns the label's current UTF-16 text into
/// positioned letter records from the atlas's letter definitions, the kerning and the line height
/// (pixels in, points out); breaks lines so none is wider than the maximum line width (at spaces for
/// Western text, between characters for CJK); shifts lines for centre or right alignment. It works on
/// the label's own fields, so it is declared and built with the label (LabelTextFormatter.cpp).
class LabelTextFormatter {
public:
    /// Fills the label's letter records and content size. False for an empty text, and for a font
    /// whose line height is not above 0 (nothing is placed; the content size becomes 0 x 0).
    static bool createStringSprites(Label* label);
    /// Rewrites the label's text with the line breaks wrapping needs. Letters the font lacks are
    /// dropped from the text. Always true.
    static bool multilineText(Label* label);
    /// Shifts each line so that its last letter ends at the content width (right) or the line sits
    /// in the middle (centre). Always true.
    static bool alignText(Label* label);
};

} // namespace gale

// Label - text colour, outline, glow and shadow, the GL program for each, distance-field scale, and
// the system-font path (the text drawn by the platform into one texture shown by a child sprite).
#include "scene/text/Label.h"

#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scene/sprites/Sprite.h"
#include "scene/text/internal/TextSupport.h"

#include <new>

namespace gale {

namespace {

// Divides each 0–255 channel by 255, so 255 becomes 1.0 and 128 about 0.502.
Color4F toFloat(const Color4B& color) {
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

} // namespace

// Picks the program for the current effect and the distance-field or A8 state, then rereads the
// uniform locations from whatever program the label holds afterwards. A glow without distance
// field picks no name, so the old program stays and only its text-colour location is refreshed.
void Label::updateShaderProgram() {
    const char* programName = nullptr;
    bool effectUniform = false;
    switch (_currentEffect) {
    case LabelEffect::NORMAL:
        // Distance field wins over the A8 shader; with neither, the plain position-texture-colour
        // program is used.
        programName = _useDistanceField ? kShaderLabelDFNormal
                      : _useA8Shader    ? kShaderLabelNormal
                                        : kShaderPositionTextureColor;
        break;
    case LabelEffect::OUTLINE:
        programName = kShaderLabelOutline;
        effectUniform = true;
        break;
    case LabelEffect::GLOW:
        // Glow has a program only for distance-field text; otherwise programName stays null and
        // the program state is left as it was.
        if (_useDistanceField) {
            programName = kShaderLabelDFGlow;
            effectUniform = true;
        }
        break;
    }
    if (programName) {
        if (GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(programName)) {
            setGLProgramState(state);
        }
    }
    GLProgram* program = getGLProgram();
    if (!program) {
        return;
    }
    // u_effectColor is looked up only for outline and glow, so under NORMAL _uniformEffectColor
    // keeps its earlier value.
    if (effectUniform) {
        _uniformEffectColor = program->getUniformLocationForName("u_effectColor");
    }
    _uniformTextColor = program->getUniformLocationForName("u_textColor");
}

void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    _textColorF = toFloat(color);
    // In compatible mode the definition is not rebuilt from the text colour; taking the colour into it
    // here makes the next visit render once instead of at every visit.
    if (_compatibleMode && _labelType == LabelType::STRING_TEXTURE && !_fontAtlas) {
        _fontDefinition._fillColor = Color3B(color.r, color.g, color.b);
        _fontDefinition._fillAlpha = color.a;
        _contentDirty = true;
    }
}

// The colour is stored even for a size below 1, but the early return leaves the effect and
// _outlineSize unchanged, so a size of 0 only sets the colour used by a later outline.
void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effectColor = outlineColor;
    _effectColorF = toFloat(outlineColor);
    if (outlineSize < 1) {
        return;
    }
    _outlineSize = outlineSize;
    // Only TTF labels rebuild their font config, and only when the size differs; the program is
    // refreshed after the config changes. Other label types only record the size and effect, which
    // updateFontDefinitionFromLabel turns into a stroke for system fonts.
    if (_labelType == LabelType::TTF && _ttfConfig.outlineSize != outlineSize) {
        TTFConfig config = _ttfConfig;
        config.outlineSize = outlineSize;
        setTTFConfig(config);
        updateShaderProgram();
    }
    _currentEffect = LabelEffect::OUTLINE;
    _contentDirty = true;
}

// Does nothing unless the label is TTF. Turning distance field on also clears the outline size and
// marks the content for rebuilding.
void Label::enableGlow(const Color4B& glowColor) {
    if (_labelType != LabelType::TTF) {
        return;
    }
    if (!_ttfConfig.distanceFieldEnabled) {
        TTFConfig config = _ttfConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    // The effect and colour are set before updateShaderProgram, so it selects the distance-field
    // glow program and reads u_effectColor.
    _currentEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = toFloat(glowColor);
    updateShaderProgram();
}

void Label::applyShadowToSprite(Sprite* sprite) {
    sprite->setColor(_shadowColor);
    // Shadow opacity scales the label's displayed opacity: 0.5 with a displayed opacity of 200
    // gives 100.
    sprite->setOpacity(static_cast<std::uint8_t>(_shadowOpacity * _displayedOpacity));
    sprite->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
}

// The blur argument is ignored. The offset is scaled by the content scale factor: (2, -2) at scale
// 2 becomes (4, -4). Only an existing shadow sprite is updated at once; otherwise drawTextSprite
// creates one on the next visit.
void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int) {
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowColor = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a / 255.0f;
    const float scale = detail::contentScaleFactor();
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    _shadowBlurRadius = 0; // shadows are hard whatever radius is asked for
    if (_textSprite && _shadowSprite) {
        applyShadowToSprite(_shadowSprite);
    }
}

// Clears outline, glow and shadow together. Removing a TTF outline rebuilds the font config. The
// shadow sprite is detached and forgotten, so drawTextSprite will not reuse it.
void Label::disableEffect() {
    if (_currentEffect == LabelEffect::OUTLINE && _labelType == LabelType::TTF) {
        TTFConfig config = _ttfConfig;
        config.outlineSize = 0;
        setTTFConfig(config);
    }
    _currentEffect = LabelEffect::NORMAL;
    updateShaderProgram();
    _contentDirty = true;
    _shadowEnabled = false;
    if (_shadowSprite) {
        Node::removeChild(_shadowSprite, true);
        _shadowSprite = nullptr;
    }
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    _fontDefinition = textDefinition;
    _compatibleMode = true;
    if (_fontDefinition._shadow._enabled) {
        _fontDefinition._shadow._enabled = false;
        enableShadow(Color4B(0, 0, 0, static_cast<std::uint8_t>(_fontDefinition._shadow._opacity * 255)),
                     _fontDefinition._shadow._offset, static_cast<int>(_fontDefinition._shadow._blur));
    }
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    // _blendFuncDirty makes sprites created later take this blend. The shadow sprite is updated
    // only while a text sprite also exists.
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowSprite) {
            _shadowSprite->setBlendFunc(blendFunc);
        }
    }
}

// ---- scale ----

void Label::setScale(float scale) {
    // Under distance field the stored node scale includes _fontScale and the getters divide it
    // back out: setScale(2) with _fontScale 0.5 stores 1, and getScaleX returns 2.
    Node::setScale(_useDistanceField ? scale * _fontScale : scale);
}

void Label::setScaleX(float scaleX) {
    Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX);
}

void Label::setScaleY(float scaleY) {
    Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY);
}

float Label::getScaleX() const {
    return _useDistanceField ? _scaleX / _fontScale : _scaleX;
}

float Label::getScaleY() const {
    return _useDistanceField ? _scaleY / _fontScale : _scaleY;
}

// ---- system font ----

void Label::updateFontDefinitionFromLabel() {
    // Rebuilds the system-font definition from the label's fields. Its shadow is always off
    // because drawTextSprite draws the shadow with a separate sprite. The outline becomes a stroke
    // only while OUTLINE is current and the size is positive.
    _fontDefinition._fontName = _systemFontName;
    _fontDefinition._fontSize = static_cast<int>(_systemFontSize);
    _fontDefinition._horizontalAlignment = _horizontalAlignment;
    _fontDefinition._verticalAlignment = _verticalAlignment;
    _fontDefinition._dimensions = Size(_labelWidth, _labelHeight);
    _fontDefinition._fillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    _fontDefinition._fillAlpha = _textColor.a;
    _fontDefinition._shadow._enabled = false;
    if (_currentEffect == LabelEffect::OUTLINE && _outlineSize > 0) {
        _fontDefinition._stroke._enabled = true;
        _fontDefinition._stroke._size = static_cast<float>(_outlineSize);
        _fontDefinition._stroke._color = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
        _fontDefinition._stroke._alpha = _effectColor.a;
    } else {
        _fontDefinition._stroke._enabled = false;
    }
}

void Label::createSpriteWithFontDefinition() {
    // The platform renders the whole text into one texture at the content scale factor. A sprite
    // anchored at the bottom-left shows it, so the label's content size is the sprite's size.
    _labelType = LabelType::STRING_TEXTURE;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return;
    }
    texture->setContentScaleFactor(detail::contentScaleFactor());
    if (!texture->initWithString(_sourceText.c_str(), _fontDefinition)) {
        // Nothing drawn (no text, no system font): the label shows nothing and takes no room.
        texture->release();
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite = Sprite::createWithTexture(texture);
    texture->release();
    if (!_textSprite) {
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty) {
        _textSprite->setBlendFunc(_blendFunc);
    }
    Node::addChild(_textSprite, 0, Node::INVALID_TAG);
    // Gives the new child the label's current displayed colour and opacity straight away.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::drawTextSprite(Renderer* renderer, std::uint32_t parentFlags) {
    // A fill colour that differs from the text colour means the texture is stale, so the content
    // is rebuilt before drawing. Only RGB is compared, not alpha. If the rebuild leaves no text
    // sprite, nothing is drawn.
    if (_fontDefinition._fillColor.r != _textColor.r || _fontDefinition._fillColor.g != _textColor.g ||
        _fontDefinition._fillColor.b != _textColor.b) {
        updateContent();
        if (!_textSprite) {
            return;
        }
    }
    if (_shadowEnabled && !_shadowSprite) {
        // The shadow sprite shares the text texture and is created lazily on the first visit after
        // enableShadow.
        _shadowSprite = Sprite::createWithTexture(_textSprite->getTexture());
        if (_shadowSprite) {
            if (_blendFuncDirty) {
                _shadowSprite->setBlendFunc(_blendFunc);
            }
            _shadowSprite->setAnchorPoint(Vec2::ZERO);
            applyShadowToSprite(_shadowSprite);
            Node::addChild(_shadowSprite, 0, Node::INVALID_TAG);
        }
    }
    // The shadow is visited first so it draws beneath the text; both use the label's model-view
    // transform as parent.
    if (_shadowSprite) {
        _shadowSprite->visit(renderer, _modelViewTransform, parentFlags);
    }
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

} // namespace gale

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

Color4F toFloat(const Color4B& color) {
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

} // namespace

void Label::updateShaderProgram() {
    const char* programName = nullptr;
    bool effectUniform = false;
    switch (_currLabelEffect) {
    case LabelEffect::NORMAL:
        programName = _useDistanceField ? kShaderLabelDFNormal
                      : _useA8Shader    ? kShaderLabelNormal
                                        : kShaderPositionTextureColor;
        break;
    case LabelEffect::OUTLINE:
        programName = kShaderLabelOutline;
        effectUniform = true;
        break;
    case LabelEffect::GLOW:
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
    if (_compatibleMode && _currentLabelType == LabelType::STRING_TEXTURE && !_fontAtlas) {
        _fontDefinition._fontFillColor = Color3B(color.r, color.g, color.b);
        _fontDefinition._fontAlpha = color.a;
        _contentDirty = true;
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effectColor = outlineColor;
    _effectColorF = toFloat(outlineColor);
    if (outlineSize < 1) {
        return;
    }
    _outlineSize = outlineSize;
    if (_currentLabelType == LabelType::TTF && _fontConfig.outlineSize != outlineSize) {
        TTFConfig config = _fontConfig;
        config.outlineSize = outlineSize;
        setTTFConfig(config);
        updateShaderProgram();
    }
    _currLabelEffect = LabelEffect::OUTLINE;
    _contentDirty = true;
}

void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelType::TTF) {
        return;
    }
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    _currLabelEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = toFloat(glowColor);
    updateShaderProgram();
}

void Label::applyShadowToSprite(Sprite* sprite) {
    sprite->setColor(_shadowColor);
    sprite->setOpacity(static_cast<std::uint8_t>(_shadowOpacity * _displayedOpacity));
    sprite->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int) {
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowColor = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a / 255.0f;
    const float scale = detail::contentScaleFactor();
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    _shadowBlurRadius = 0; // shadows are hard whatever radius is asked for
    if (_textSprite && _shadowNode) {
        applyShadowToSprite(_shadowNode);
    }
}

void Label::disableEffect() {
    if (_currLabelEffect == LabelEffect::OUTLINE && _currentLabelType == LabelType::TTF) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        setTTFConfig(config);
    }
    _currLabelEffect = LabelEffect::NORMAL;
    updateShaderProgram();
    _contentDirty = true;
    _shadowEnabled = false;
    if (_shadowNode) {
        Node::removeChild(_shadowNode, true);
        _shadowNode = nullptr;
    }
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    _fontDefinition = textDefinition;
    _compatibleMode = true;
    if (_fontDefinition._shadow._shadowEnabled) {
        _fontDefinition._shadow._shadowEnabled = false;
        enableShadow(Color4B(0, 0, 0, static_cast<std::uint8_t>(_fontDefinition._shadow._shadowOpacity * 255)),
                     _fontDefinition._shadow._shadowOffset, static_cast<int>(_fontDefinition._shadow._shadowBlur));
    }
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode) {
            _shadowNode->setBlendFunc(blendFunc);
        }
    }
}

// ---- scale ----

void Label::setScale(float scale) {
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
    _fontDefinition._fontName = _systemFont;
    _fontDefinition._fontSize = static_cast<int>(_systemFontSize);
    _fontDefinition._alignment = _hAlignment;
    _fontDefinition._vertAlignment = _vAlignment;
    _fontDefinition._dimensions = Size(_labelWidth, _labelHeight);
    _fontDefinition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    _fontDefinition._fontAlpha = _textColor.a;
    _fontDefinition._shadow._shadowEnabled = false;
    if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0) {
        _fontDefinition._stroke._strokeEnabled = true;
        _fontDefinition._stroke._strokeSize = static_cast<float>(_outlineSize);
        _fontDefinition._stroke._strokeColor = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
        _fontDefinition._stroke._strokeAlpha = _effectColor.a;
    } else {
        _fontDefinition._stroke._strokeEnabled = false;
    }
}

void Label::createSpriteWithFontDefinition() {
    _currentLabelType = LabelType::STRING_TEXTURE;
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return;
    }
    texture->setContentScaleFactor(detail::contentScaleFactor());
    if (!texture->initWithString(_originalUTF8String.c_str(), _fontDefinition)) {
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
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::drawTextSprite(Renderer* renderer, std::uint32_t parentFlags) {
    if (_fontDefinition._fontFillColor.r != _textColor.r || _fontDefinition._fontFillColor.g != _textColor.g ||
        _fontDefinition._fontFillColor.b != _textColor.b) {
        updateContent();
        if (!_textSprite) {
            return;
        }
    }
    if (_shadowEnabled && !_shadowNode) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
        if (_shadowNode) {
            if (_blendFuncDirty) {
                _shadowNode->setBlendFunc(_blendFunc);
            }
            _shadowNode->setAnchorPoint(Vec2::ZERO);
            applyShadowToSprite(_shadowNode);
            Node::addChild(_shadowNode, 0, Node::INVALID_TAG);
        }
    }
    if (_shadowNode) {
        _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    }
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

} // namespace gale

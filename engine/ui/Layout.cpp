/*
 * Layout is a widget container that arranges its widget children with a layout manager chosen by
 * its type. It can draw a solid or gradient colour layer and a background image as protected
 * children. Adding or removing children, changing the type, resizing and entering the stage set
 * _doLayoutDirty. doLayout does work only while that flag is set: it sorts the children and runs a
 * freshly made manager once. Background settings are kept in fields, so renderers made later and
 * clones pick them up.
 */
#include "ui/Layout.h"

#include "core/Log.h"
#include "scene/draw/DrawNode.h"
#include "scene/internal/Autoreleased.h"
#include "scene/layers/Layer.h"
#include "ui/LayoutManager.h"
#include "ui/Scale9Sprite.h"

#include <new>

namespace gale::ui {

Layout* Layout::create() {
    return detail::autoreleasedIf(new (std::nothrow) Layout(), [](Layout* l) { return l->init(); });
}

Layout::Layout() = default;

Layout::~Layout() {
    // A stencil still running when the layout dies gets its onExit here, matching the onEnter that
    // this class's onEnter sends it.
    if (_clippingStencil && _clippingStencil->isRunning()) {
        _clippingStencil->onExit();
    }
}

bool Layout::init() {
    if (!Widget::init()) {
        return false;
    }
    setIgnoreCustomSize(false);
    setContentSize(Size::ZERO);
    setAnchorPoint(Vec2::ZERO);
    // The callback captures this, so it is only valid while the layout lives.
    passFocusToChildCallback = [this](FocusDirection direction, Widget* base) {
        return findNearestChildWidgetIndex(direction, base);
    };
    return true;
}

std::string Layout::getDescription() const {
    return "Layout";
}

Widget* Layout::createCloneInstance() {
    return Layout::create();
}

// ---- Children ----

void Layout::addChild(Node* child) {
    if (!child) {
        Widget::addChild(child); // refused and logged there
        return;
    }
    // Every non-null overload ends in the three-argument one, which supplies the layout parameter
    // and marks the layout dirty.
    addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder) {
    if (!child) {
        Widget::addChild(child, localZOrder);
        return;
    }
    addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
    // Only widgets get a layout parameter. Plain nodes are added unchanged.
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        supplyTheLayoutParameterLackToChild(widget);
    }
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// ---- Arrangement ----

void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
    // A parameter of the kind the type needs is kept, and any other is replaced. For example, a
    // child holding a RelativeLayoutParameter in a VERTICAL layout gets a new
    // LinearLayoutParameter. Other types leave the parameter as it is.
    LayoutParameter* current = child->getLayoutParameter();
    switch (_layoutType) {
    case Type::VERTICAL:
    case Type::HORIZONTAL:
        if (!dynamic_cast<LinearLayoutParameter*>(current)) {
            child->setLayoutParameter(LinearLayoutParameter::create());
        }
        break;
    case Type::RELATIVE:
        if (!dynamic_cast<RelativeLayoutParameter*>(current)) {
            child->setLayoutParameter(RelativeLayoutParameter::create());
        }
        break;
    default:
        break;
    }
}

void Layout::setLayoutType(Type type) {
    _layoutType = type;
    // Every widget child is rechecked and the layout marked dirty, even when the type is
    // unchanged.
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            supplyTheLayoutParameterLackToChild(widget);
        }
    }
    _doLayoutDirty = true;
}

// A new manager is made on every call. It is null for types that have none, and doLayout then only
// sorts.
LayoutManager* Layout::createLayoutManager() {
    switch (_layoutType) {
    case Type::VERTICAL:
        return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
        return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
        return RelativeLayoutManager::create();
    default:
        return nullptr;
    }
}

void Layout::doLayout() {
    if (!_doLayoutDirty) {
        return;
    }
    // The children are sorted before the manager runs. The flag is cleared even when there is no
    // manager.
    sortAllChildren();
    if (LayoutManager* manager = createLayoutManager()) {
        manager->doLayout(this);
    }
    _doLayoutDirty = false;
}

void Layout::forceDoLayout() {
    _doLayoutDirty = true;
    doLayout();
}

// ---- Size, lifecycle ----

void Layout::onSizeChanged() {
    Widget::onSizeChanged();
    // The image is recentred at half the content size, so 200x100 puts it at (100, 50). Its
    // preferred size follows the content size only when nine-slice is on.
    setStencilClippingSize();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    if (_backGroundImage) {
        _backGroundImage->setPosition(_contentSize.width / 2, _contentSize.height / 2);
        if (_backGroundScale9Enabled) {
            _backGroundImage->setPreferredSize(_contentSize);
        }
    }
    if (_colorRender) {
        _colorRender->setContentSize(_contentSize);
    }
    if (_gradientRender) {
        _gradientRender->setContentSize(_contentSize);
    }
}

void Layout::onEnter() {
    Widget::onEnter();
    if (_clippingStencil) {
        _clippingStencil->onEnter();
    }
    // Entering the stage forces a fresh layout and clipping rectangle on the next pass.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit() {
    Widget::onExit();
    if (_clippingStencil) {
        _clippingStencil->onExit();
    }
}

// ---- Background colour ----

void Layout::setBackGroundColorType(BackGroundColorType type) {
    // The same type returns early, so existing renderers are not rebuilt.
    if (_colorType == type) {
        return;
    }
    // The old type's renderers are removed. SOLID removes the colour layer. GRADIENT removes the
    // gradient. NONE removes the colour layer, then falls through and removes the gradient as
    // well.
    switch (_colorType) {
    case BackGroundColorType::NONE:
    case BackGroundColorType::SOLID:
        if (_colorRender) {
            removeProtectedChild(_colorRender, true);
            _colorRender = nullptr;
        }
        if (_colorType == BackGroundColorType::SOLID) {
            break;
        }
        [[fallthrough]];
    case BackGroundColorType::GRADIENT:
        if (_gradientRender) {
            removeProtectedChild(_gradientRender, true);
            _gradientRender = nullptr;
        }
        break;
    }
    _colorType = type;
    // The new renderer is built from the stored colour, opacity and vector at z -2, below the
    // background image at -1.
    switch (_colorType) {
    case BackGroundColorType::SOLID:
        _colorRender = LayerColor::create();
        if (_colorRender) {
            _colorRender->setContentSize(_contentSize);
            _colorRender->setOpacity(_backGroundColorOpacity);
            _colorRender->setColor(_backGroundColor);
            addProtectedChild(_colorRender, -2, -1);
        }
        break;
    case BackGroundColorType::GRADIENT:
        _gradientRender = LayerGradient::create();
        if (_gradientRender) {
            _gradientRender->setContentSize(_contentSize);
            _gradientRender->setOpacity(_backGroundColorOpacity);
            _gradientRender->setStartColor(_gradientStartColor);
            _gradientRender->setEndColor(_gradientEndColor);
            _gradientRender->setVector(_alongVector);
            addProtectedChild(_gradientRender, -2, -1);
        }
        break;
    default:
        break;
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    _backGroundColor = color;
    if (_colorRender) {
        _colorRender->setColor(color);
    }
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    _gradientStartColor = startColor;
    _gradientEndColor = endColor;
    if (_gradientRender) {
        _gradientRender->setStartColor(startColor);
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(std::uint8_t opacity) {
    // The opacity is always stored, but it reaches only the renderer of the current type.
    _backGroundColorOpacity = opacity;
    if (_colorType == BackGroundColorType::SOLID && _colorRender) {
        _colorRender->setOpacity(opacity);
    } else if (_colorType == BackGroundColorType::GRADIENT && _gradientRender) {
        _gradientRender->setOpacity(opacity);
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender) {
        _gradientRender->setVector(vector);
    }
}

// ---- Background image ----

void Layout::addBackGroundImage() {
    Scale9Sprite* image = Scale9Sprite::create();
    if (!image) {
        log("Layout: no background image could be made");
        return;
    }
    // The image starts with nine-slice off and is placed at z -1, above the colour layers. Callers
    // then apply the layout's flag.
    image->setScale9Enabled(false);
    addProtectedChild(image, -1, -1);
    image->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    _backGroundImage = image;
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType) {
    // An empty name is ignored and keeps any existing image and its stored file name.
    if (fileName.empty()) {
        return;
    }
    if (!_backGroundImage) {
        addBackGroundImage();
        if (!_backGroundImage) {
            return;
        }
        _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    }
    _backGroundImageFileName = fileName;
    _backGroundImageTexType = texType;
    switch (texType) {
    case TextureResType::LOCAL:
        _backGroundImage->initWithFile(fileName);
        break;
    case TextureResType::PLIST:
        _backGroundImage->initWithSpriteFrameName(fileName);
        break;
    }
    if (_backGroundScale9Enabled) {
        _backGroundImage->setPreferredSize(_contentSize);
    }
    // The size is read after the preferred size has been applied.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(_contentSize.width / 2, _contentSize.height / 2);
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (_backGroundScale9Enabled == enabled) {
        return;
    }
    _backGroundScale9Enabled = enabled;
    if (!_backGroundImage) {
        addBackGroundImage();
        if (!_backGroundImage) {
            return;
        }
        // The stored file is reloaded into the new image. When that name is empty,
        // setBackGroundImage returns early and the image stays without a texture.
        setBackGroundImage(_backGroundImageFileName, _backGroundImageTexType);
    }
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
    // The stored cap insets are reapplied, because setBackGroundImageCapInsets passes them on only
    // while nine-slice is on.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    if (_backGroundScale9Enabled && _backGroundImage) {
        _backGroundImage->setCapInsets(capInsets);
    }
}

// ---- Copy ----

void Layout::copySpecialProperties(Widget* widget) {
    // Widgets that are not layouts copy nothing.
    auto* model = dynamic_cast<Layout*>(widget);
    if (!model) {
        return;
    }
    // Nine-slice is set first, so an image made by setBackGroundImage already carries the model's
    // flag.
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_backGroundImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    // The colour type is set before the colours, so a renderer it builds from this layout's stored
    // values is then overwritten with the model's.
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_backGroundColor);
    setBackGroundColor(model->_gradientStartColor, model->_gradientEndColor);
    setBackGroundColorOpacity(model->_backGroundColorOpacity);
    setBackGroundColorVector(model->_alongVector);
    setLayoutType(model->_layoutType);
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    _loopFocus = model->_loopFocus;
    _passFocusToChildEnabled = model->_passFocusToChildEnabled;
    _isInterceptTouch = model->_isInterceptTouch;
}

} // namespace gale::ui

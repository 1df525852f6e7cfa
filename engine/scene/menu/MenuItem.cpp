/*
 * Implements the menu item family: the base item keeps the enabled and selected flags and fires
 * its callback, and each subclass reacts to the selected, unselected and enabled changes a menu
 * drives. Label items scale their label up with a tagged action while pressed and grey it while
 * disabled. Font items build that label from text, sprite items show one of up to three child
 * images, and image items load those images from file names. Each create function pairs a nothrow
 * new with the matching init through autoreleasedIf.
 */
#include "scene/menu/MenuItem.h"
#include "scene/internal/Autoreleased.h"

#include "core/Log.h"
#include "core/RefPtr.h"
#include "scene/ActionNodeProperties.h"
#include "scene/sprites/Sprite.h"
#include "scene/text/Label.h"

#include <new>

namespace gale {

namespace {

using detail::autoreleasedIf;

constexpr float kZoomDuration = 0.1f;
constexpr float kZoomFactor = 1.2f;

} // namespace

// ---- MenuItem ----

bool MenuItem::initWithCallback(const geMenuCallback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _selected = false;
    _enabled = true;
    return true;
}

void MenuItem::activate() {
    if (!_enabled || !_callback) {
        return;
    }
    // The callback may remove this item (and so release it) or replace its own callback: hold both.
    RefPtr<MenuItem> self(this);
    // The callback is copied first because it may call setCallback on this item, which would
    // destroy the stored function while it runs.
    const geMenuCallback callback = _callback;
    callback(this);
}

Rect MenuItem::rect() const {
    const Size& size = getContentSize();
    const Vec2& anchor = getAnchorPoint();
    const Vec2& position = getPosition();
    // Example: a 100x40 item anchored at (0.5, 0.5) and placed at (200, 100) gives the box (150,
    // 80, 100, 40).
    return Rect(position.x - size.width * anchor.x, position.y - size.height * anchor.y, size.width, size.height);
}

std::string MenuItem::getDescription() const { return "<MenuItem | tag = " + std::to_string(getTag()) + ">"; }

// ---- MenuItemLabel ----

MenuItemLabel* MenuItemLabel::create(Node* label, const geMenuCallback& callback) {
    return autoreleasedIf(new (std::nothrow) MenuItemLabel(),
                  [&](MenuItemLabel* i) { return i->initWithLabel(label, callback); });
}

MenuItemLabel* MenuItemLabel::create(Node* label) { return create(label, geMenuCallback()); }

bool MenuItemLabel::initWithLabel(Node* label, const geMenuCallback& callback) {
    initWithCallback(callback);
    // Scale 1 and a white backup are only starting values: selected() takes the live scale when a
    // press starts, and setEnabled saves the live colour before greying.
    _originalScale = 1.0f;
    _colorBackup = Color3B::WHITE;
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label) {
    if (label == _label) {
        return;
    }
    // The new label is added before the old one is removed; with a null label the old one goes and
    // the item keeps its previous content size.
    if (label) {
        label->setAnchorPoint(Vec2(0.0f, 0.0f));
        setContentSize(label->getContentSize());
        addChild(label);
    }
    if (_label) {
        removeChild(_label, true);
    }
    _label = label;
}

void MenuItemLabel::activate() {
    if (!_enabled) {
        return;
    }
    // Stopping every action and restoring the rest scale undoes a running zoom, so the callback
    // sees the item at its normal size.
    stopAllActions();
    setScale(_originalScale);
    MenuItem::activate();
}

void MenuItemLabel::selected() {
    if (!_enabled) {
        return;
    }
    MenuItem::selected();
    // A running zoom means the current scale is not the rest scale, so _originalScale is kept.
    // Example: rest scale 1 zooms to 1.2; after a release starts shrinking it, a new press at 1.1
    // still zooms to 1.2, not 1.32.
    if (Action* zoom = getActionByTag(ZOOM_ACTION_TAG)) {
        stopAction(zoom);
    } else {
        _originalScale = getScale();
    }
    if (Action* zoomIn = ScaleTo::create(kZoomDuration, _originalScale * kZoomFactor)) {
        zoomIn->setTag(ZOOM_ACTION_TAG);
        runAction(zoomIn);
    }
}

void MenuItemLabel::unselected() {
    if (!_enabled) {
        return;
    }
    MenuItem::unselected();
    // The zoom-in may still be running, so it is stopped before the zoom back to the rest scale
    // starts under the same tag.
    stopActionByTag(ZOOM_ACTION_TAG);
    if (Action* zoomOut = ScaleTo::create(kZoomDuration, _originalScale)) {
        zoomOut->setTag(ZOOM_ACTION_TAG);
        runAction(zoomOut);
    }
}

void MenuItemLabel::setEnabled(bool enabled) {
    // Only a real change swaps colours, so disabling twice does not overwrite the saved colour
    // with the grey.
    if (_enabled != enabled) {
        if (enabled) {
            setColor(_colorBackup);
        } else {
            _colorBackup = getColor();
            setColor(_disabledColor);
        }
    }
    MenuItem::setEnabled(enabled);
}

// ---- MenuItemFont ----

namespace {

const std::string kDefaultMenuFontName = "Marker Felt";
constexpr int kDefaultMenuFontSize = 32;

} // namespace

MenuItemFont* MenuItemFont::create(const std::string& value, const geMenuCallback& callback) {
    return autoreleasedIf(new (std::nothrow) MenuItemFont(),
                          [&](MenuItemFont* i) { return i->initWithString(value, callback); });
}

bool MenuItemFont::initWithString(const std::string& value, const geMenuCallback& callback) {
    _fontName = kDefaultMenuFontName;
    _fontSize = kDefaultMenuFontSize;
    // The label uses the default font name and size just stored, left and top aligned;
    // initWithLabel then gives the item the label's content size.
    Label* label = Label::createWithSystemFont(value, _fontName, static_cast<float>(_fontSize), Size::ZERO,
                                               TextHAlignment::LEFT, TextVAlignment::TOP);
    return initWithLabel(label, callback);
}

void MenuItemFont::setFontSizeObj(int size) {
    _fontSize = size;
    // Only a Label can change its font size; another node set through setLabel keeps its size,
    // though _fontSize is still updated.
    if (auto* label = dynamic_cast<Label*>(_label)) {
        label->setSystemFontSize(static_cast<float>(size));
        setContentSize(label->getContentSize());
    }
}

// ---- MenuItemSprite ----

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
    return create(normal, selected, disabled, geMenuCallback());
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, const geMenuCallback& callback) {
    return autoreleasedIf(new (std::nothrow) MenuItemSprite(),
                  [&](MenuItemSprite* i) { return i->initWithNormalSprite(normal, selected, disabled, callback); });
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          const geMenuCallback& callback) {
    initWithCallback(callback);
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    if (_normalImage) {
        setContentSize(_normalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::swapImage(Node*& current, Node* image, int tag) {
    if (image) {
        // The new image goes in before the old one is removed; it sits at Z 0, anchored at its
        // bottom-left so it covers the item's box from (0, 0).
        addChild(image, 0, tag);
        image->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    if (current) {
        removeChild(current, true);
    }
    current = image;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (image == _normalImage) {
        return;
    }
    if (!image) {
        // An item always keeps an image to size itself by once it has one.
        log("MenuItemSprite: a null normal image is ignored");
        return;
    }
    swapImage(_normalImage, image, NORMAL_TAG);
    // Each new normal image resizes the item, so the hit box used by the menu follows the image.
    setContentSize(_normalImage->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    if (image == _selectedImage) {
        return;
    }
    swapImage(_selectedImage, image, SELECTED_TAG);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image == _disabledImage) {
        return;
    }
    swapImage(_disabledImage, image, DISABLED_TAG);
    updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility() {
    auto show = [](Node* node, bool visible) {
        if (node) {
            node->setVisible(visible);
        }
    };
    // Disabled without a disabled image falls back to the normal image; the selected image is
    // hidden in every branch.
    if (_enabled) {
        show(_normalImage, true);
        show(_selectedImage, false);
        show(_disabledImage, false);
    } else if (_disabledImage) {
        show(_normalImage, false);
        show(_selectedImage, false);
        show(_disabledImage, true);
    } else {
        show(_normalImage, true);
        show(_selectedImage, false);
    }
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    // Without a normal image nothing is swapped; with no selected image the normal one stays shown
    // as the pressed look.
    if (!_normalImage) {
        return;
    }
    if (_disabledImage) {
        _disabledImage->setVisible(false);
    }
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (!_normalImage) {
        return;
    }
    _normalImage->setVisible(true);
    if (_selectedImage) {
        _selectedImage->setVisible(false);
    }
    if (_disabledImage) {
        _disabledImage->setVisible(false);
    }
}

void MenuItemSprite::setEnabled(bool enabled) {
    // MenuItem::setEnabled runs first so updateImagesVisibility reads the new flag; an unchanged
    // flag does nothing.
    if (_enabled != enabled) {
        MenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

// ---- MenuItemImage ----

MenuItemImage* MenuItemImage::create() {
    return autoreleasedIf(new (std::nothrow) MenuItemImage(), [](MenuItemImage* i) { return i->init(); });
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage) {
    return create(normalImage, selectedImage, "", geMenuCallback());
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     const std::string& disabledImage, const geMenuCallback& callback) {
    return autoreleasedIf(new (std::nothrow) MenuItemImage(), [&](MenuItemImage* i) {
        return i->initWithNormalImage(normalImage, selectedImage, disabledImage, callback);
    });
}

bool MenuItemImage::init() { return initWithNormalImage("", "", "", geMenuCallback()); }

bool MenuItemImage::initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                                        const std::string& disabledImage, const geMenuCallback& callback) {
    // An empty name yields no image, so init() with three empty names makes an item with no images
    // and an unchanged content size.
    auto load = [](const std::string& name) -> Node* { return name.empty() ? nullptr : Sprite::create(name); };
    return initWithNormalSprite(load(normalImage), load(selectedImage), load(disabledImage), callback);
}

} // namespace gale

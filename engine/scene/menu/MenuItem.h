// MenuItem - what a menu hit-tests, highlights and fires: the enabled and selected flags and the
// callback. MenuItemLabel shows a label node and zooms it while pressed; MenuItemFont makes that
// label from text in the default system font;
// MenuItemSprite swaps between a normal, a selected and a disabled image; MenuItemImage loads those
// images from files. Images and labels are children of the item and die with it.
#pragma once

#include "scene/Node.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gale {

class Ref;

using geMenuCallback = std::function<void(Ref*)>;

class MenuItem : public Node {
public:
    /// Anchor (0.5, 0.5), enabled, not selected. Returns true.
    bool initWithCallback(const geMenuCallback& callback);
    void setCallback(const geMenuCallback& callback) { _callback = callback; }

    /// Calls the callback with this item when enabled and the callback is set. The item is held for
    /// the call, so a callback may remove it.
    virtual void activate();
    virtual void selected() { _selected = true; }
    virtual void unselected() { _selected = false; }
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual bool isSelected() const { return _selected; }

    /// The item's box in its parent's space.
    Rect rect() const;
    /// "<MenuItem | tag = %d>" for every kind of item.
    std::string getDescription() const override;

protected:
    MenuItem() = default;
    ~MenuItem() override = default;

    bool _selected = false;
    bool _enabled = false;
    geMenuCallback _callback;
};

/// An item showing a label node, grown by 20 % while pressed; greyed (126, 126, 126) while disabled.
class MenuItemLabel : public MenuItem {
public:
    /// The tag of the zoom action.
    static constexpr int ZOOM_ACTION_TAG = static_cast<int>(0xC0C05002u);

    /// Any node serves as the label: the item needs only its size and its colour. Null on failure.
    static MenuItemLabel* create(Node* label, const geMenuCallback& callback);
    static MenuItemLabel* create(Node* label);

    bool initWithLabel(Node* label, const geMenuCallback& callback);
    /// The new label (null keeps none) becomes a child anchored at (0, 0) and gives the item its size;
    /// the old one is removed with cleanup.
    void setLabel(Node* label);
    Node* getLabel() const { return _label; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }
    const Color3B& getDisabledColor() const { return _disabledColor; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemLabel() = default;
    ~MenuItemLabel() override = default;

    Color3B _colorBackup{0, 0, 0};
    float _originalScale = 0.0f;
    Color3B _disabledColor{0, 0, 0};
    Node* _label = nullptr; // a child: held by the child list
};

/// A label item whose label is a system-font label in the default font ("Marker Felt", 32).
class MenuItemFont : public MenuItemLabel {
public:
    static MenuItemFont* create(const std::string& value, const geMenuCallback& callback);

    bool initWithString(const std::string& value, const geMenuCallback& callback);
    /// The label takes the size and the item the label's new content size.
    void setFontSizeObj(int size);
    int getFontSizeObj() const { return _fontSize; }
    const std::string& getFontNameObj() const { return _fontName; }

protected:
    MenuItemFont() = default;
    ~MenuItemFont() override = default;

    int _fontSize = 0;
    std::string _fontName;
};

/// An item of up to three images (children with tags 1, 2, 3, anchored at (0, 0)).
class MenuItemSprite : public MenuItem {
public:
    static constexpr int NORMAL_TAG = 1;
    static constexpr int SELECTED_TAG = 2;
    static constexpr int DISABLED_TAG = 3;

    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, const geMenuCallback& callback);

    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const geMenuCallback& callback);

    /// The item takes the image's size. Null is refused (the item keeps its image).
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemSprite() = default;
    ~MenuItemSprite() override = default;

    virtual void updateImagesVisibility();
    /// Adds `image` with `tag` (when not null) and removes `current` with cleanup.
    void swapImage(Node*& current, Node* image, int tag);

    Node* _normalImage = nullptr;   // children: held by the child list
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

/// A sprite item whose images are loaded from files (an empty name gives no image; a file that does
/// not load gives none either).
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage, const geMenuCallback& callback);

    bool init() override;
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage, const geMenuCallback& callback);

protected:
    MenuItemImage() = default;
    ~MenuItemImage() override = default;
};

} // namespace gale

// ThemeChooser - the character chooser: a scene of its own, pushed over the game, showing the offered
// characters as a row of pictures 240 apart that the player swipes or steps through with arrows; the
// middle one is enlarged and named. A locked character is greyed and cannot be selected; the prize
// machine button opens the machine over the chooser. Selecting stores the character and restarts the
// game with it. Main thread only; depends on the scene graph and the game's services.
#pragma once

#include "model/ThemeManager.h"

#include "core/Vec2.h"
#include "core/Vector.h"
#include "scene/layers/Layer.h"

#include <vector>

class FlowHost;

namespace gale {
class Label;
class Menu;
class MenuItemSprite;
class Scene;
class Sprite;
} // namespace gale

class ThemeChooser : public gale::Layer {
public:
    // Tags of the buttons.
    static constexpr int kBackTag = 1;
    static constexpr int kSelectTag = 2;
    static constexpr int kMachineTag = 3;
    static constexpr int kLeftTag = 4;
    static constexpr int kRightTag = 5;
    /// The tag of a page that shows a locked character's greyed picture.
    static constexpr int kLockedPageTag = 7;
    /// Design units between two pages, and how close to the centre a page is the hovered one.
    static constexpr float kPageSpacing = 240.0f;
    static constexpr float kHoverDistance = 120.0f;
    static constexpr float kCurrentScale = 1.5f;

    /// A chooser that reports back and select to the game's flow; null when the layer cannot be
    /// initialised.
    static ThemeChooser* create();
    /// The same, reporting to `flow` (which outlives it); null: nothing to report to.
    static ThemeChooser* create(FlowHost* flow);
    /// A new scene holding a chooser reporting to `flow` (pushed by the callers); null when it cannot
    /// be made.
    static gale::Scene* createScene(FlowHost* flow);
    /// The same, reporting to the published flow.
    static gale::Scene* createScene();
    /// A new scene holding a chooser reporting to `flow` whose menu is disabled, with the prize machine
    /// open over it.
    static gale::Scene* showWithDollScene(FlowHost* flow);
    static gale::Scene* showWithDollScene();

    /// Builds the layout; the first page is the stored character's (character 0 when it is not
    /// offered). False when the layer or the catalogue is missing.
    bool init() override;
    /// Registers the swipe listener and plays the chooser's music.
    void onEnter() override;
    /// Restarts the game's music and removes the swipe listener.
    void onExit() override;
    bool onTouchBegan(gale::Touch* touch, gale::Event* event) override;
    void onTouchMoved(gale::Touch* touch, gale::Event* event) override;
    void onTouchEnded(gale::Touch* touch, gale::Event* event) override;
    void onTouchCancelled(gale::Touch* touch, gale::Event* event) override;

    /// Enables the menu again (the prize machine calls it when it closes).
    void refresh();
    /// Shows or hides the buttons, the title and the name plate: a card over the chooser hides them
    /// while it is up, so none of them shows through its backdrop beside its own.
    void setControlsShown(bool shown);
    /// The buttons' callback: back, select, prize machine, left, right (each first plays the click).
    void onButton(gale::Ref* sender);
    /// Follows the lock state of the character at the current index: select enabled with "SELECT", or
    /// disabled with "LOCKED" and, when the player can pay for a draw, the machine button blinks.
    void updateSelectButton();

    int getCurrentIndex() const { return _currentIndex; }
    int getHoveredIndex() const { return _hoveredIndex; }
    int getPageCount() const { return static_cast<int>(_pages.size()); }
    gale::Sprite* getPage(int index) const;
    /// The character shown on a page (-1 outside the pages).
    ThemeType getPageTheme(int index) const;
    gale::Menu* getMenu() const { return _menu; }
    gale::MenuItemSprite* getSelectButton() const { return _selectButton; }
    gale::MenuItemSprite* getMachineButton() const { return _machineButton; }
    gale::Label* getNameLabel() const { return _nameLabel; }
    gale::Label* getTitle() const { return _title; }
    gale::Label* getSelectCaption() const { return _selectCaption; }

protected:
    ThemeChooser() = default;
    ~ThemeChooser() override = default;

private:
    /// The prize machine over the chooser; the chooser's menu comes back when it closes.
    void showPrizeMachine();
    void createMenu();
    void createPages();
    /// Makes `index` the current page; the pages slide to it when it changed.
    void showPage(int index);
    void showName(int index);
    /// The drag distance of a touch, clamped so that the row stops one page past either end.
    float dragDistance(gale::Touch* touch) const;
    /// The page under the centre for a drag distance.
    int pageAtDrag(float drag) const;
    float pageX(int index, float drag) const;

    gale::Label* _nameLabel = nullptr;      // not retained: a child of the name plate
    gale::Sprite* _namePlate = nullptr;     // not retained: a child
    gale::Label* _title = nullptr;          // not retained: a child
    gale::Label* _selectCaption = nullptr;  // not retained: a child of the select button
    gale::Menu* _menu = nullptr;            // not retained: a child
    FlowHost* _flow = nullptr;              // not owned: the game stage's flow
    gale::MenuItemSprite* _selectButton = nullptr;  // not retained: a child of the menu
    gale::MenuItemSprite* _machineButton = nullptr; // not retained: a child of the menu
    gale::Vector<gale::Sprite*> _pages;     // in list order
    std::vector<ThemeType> _pageThemes;     // the character of each page
    int _currentIndex = 0;
    gale::Vec2 _touchStart;
    int _hoveredIndex = 0;
};

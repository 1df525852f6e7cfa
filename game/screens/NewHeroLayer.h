// NewHeroLayer - the new-character screen the prize machine shows after a draw: the character's
// picture and name on a card, a burst of particles, a "NEW" badge when the character had been locked,
// a large play button, a back button and three share buttons. Play makes the character current and
// restarts the game with it; back only closes the screen. Its menu holds every touch, so nothing
// beneath it is reached. Main thread only; depends on the scene graph, the game's services and the
// bridge's shares and analytics.
#pragma once

#include "model/ThemeManager.h"

#include "scene/layers/Layer.h"

#include <functional>
#include <string>

namespace gale {
class MenuItemSprite;
class Node;
class Sprite;
} // namespace gale

class FlowHost;
class MenuShollowTouches;

class NewHeroLayer : public gale::LayerColor {
public:
    // Tags of the buttons.
    static constexpr int kBackTag = 0;
    static constexpr int kPlayTag = 1;
    static constexpr int kFacebookTag = 2;
    static constexpr int kTwitterTag = 3;
    static constexpr int kWeChatTag = 4;
    static constexpr int kQZoneTag = 5;
    static constexpr int kShareSheetTag = 6;
    /// The tag of the badge on the card.
    static constexpr int kBadgeTag = 8;
    /// The larger side of the character's picture on the share card, in design units.
    static constexpr float kShareImageSide = 160.0f;
    static constexpr const char* kParticleFile = "particle/new_hero.plist";

    /// Null (the half-made layer released) when `init` fails.
    static NewHeroLayer* create(ThemeType theme);
    /// Creates the screen reporting play to `flow` and adds it to the running scene; the screen, or
    /// null.
    static NewHeroLayer* show(ThemeType theme, FlowHost* flow);
    /// The same, reporting to the published flow.
    static NewHeroLayer* show(ThemeType theme);

    using gale::LayerColor::init;
    /// The backdrop, the card with the picture and name, the buttons, the fade-in and the particles
    /// 0.3 s later. False when the backdrop or the card cannot be made.
    virtual bool init(ThemeType theme);
    /// Adds the "NEW" badge to the card.
    void markNew();
    /// While this screen is up, hides what lies beneath it and would show through the backdrop beside
    /// the card's own buttons (the chooser's controls): showBeneath(false) now and whenever the screen
    /// enters, showBeneath(true) when it leaves.
    void hideBeneathWhileShown(std::function<void(bool shown)> showBeneath);
    void onEnter() override;
    void onExit() override;

    void createButtons();
    /// An image button of two frames with the shared callback, added to the menu; null when a frame
    /// is missing.
    gale::MenuItemSprite* createButton(int tag, const char* normalFrame, const char* pressedFrame);
    /// Adds the particles (scheduled once); an unreadable particle file leaves them out.
    void showParticles(float dt);
    void onButton(gale::Ref* sender);
    /// Captures the share picture (a composed card for WeChat and QZone, the screen otherwise) and logs
    /// "shareHero"; `postShare` follows once the picture is written.
    void share(int platform);
    void postShare(int platform);

    /// Composes the share card of a character: the background, the picture fitted into 160 units on
    /// its larger side at the centre, and the logo at the lower-left; the card's lower-left corner is
    /// at the origin. Autoreleased; null when the background cannot be read.
    static gale::Sprite* createShareCard(const Theme& theme);

    const Theme* getTheme() const { return _theme; }
    gale::Sprite* getCard() const { return _card; }
    MenuShollowTouches* getMenu() const { return _menu; }

protected:
    NewHeroLayer() = default;
    ~NewHeroLayer() override = default;

private:
    const Theme* _theme = nullptr;       // borrowed from the catalogue, which outlives every screen
    FlowHost* _flow = nullptr;           // not owned: the game stage's flow
    gale::Sprite* _card = nullptr;       // not retained: a child
    MenuShollowTouches* _menu = nullptr; // not retained: a child
    std::function<void(bool shown)> _showBeneath; // may be empty
};

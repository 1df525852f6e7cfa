// DollLayer - the prize machine over the character chooser. For 350 coins a draw runs the machine's
// skeleton animation for about eight seconds with its sounds, flashes the screen white and presents
// the character won on the new-character screen (reported to the game's flow it is handed); the
// catalogue decides which character that is. One machine serves one draw at most. Main thread only; depends on the scene graph, the skeleton nodes
// and the game's services.
#pragma once

#include "scene/layers/Layer.h"

#include <functional>

namespace gale {
class Label;
class LayerColor;
class Menu;
class MenuItemSprite;
class Sprite;
} // namespace gale

namespace skel {
class SkeletonAnimation;
}

class FlowHost;

class DollLayer : public gale::Layer {
public:
    // Tags of the buttons.
    static constexpr int kBackTag = 0;
    static constexpr int kPlayTag = 1;
    /// The local z of the machine on its chooser.
    static constexpr int kZOrder = 999;
    /// Seconds from the press of play to the sounds and to the white flash.
    static constexpr float kRunSoundAt = 2.0f;
    static constexpr float kStopSoundAt = 7.0f;
    static constexpr float kRevealAt = 7.9f;

    /// Null when the layer cannot be initialised.
    static DollLayer* create();
    /// Creates a machine reporting to `flow` and adds it to the chooser `owner` (borrowed: it outlives
    /// the machine) at z 999; `onClosed` runs when the machine leaves, or at once when it cannot be made.
    /// The machine, or null.
    static DollLayer* showOn(gale::Node* owner, FlowHost* flow, std::function<void()> onClosed);

    /// Builds the machine; the play button is disabled (with the grey coin) when the player cannot pay.
    bool init() override;
    /// The buttons' callback: back closes the machine, play starts the draw (each first plays the click).
    void onButton(gale::Ref* sender);

    gale::Menu* getMenu() const { return _menu; }
    gale::MenuItemSprite* getPlayButton() const { return _playButton; }
    gale::MenuItemSprite* getBackButton() const { return _backButton; }
    /// Null when the machine's skeleton did not load.
    skel::SkeletonAnimation* getMachine() const { return _machine; }
    gale::Label* getCoinLabel() const { return _coinLabel; }
    gale::Node* getOwner() const { return _owner; }

protected:
    DollLayer() = default;
    ~DollLayer() override = default;

private:
    void createMenu();
    void play();
    /// The white flash, and under it the draw and the new-character screen.
    void reveal();
    /// Leaves the chooser and gives it back its menu and the music.
    void close();

    gale::Node* _owner = nullptr;                  // not retained: the chooser outlives its machine
    FlowHost* _flow = nullptr;                     // not owned: the game stage's flow
    std::function<void()> _onClosed;
    gale::Sprite* _background = nullptr;           // not retained: a child
    gale::Menu* _menu = nullptr;                   // not retained: a child
    gale::MenuItemSprite* _backButton = nullptr;   // not retained: a child of the menu
    gale::MenuItemSprite* _playButton = nullptr;   // not retained: a child of the menu
    skel::SkeletonAnimation* _machine = nullptr;   // not retained: a child; null when it did not load
    gale::Label* _coinLabel = nullptr;             // not retained: a child
};

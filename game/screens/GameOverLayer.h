// GameOverLayer - the screen over a finished run: the distance on a score board, or a celebration board
// with fireworks after a new best, and the menu of shares, characters, replay, leaderboard, settings and
// rating. Replay slides the title's curtain over everything and restarts the game in the same mode.
// The delayed fireworks are held by the layer until they are shown, so they die with it. Scene graph,
// the game's services and the device bridge; never the platform.
#pragma once

#include "core/Vector.h"
#include "scene/layers/Layer.h"

namespace gale {
class Menu;
class Node;
class ParticleSystemQuad;
class Ref;
} // namespace gale

class FlowHost;

class GameOverLayer : public gale::Layer {
public:
    // Tags of the buttons; no button carries kReservedTag.
    static constexpr int kFacebookTag = 0;
    static constexpr int kTwitterTag = 1;
    static constexpr int kWeChatTag = 2;
    static constexpr int kQZoneTag = 3;
    static constexpr int kShareSheetTag = 4;
    static constexpr int kReplayTag = 5;
    static constexpr int kLeaderboardTag = 6;
    static constexpr int kReservedTag = 7;
    static constexpr int kRateTag = 8;
    static constexpr int kCharactersTag = 9;
    static constexpr int kSettingsTag = 10;
    /// The tag of the strip laid along the bottom while a snapshot is taken.
    static constexpr int kStripTag = 999;
    static constexpr int kFireworkCount = 10;
    /// Seconds from creation until the fireworks are launched.
    static constexpr float kFireworksDelay = 0.4f;

    /// The screen of the run that just ended, reporting to the game's flow; null when the layer
    /// cannot be initialised.
    static GameOverLayer* create();
    /// The same, reading the run from and reporting to `flow` (which outlives it; null: no run, and
    /// nothing to report to).
    static GameOverLayer* create(FlowHost* flow);

    bool init() override;
    /// The handler of every button.
    void onButton(gale::Ref* sender);
    void showScoreBoard();
    void showNewBestBoard();
    /// Builds the menu (wagging share buttons after a new best) and adds it to the layer.
    gale::Menu* createMenu(bool newBest);
    /// `node` wags for ever: after `delay` s, six swings of 0.1 s, then 3 − `delay` s of rest.
    static void wiggle(float delay, gale::Node* node);
    /// Ten bursts at random places, each shown after 0.2 to 1.6 s, and the new-best sound at once.
    void launchFireworks(float dt);
    /// Logs the share to `platform`; WeChat and QZone get the packaged picture at once, the others
    /// a fresh snapshot of the game.
    void shareScore(int platform);
    /// Lays the strip along the bottom, snapshots the game and shares once the picture is written; the
    /// strip is removed then. When the snapshot cannot be taken the strip is removed and nothing shared.
    void shareWithSnapshot(int platform);
    /// Hands the run's share to the platform.
    static void postScoreShare(int platform);
    /// Disables the menu and slides a curtain in; the game restarts in the same mode 0.4 s later.
    void replay();

    gale::Menu* getMenu() const { return _menu; }
    bool isNewBest() const { return _newBest; }
    /// The fireworks launched but not yet shown; the layer holds each until it adds it.
    const gale::Vector<gale::ParticleSystemQuad*>& getPendingFireworks() const { return _pendingFireworks; }

protected:
    GameOverLayer() = default;

private:
    void dropIn(gale::Node* board, float y);

    gale::Menu* _menu = nullptr; // not retained: a child
    FlowHost* _flow = nullptr;   // not owned: the game stage's flow
    bool _newBest = false;
    gale::Vector<gale::ParticleSystemQuad*> _pendingFireworks; // retained until shown or the layer dies
};

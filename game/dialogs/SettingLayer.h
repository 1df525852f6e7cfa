// SettingLayer - the settings panel, which is also the pause screen: a translucent green layer over the
// running scene with sound, music, share, rate, contact, about, continue and help buttons. Opening it
// pauses the game; only continue closes it and unpauses. It reports to the game's flow it is handed
// (the pause, about, help); the flow opens it and knows whether it is shown (in the running scene: a
// scene pushed over it hides it until it is popped).
// Depends on the scene graph, the game's services and the bridge; main thread only.
#pragma once

#include "scene/layers/Layer.h"

namespace gale {
class Ref;
class Sprite;
class SpriteFrame;
} // namespace gale

class FlowHost;

class SettingLayer : public gale::LayerColor {
public:
    // The buttons' tags.
    static constexpr int kSoundTag = 0;
    static constexpr int kMusicTag = 1;
    static constexpr int kShareTag = 2;
    static constexpr int kRateTag = 3;
    static constexpr int kContactTag = 4;
    static constexpr int kAboutTag = 5;
    static constexpr int kContinueTag = 6;
    static constexpr int kHelpTag = 7;

    /// A new panel reporting to `flow` (it pauses the current game); null when it cannot be made.
    static SettingLayer* create(FlowHost* flow);
    /// The flow adds a new panel to the running scene; nothing while a panel is shown, so panels
    /// never stack.
    static void show();
    /// The flow's panel is in the running scene.
    static bool isShown();

    bool init() override;
    /// The handler of every button; the click comes first (when sound is on at that moment).
    void onButton(gale::Ref* sender);

    /// The cached icon frame of the current sound or music setting; null when not cached.
    static gale::SpriteFrame* soundIconFrame();
    static gale::SpriteFrame* musicIconFrame();

    gale::Sprite* getSoundIcon() const { return _soundIcon; }
    gale::Sprite* getMusicIcon() const { return _musicIcon; }

protected:
    SettingLayer() = default;
    ~SettingLayer() override = default;

private:
    bool createButtons();

    FlowHost* _flow = nullptr;          // not owned: the game stage's flow
    gale::Sprite* _soundIcon = nullptr; // not retained: a child of the sound button
    gale::Sprite* _musicIcon = nullptr; // not retained: a child of the music button
};

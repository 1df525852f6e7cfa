// The exit dialog and the settings panel as empty layers over the current game, each remembered while
// it is in the scene (the pointer is cleared when the layer goes with its scene).
#include "dialogs/ExitDialog.h"
#include "dialogs/SettingLayer.h"

#include "play/Game.h"

#include "scene/menu/Layer.h"

#include <new>

namespace {

class PanelLayer : public gale::Layer {
public:
    static PanelLayer* create(PanelLayer** slot) {
        auto* layer = new (std::nothrow) PanelLayer();
        if (layer == nullptr || !layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->_slot = slot;
        *slot = layer;
        layer->autorelease();
        return layer;
    }
    ~PanelLayer() override {
        if (*_slot == this) {
            *_slot = nullptr;
        }
    }

private:
    PanelLayer** _slot = nullptr; // the remembering pointer, cleared by the destructor
};

PanelLayer* s_exitDialog = nullptr;  // not retained: the scene holds it
PanelLayer* s_settingLayer = nullptr; // not retained

constexpr int kPanelZ = 1000;

void showPanel(PanelLayer** slot) {
    Game* game = Game::current.get();
    if (game == nullptr || *slot != nullptr) {
        return;
    }
    if (PanelLayer* layer = PanelLayer::create(slot)) {
        game->addChild(layer, kPanelZ);
        game->setPaused(true);
    }
}

void dismissPanel(PanelLayer** slot) {
    PanelLayer* layer = *slot;
    if (layer == nullptr) {
        return;
    }
    *slot = nullptr;
    if (Game* game = Game::current.get()) {
        game->setPaused(false);
    }
    layer->removeFromParentAndCleanup(true);
}

} // namespace

bool ExitDialog::isShown() { return s_exitDialog != nullptr; }
void ExitDialog::show() { showPanel(&s_exitDialog); }
void ExitDialog::dismiss() { dismissPanel(&s_exitDialog); }

bool SettingLayer::isShown() { return s_settingLayer != nullptr; }
void SettingLayer::show() { showPanel(&s_settingLayer); }
void SettingLayer::dismiss() { dismissPanel(&s_settingLayer); }

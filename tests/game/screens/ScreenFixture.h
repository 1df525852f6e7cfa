// The fixture of the title and game-over screens: the game stage with a recording root view controller
// behind the bridge (shares and leaderboard calls) and the game reached through the title or a
// finished run.
#pragma once

#include "support/GameHarness.h"

#include "dialogs/SettingLayer.h"
#include "model/GiftTimer.h"
#include "play/Game.h"
#include "support/SettingsStore.h"
#include "support/SoundManager.h"

#include "bridge/PlatformBridge.h"

#include "scene/Director.h"
#include "scene/GLView.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/menu/MenuItem.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace game::test {

class RecordingViewController : public gale::bridge::BridgeViewController {
public:
    struct Share {
        int target;
        std::string text, url, image;
    };
    void showLeadboard() override { ++leaderboards; }
    void reportScore(long long) override {}
    void sendMailTo(const std::string&, const std::string&) override {}
    void showAd() override {}
    bool canShowRewardAd() override { return false; }
    void showRewardAd() override {}
    void shareTo(int target, const std::string& text, const std::string& url, const std::string& image) override {
        shares.push_back({target, text, url, image});
    }

    int leaderboards = 0;
    std::vector<Share> shares;
};

class ScreenFixture : public GameHarness {
protected:
    using GameHarness::GameHarness;

    void SetUp() override {
        GameHarness::SetUp();
        if (!IsSkipped()) {
            gale::bridge::PlatformBridge::setViewController(&_controller);
            // No free gift due: its card would hold every touch on the title.
            GiftTimer::getInstance()->takeGift();
        }
    }
    void TearDown() override {
        gale::bridge::PlatformBridge::setViewController(nullptr);
        GameHarness::TearDown();
    }

    /// A launch on the title screen (the tutorial done) with "best" at `best`; a later call replaces
    /// the running scene with a new title.
    Game* title(int best = 0) {
        SettingsStore::getInstance()->setHelpDone();
        SettingsStore::getInstance()->setInt(SettingsStore::kBest, best);
        gale::Director* director = gale::Director::getInstance();
        if (director->getRunningScene() == nullptr) {
            return launch();
        }
        director->replaceScene(Game::createScene());
        step();
        return game();
    }

    /// Presses the settings panel's continue button when the panel is up (it clicks, closes and
    /// unpauses).
    void closeSettingsPanel() {
        for (gale::Node* child : gale::Director::getInstance()->getRunningScene()->getChildren()) {
            if (auto* panel = dynamic_cast<SettingLayer*>(child)) {
                gale::MenuItem* item = gale::MenuItemFont::create("continue", gale::geMenuCallback());
                item->setTag(SettingLayer::kContinueTag);
                panel->onButton(item);
                break;
            }
        }
        step();
    }

    /// Clicks heard so far.
    int clicks() const { return _sound.effectCount(SoundManager::effectFile(0)); }

    /// GALE_SCREENSHOT_DIR, else the test's writable folder, with `name` appended.
    std::string screenshotPath(const std::string& name) const {
        const char* dir = std::getenv("GALE_SCREENSHOT_DIR");
        return (dir != nullptr ? std::string(dir) : _data.path().string()) + "/" + name;
    }

    RecordingViewController _controller;
};

} // namespace game::test

// ScreenHarness - a screen's test stage without the run or the flow: the director harness with the
// game's services below the screens (settings, sound, save store, wallet, character catalogue, texts,
// gift timer) made in the game stage's order over the harness's clock, random source, settings in
// memory and recording sound; the screen under test is handed a recording flow. The suite links the
// screens and what lies below them, never the run or the flow.
#pragma once

#include "support/DirectorHarness.h"

#include "model/CoinWallet.h"
#include "model/GiftTimer.h"
#include "model/ThemeManager.h"
#include "save/SecureStore.h"
#include "support/LayoutUtil.h"
#include "support/ScreenSheets.h"
#include "support/SettingsStore.h"
#include "support/SoundManager.h"
#include "support/TextTable.h"

#include "audio/SimpleAudioEngine.h"
#include "core/FileUtils.h"
#include "core/Services.h"
#include "scene/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/sprites/SpriteFrameCache.h"

#include <gtest/gtest.h>

namespace game::test {

class ScreenHarness : public DirectorHarness {
protected:
    using DirectorHarness::DirectorHarness;

    void SetUp() override {
        DirectorHarness::SetUp();
        if (!IsSkipped()) {
            startServices();
            // The sheets a game scene loads before a screen can open over it, and the screens' own.
            gale::SpriteFrameCache* frames = gale::SpriteFrameCache::getInstance();
            for (const char* sheet : {"splash.plist", "main.plist", LayoutUtil::isSmallScreen() ? "ui_small.plist" : "ui_big.plist"}) {
                frames->addSpriteFramesWithFile(sheet);
            }
            ScreenSheets::ensureAll();
        }
    }
    void endServices() override {
        // The director's reset has ended them; nothing is left to a later test.
        gale::Service<GiftTimer>::destroy();
        gale::Service<TextTable>::destroy();
        gale::Service<ThemeManager>::destroy();
        gale::Service<CoinWallet>::destroy();
        gale::Service<SecureStore>::destroy();
        gale::Service<SoundManager>::destroy();
        gale::Service<SettingsStore>::destroy();
    }

    /// `node` (null: the test fails) alone in a new running scene, after a frame; null when it is null.
    template <class T> T* alone(T* node) {
        EXPECT_NE(node, nullptr);
        gale::Scene* scene = gale::Scene::create();
        if (node == nullptr || scene == nullptr) {
            return nullptr;
        }
        scene->addChild(node);
        gale::Director* director = gale::Director::getInstance();
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        step(2);
        return node;
    }

private:
    void startServices() {
        static constexpr gale::Services::Place kPlaces[] = {
            {"SettingsStore", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
            {"SoundManager", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
            {"SecureStore", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
            {"CoinWallet", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
            {"ThemeManager", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
            {"TextTable", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
            {"GiftTimer", gale::Services::Layer::GAME, gale::Services::Stage::DIRECTOR_RESET},
        };
        gale::Services::place(kPlaces);
        auto* settings = new SettingsStore(_settings);
        gale::Service<SettingsStore>::install("SettingsStore", settings);
        gale::Service<SoundManager>::install(
            "SoundManager", new SoundManager(*settings, *galesound::SimpleAudioEngine::getInstance(), _random));
        auto* store = new SecureStore(gale::FileUtils::getInstance()->getWritablePath(), SecureStore::kShippedKey,
                                      _clock);
        gale::Service<SecureStore>::install("SecureStore", store);
        gale::Service<CoinWallet>::install("CoinWallet", new CoinWallet(*store));
        gale::Service<ThemeManager>::install("ThemeManager", new ThemeManager(*store, _random.engine()));
        auto* texts = new TextTable([] { return false; }, _random.engine());
        gale::Service<TextTable>::install("TextTable", texts);
        gale::Service<GiftTimer>::install("GiftTimer", new GiftTimer(*store, _clock, _random, *texts, {}));
    }
};

} // namespace game::test

// Screens handed a recording flow: what they report on each button, with no scene changed for them.
#include "screens/ChooserFixture.h"
#include "screens/ScreenFixture.h"
#include "support/RecordingFlow.h"

#include "dialogs/ExitDialog.h"
#include "screens/GameOverLayer.h"
#include "screens/GiftTips.h"
#include "screens/SplashLayer.h"
#include "tutorial/HelpHud.h"

#include "scene/menu/Menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace game::test {
namespace {

class ScreenFlowTest : public ChooserFixture {
protected:
    using ChooserFixture::ChooserFixture;

    /// A chooser reporting to `flow`, pushed over the title game.
    ThemeChooser* chooserReportingTo(RecordingFlow& flow) {
        SettingsStore::getInstance()->setHelpDone();
        launch();
        gale::Scene* scene = gale::Scene::create();
        ThemeChooser* made = ThemeChooser::create(&flow);
        if (scene == nullptr || made == nullptr) {
            return nullptr;
        }
        scene->addChild(made);
        gale::Director::getInstance()->pushScene(scene);
        step();
        return made;
    }
};

TEST_F(ScreenFlowTest, TheChoosersSelectStoresTheCharacterThenClosesAndReplays) {
    RecordingFlow flow;
    ThemeManager::getInstance()->unlock(8);
    ThemeChooser* c = chooserReportingTo(flow);
    ASSERT_NE(c, nullptr);
    Game* before = game();
    const int page = pageOf(c, 8);
    while (c->getCurrentIndex() != page) {
        tapItem(item(c->getMenu(), c->getCurrentIndex() < page ? ThemeChooser::kRightTag : ThemeChooser::kLeftTag));
    }
    tapItem(c->getSelectButton());
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"close chooser", "replay"}));
    EXPECT_EQ(ThemeManager::getInstance()->getStoredThemeType(), 8);
    step();
    EXPECT_EQ(chooser(), c) << "the flow, not the screen, changes the scene";
    EXPECT_EQ(game(), before);
}

TEST_F(ScreenFlowTest, TheChoosersBackOnlyCloses) {
    RecordingFlow flow;
    ThemeChooser* c = chooserReportingTo(flow);
    ASSERT_NE(c, nullptr);
    tapItem(item(c->getMenu(), ThemeChooser::kBackTag));
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"close chooser"}));
    EXPECT_EQ(ThemeManager::getInstance()->getStoredThemeType(), 1);
}

class GameOverFlowTest : public ScreenFixture {
protected:
    using ScreenFixture::ScreenFixture;

    /// The game-over screen of `flow`'s run, alone in the running scene (no game behind it; the
    /// title launched first loads the sheets).
    GameOverLayer* gameOver(RecordingFlow& flow, int best) {
        title(best);
        gale::Scene* scene = gale::Scene::create();
        GameOverLayer* over = GameOverLayer::create(&flow);
        if (scene == nullptr || over == nullptr) {
            return nullptr;
        }
        scene->addChild(over);
        gale::Director::getInstance()->replaceScene(scene);
        step(2);
        stepSeconds(0.3f); // the menu has risen
        return over;
    }
    static gale::Node* button(GameOverLayer* over, int tag) { return over->getMenu()->getChildByTag(tag); }
};

TEST_F(GameOverFlowTest, ReplayHidesTheBadgesThenReplaysInTheRunsModeBehindTheCurtain) {
    for (bool daily : {true, false}) {
        SCOPED_TRACE(daily ? "daily" : "random");
        RecordingFlow flow;
        flow.daily = daily;
        flow.metres = 3;
        GameOverLayer* over = gameOver(flow, 5);
        ASSERT_NE(over, nullptr);
        tap(button(over, GameOverLayer::kReplayTag));
        tap(button(over, GameOverLayer::kReplayTag)); // no second press during the transition
        EXPECT_EQ(flow.calls, (std::vector<std::string>{"hide gift tips", "hide coin badge"}));
        stepSeconds(0.5f);
        EXPECT_EQ(flow.calls, (std::vector<std::string>{"hide gift tips", "hide coin badge",
                                                        daily ? "replay daily" : "replay random"}));
        EXPECT_EQ(Game::current(), nullptr) << "the flow, not the screen, makes the next game";
    }
}

TEST_F(GameOverFlowTest, TheCornerButtonsOpenTheirScreensUnlessTheRatingPromptIsUp) {
    RecordingFlow flow;
    flow.metres = 12;
    GameOverLayer* over = gameOver(flow, 10);
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(over->isNewBest()); // the run's metres come from the flow
    stepSeconds(2.0f); // the fireworks are over
    for (int tag : {GameOverLayer::kRateTag, GameOverLayer::kCharactersTag, GameOverLayer::kSettingsTag}) {
        tap(button(over, tag));
    }
    EXPECT_EQ(flow.calls, (std::vector<std::string>{"rating", "chooser", "settings"}));
    flow.ratingShown = true;
    tap(button(over, GameOverLayer::kCharactersTag));
    tap(button(over, GameOverLayer::kReplayTag));
    EXPECT_EQ(flow.calls.size(), 3u);
}

// The title, the gift bar, the tutorial's strip and the dialogs, each handed a recording flow over the
// title game: what each button reports, and that the dialogs pause the game only through the flow.
class ReportFlowTest : public ScreenFixture {
protected:
    using ScreenFixture::ScreenFixture;

    /// A sender with `tag`, as the screens' handlers read it.
    static gale::MenuItem* sender(int tag) {
        gale::MenuItem* item = gale::MenuItemFont::create("button", gale::geMenuCallback());
        item->setTag(tag);
        return item;
    }
    /// `layer` (null: the test fails) over the running scene; removed again by the next call.
    template <class T> T* over(T* layer) {
        EXPECT_NE(layer, nullptr);
        if (layer != nullptr) {
            gale::Director::getInstance()->getRunningScene()->addChild(layer);
        }
        return layer;
    }
};

TEST_F(ReportFlowTest, EachScreenReportsItsButtonToTheFlowItIsHanded) {
    struct Case {
        const char* name;
        std::function<void(RecordingFlow&)> press;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"title settings",
         [&](RecordingFlow& f) { over(SplashLayer::create(&f))->onButton(sender(SplashLayer::kSettingsTag)); },
         {"settings"}},
        {"title rate", [&](RecordingFlow& f) { over(SplashLayer::create(&f))->onButton(sender(SplashLayer::kRateTag)); },
         {"rating"}},
        {"title characters",
         [&](RecordingFlow& f) { over(SplashLayer::create(&f))->onButton(sender(SplashLayer::kCharactersTag)); },
         {"chooser"}},
        {"title under the rating prompt",
         [&](RecordingFlow& f) {
             f.ratingShown = true;
             over(SplashLayer::create(&f))->onButton(sender(SplashLayer::kSettingsTag));
         },
         {}},
        {"gift bar new hero",
         [&](RecordingFlow& f) { over(GiftTips::create(0, &f))->onButton(sender(GiftTips::kNewHeroButton)); },
         {"chooser with machine"}},
        {"tutorial skip", [&](RecordingFlow& f) { HelpHud::create(*game(), &f)->skip(); }, {"title"}},
        {"settings continue",
         [&](RecordingFlow& f) { over(SettingLayer::create(&f))->onButton(sender(SettingLayer::kContinueTag)); },
         {"pause", "resume"}},
        {"settings about",
         [&](RecordingFlow& f) { over(SettingLayer::create(&f))->onButton(sender(SettingLayer::kAboutTag)); },
         {"pause", "about"}},
        {"settings help",
         [&](RecordingFlow& f) { over(SettingLayer::create(&f))->onButton(sender(SettingLayer::kHelpTag)); },
         {"pause", "tutorial 1"}},
        {"exit continue on the flow's dialog",
         [&](RecordingFlow& f) {
             ExitDialog* dialog = over(ExitDialog::create(&f));
             f.exit = dialog;
             dialog->onButton(sender(ExitDialog::kContinueTag));
         },
         {"close exit"}},
        {"exit continue on a stray dialog",
         [&](RecordingFlow& f) { over(ExitDialog::create(&f))->onButton(sender(ExitDialog::kContinueTag)); },
         {"resume"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        title();
        RecordingFlow flow;
        c.press(flow);
        EXPECT_EQ(flow.calls, c.calls);
        EXPECT_FALSE(game()->isPaused()) << "the flow, not the screen, pauses the game";
    }
}

} // namespace
} // namespace game::test

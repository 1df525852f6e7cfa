// Screens handed a recording flow: what they report on each button, with no scene changed for them.
// The game-over screen and the chooser are checked without any game behind them in game_screen_tests.
#include "screens/ScreenFixture.h"
#include "support/RecordingFlow.h"

#include "dialogs/ExitDialog.h"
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
        {"title play", [&](RecordingFlow& f) { over(SplashLayer::create(&f))->onButton(sender(SplashLayer::kPlayTag)); },
         {"start run"}},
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

// The about screen pushed over the title: one pop per back-key release (also two releases within one
// frame), other keys ignored, and its buttons: a click first, then the link or the pop.
#include "dialogs/DialogFixture.h"
#include "support/SoundCalls.h"

#include "dialogs/ExitDialog.h"
#include "screens/AboutLayer.h"
#include "support/SoundManager.h"

#include "scene/EventDispatcher.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

using Lines = std::vector<std::string>;
using Key = gale::EventKeyboard::KeyCode;

class AboutLayerTest : public DialogFixture {
protected:
    AboutLayer* openOverTitle() {
        title();
        _gameScene = gale::Director::getInstance()->getRunningScene();
        AboutLayer::showScene();
        step();
        const std::vector<AboutLayer*> screens = inRunningScene<AboutLayer>();
        return screens.size() == 1 ? screens.front() : nullptr;
    }
    static void release(Key key) {
        gale::EventKeyboard up(key, false);
        gale::Director::getInstance()->getEventDispatcher()->dispatchEvent(&up);
    }
    static gale::Scene* running() { return gale::Director::getInstance()->getRunningScene(); }

    gale::Scene* _gameScene = nullptr;
};

TEST_F(AboutLayerTest, TheBackKeyPopsItOncePerReleaseAndOtherKeysDoNothing) {
    ASSERT_NE(openOverTitle(), nullptr);
    release(static_cast<Key>(7));
    release(Key::KEY_NONE);
    step();
    EXPECT_EQ(inRunningScene<AboutLayer>().size(), 1u);
    EXPECT_EQ(gale::Director::getInstance()->getSceneCount(), 2);
    // Two releases before the pop has run: the screen beneath stays.
    release(Key::KEY_BACK);
    release(Key::KEY_BACK);
    step();
    EXPECT_EQ(running(), _gameScene);
    EXPECT_EQ(gale::Director::getInstance()->getSceneCount(), 1);
    EXPECT_FALSE(ExitDialog::isShown()); // the game's own back key heard neither
}

TEST_F(AboutLayerTest, EveryButtonClicksFirstAndThePictureLogsBeforeItsLinkOpens) {
    AboutLayer* about = openOverTitle();
    ASSERT_NE(about, nullptr);
    _sound.clear();
    tap(buttonOf(about, AboutLayer::kPictureTag));
    tap(buttonOf(about, AboutLayer::kLinkTag));
    EXPECT_EQ(bridgeEvents(), Lines{"event vexbloom"});
    EXPECT_EQ(_journal.lines, (Lines{"open " + kLinks[1] + " after 1 events", "open " + kLinks[0] + " after 1 events"}));
    step();
    EXPECT_EQ(inRunningScene<AboutLayer>(), std::vector<AboutLayer*>{about}); // links leave the screen open
    tap(buttonOf(about, AboutLayer::kBackTag));
    step();
    EXPECT_EQ(running(), _gameScene);
    const std::string click = std::string("playEffect ") + SoundManager::effectFile(0);
    EXPECT_EQ(soundCalls(_sound, "playEffect"), (Lines{click, click, click}));
}

} // namespace
} // namespace game::test

// The screens' sheets: the title's launch leaves them for after its first frame, and every screen that
// takes frames from them, opened before that load has run, shows all that it shows with them loaded.
#include "screens/ChooserFixture.h"

#include "play/GiftCoinHud.h"
#include "screens/GameOverLayer.h"
#include "support/ScreenSheets.h"

#include "scene/sprites/SpriteFrameCache.h"

#include <gtest/gtest.h>

#include <functional>

namespace game::test {
namespace {

// The frame cache as it is before the game's deferred load has run.
void forgetScreenSheets() {
    gale::SpriteFrameCache* frames = gale::SpriteFrameCache::getInstance();
    frames->removeSpriteFramesFromFile(ScreenSheets::kChooserSheet);
    frames->removeSpriteFramesFromFile(ScreenSheets::kGameOverSheet);
}

bool hasFrame(const char* name) { return gale::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) != nullptr; }

int countNodes(const gale::Node* node) {
    int count = 1;
    for (const gale::Node* child : node->getChildren()) {
        count += countNodes(child);
    }
    return count;
}

using ScreenSheetsTest = ChooserFixture;

TEST_F(ScreenSheetsTest, TheTitleLoadsThemAfterItsFirstFrame) {
    ASSERT_NE(launch(), nullptr);
    forgetScreenSheets();
    gale::Director::getInstance()->replaceScene(Game::createScene());
    EXPECT_FALSE(hasFrame("gv_score_bg.png"));
    EXPECT_FALSE(hasFrame("theme_light.png"));
    step(3);
    EXPECT_TRUE(hasFrame("gv_score_bg.png"));
    EXPECT_TRUE(hasFrame("theme_light.png"));
}

TEST_F(ScreenSheetsTest, AScreenOpenedBeforeTheLoadShowsEverything) {
    ASSERT_NE(launch(), nullptr);
    ThemeManager::getInstance()->unlock(8);
    const Theme& viking = ThemeManager::getInstance()->getTheme(8);
    struct Case {
        const char* name;
        std::function<gale::Node*()> open;
    };
    const Case cases[] = {
        {"game-over screen", [] { return GameOverLayer::create(); }},
        {"chooser", [] { return ThemeChooser::create(); }},
        {"prize machine", [] { return DollLayer::create(); }},
        {"new-character screen", [] { return NewHeroLayer::create(8); }},
        {"new-character share card", [&viking] { return NewHeroLayer::createShareCard(viking); }},
        {"coin badge", [] { return GiftCoinHud::create(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenSheets::ensureAll();
        const gale::Node* loaded = c.open();
        ASSERT_NE(loaded, nullptr);
        const int expected = countNodes(loaded);
        forgetScreenSheets();
        const gale::Node* early = c.open();
        ASSERT_NE(early, nullptr);
        EXPECT_EQ(countNodes(early), expected); // no sprite or button left out for a missing frame
    }
}

} // namespace
} // namespace game::test

// Pictures of the character chooser (an unlocked and a locked page), the prize machine in the middle
// of a draw and the new-character screen it ends on, in a tall and a 4:3 window. Set
// GALE_SCREENSHOT_DIR to keep them.
#include "screens/ChooserFixture.h"

#include "scene/menu/Menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace game::test {
namespace {

template <int W, int H> class HeroScreens : public ChooserFixture {
protected:
    HeroScreens() : ChooserFixture(W, H) {}

    std::string path(const char* name) const {
        const char* dir = std::getenv("GALE_SCREENSHOT_DIR");
        return (dir != nullptr ? std::string(dir) : _data.path().string()) + "/" + name + "_" + std::to_string(W) +
               "x" + std::to_string(H) + ".png";
    }
    /// The colour at a design point of the last screenshot.
    gale::test::Rgba at(const gale::Vec2& design) {
        const gale::Vec2 p = toWindow(design);
        return pixel(static_cast<int>(p.x), static_cast<int>(p.y));
    }

    void shootAll() {
        ThemeChooser* c = openChooser(400);
        ASSERT_NE(c, nullptr);
        stepSeconds(0.5f);
        ASSERT_TRUE(screenshot(path("chooser_unlocked")));
        tapItem(item(c->getMenu(), ThemeChooser::kRightTag));
        stepSeconds(0.5f);
        ASSERT_TRUE(screenshot(path("chooser_locked")));
        EXPECT_FALSE(c->getSelectButton()->isEnabled());
        tapItem(c->getMachineButton());
        DollLayer* doll = machine();
        ASSERT_NE(doll, nullptr);
        tapItem(doll->getPlayButton());
        stepSeconds(4.0f);
        ASSERT_TRUE(screenshot(path("machine_draw")));
        stepSeconds(5.0f); // the flash, the draw and the particles under way
        NewHeroLayer* hero = heroScreen();
        ASSERT_NE(hero, nullptr);
        ASSERT_TRUE(screenshot(path("new_hero")));
        // The play button's red fills its middle.
        const gale::Vec2 play = LayoutUtil::visibleCenter() + gale::Vec2(-150, -168);
        const gale::test::Rgba red = at(play);
        EXPECT_GT(red.r, 200);
        EXPECT_LT(red.g, 120);
    }
};

using HeroTallWindow = HeroScreens<540, 960>;
using HeroSquarerWindow = HeroScreens<768, 1024>;

TEST_F(HeroTallWindow, ShowsTheChooserTheMachineAndTheNewCharacter) { shootAll(); }
TEST_F(HeroSquarerWindow, ShowsTheChooserTheMachineAndTheNewCharacter) { shootAll(); }

} // namespace
} // namespace game::test

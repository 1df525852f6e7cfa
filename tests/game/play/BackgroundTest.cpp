// The background under the rope: the ground colour by scenery theme, and its scroll with the course.
#include "play/RunFixture.h"

#include "play/Background.h"
#include "support/LayoutUtil.h"

#include "scene/sprites/Sprite.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

// Adds nothing to RunFixture; the scroll tests use its fresh run and frame stepping as they stand.
class BackgroundTest : public RunFixture {};

// Themes 3 and 4 share one colour, and themes 0, 5 and 7 share another; -1, outside the listed
// themes, gets that same colour as theme 0.
TEST(BackgroundColorTest, GroundColourByScenery) {
    struct Case {
        int theme;
        unsigned int argb;
    };
    const Case cases[] = {{0, 0xFF5ACFC7}, {1, 0xFF08084E}, {2, 0xFFDFBD77}, {3, 0xFF4495BA},
                          {4, 0xFF4495BA}, {5, 0xFF5ACFC7}, {6, 0xFF082231}, {7, 0xFF5ACFC7}, {-1, 0xFF5ACFC7}};
    for (const Case& c : cases) {
        // The loop shares one assertion, so the trace names the theme of a failing case.
        SCOPED_TRACE(c.theme);
        EXPECT_EQ(Background::groundColor(c.theme), c.argb);
    }
}

TEST_F(BackgroundTest, ScrollsAwayWithTheCourseAndStopsWhenTheGroundFillsTheScreen) {
    Game* game = freshRun();
    Background* background = game->getBackground();
    game->startRush(); // 400 px/s of scroll once the entry drop is over
    // At 2.9 s the background has risen to kGroundRise and the hill and start base are gone.
    stepSeconds(2.9f);
    EXPECT_FLOAT_EQ(background->getPositionY(), Background::kGroundRise);
    EXPECT_EQ(background->getHill(), nullptr);
    EXPECT_EQ(background->getStartBase(), nullptr);
    gale::Sprite* line = background->getRopeLine();
    ASSERT_NE(line, nullptr);
    const float bottom = LayoutUtil::bottomOf(line);
    EXPECT_LE(bottom, 0);
    EXPECT_GT(bottom, -10); // within one frame's scroll of the screen bottom
    // Half a second more must leave the rope line's bottom where it was, which shows the scroll
    // has stopped and is not just slow.
    stepSeconds(0.5f);
    EXPECT_FLOAT_EQ(LayoutUtil::bottomOf(line), bottom);
}

TEST_F(BackgroundTest, NothingScrollsWhileTheFigureFallsOrIsShocked) {
    for (bool shocked : {false, true}) {
        SCOPED_TRACE(shocked ? "shocked" : "falling");
        Game* game = freshRun();
        // Thirty frames first, so the run is under way when the figure's state changes.
        step(30);
        Background* background = game->getBackground();
        const float y = background->getPositionY();
        const float hill = background->getHill()->getPositionY();
        const float line = background->getRopeLine()->getPositionY();
        if (shocked) {
            game->getStrell()->electrocute();
        } else {
            game->getStrell()->fall();
        }
        step(30);
        // Exact float equality: any scroll at all, however small, fails.
        EXPECT_EQ(background->getPositionY(), y);
        EXPECT_EQ(background->getHill()->getPositionY(), hill);
        EXPECT_EQ(background->getRopeLine()->getPositionY(), line);
    }
}

} // namespace
} // namespace game::test

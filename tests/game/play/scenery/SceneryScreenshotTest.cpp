// Pictures of a run in each map theme, its scenery drifting past under the rope, the last one in a
// rush with its speed lines. Set GALE_SCREENSHOT_DIR to keep them.
#include "play/RunFixture.h"

#include "model/ThemeManager.h"
#include "play/scenery/CloudManager.h"
#include "play/scenery/DecorObject.h"
#include "support/LayoutUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace game::test {
namespace {

class SceneryScreenshot : public RunFixture {
protected:
    void walkUpright(Game* game, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            game->getStrell()->setRotation(0); // the perfect player
            step();
        }
    }
    // Pieces other than speed lines at least partly inside the screen.
    static int piecesInView(const CloudManager& scenery) {
        int count = 0;
        for (DecorObject* piece : scenery.getActive()) {
            const float y = piece->getPositionY();
            const float half = piece->getHeight() / 2;
            count += piece->getDecorType() != kDecorSpeedLine && piece->isVisible() && y + half > 0 &&
                             y - half < LayoutUtil::visibleTop()
                         ? 1
                         : 0;
        }
        return count;
    }
    std::string path(const std::string& name) const {
        const char* dir = std::getenv("GALE_SCREENSHOT_DIR");
        return (dir != nullptr ? std::string(dir) : _data.path().string()) + "/" + name;
    }
};

TEST_F(SceneryScreenshot, ARunInEachMapTheme) {
    // A character of each map theme 0..6.
    const ThemeType characters[] = {1, 7, 11, 9, 8, 15, 17};
    for (int theme = 0; theme < ThemeManager::kMapThemeCount; ++theme) {
        SCOPED_TRACE(theme);
        ThemeManager::getInstance()->setCurrentTheme(characters[theme]);
        Game* game = freshRun();
        walkUpright(game, 1.5f);
        game->startRush(); // a long way in a short time, so the start scenery has scrolled off
        walkUpright(game, theme == 6 ? 1.5f : Strell::kRushTime + 3.0f);
        EXPECT_GT(piecesInView(*game->getCloudManager()), 0);
        ASSERT_TRUE(screenshot(path("scenery_theme" + std::to_string(theme) + ".png")));
    }
}

} // namespace
} // namespace game::test

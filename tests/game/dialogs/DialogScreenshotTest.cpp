// Pictures of the settings panel, the exit dialog, the rating prompt, the about screen and the
// cross-promotion popup as a player sees them. Set GALE_SCREENSHOT_DIR to keep them.
#include "dialogs/DialogFixture.h"

#include "dialogs/ExitDialog.h"
#include "dialogs/QlvAd.h"
#include "dialogs/SettingLayer.h"
#include "screens/AboutLayer.h"

#include <gtest/gtest.h>

namespace game::test {
namespace {

class DialogScreenshotTest : public DialogFixture {};

TEST_F(DialogScreenshotTest, ShowsEachDialogOverTheTitle) {
    title();
    step(30);
    using Rgba = gale::test::Rgba;
    // A point near the right edge, beside every button, shows each layer's own colour over the scene.
    struct Shot {
        const char* name;
        std::function<void()> open;
        std::function<void()> close;
        float settle; // seconds
        std::function<bool(const Rgba&)> looks;
    };
    const auto dimmed = [](const Rgba& p) { return p.r < 110 && p.g < 110 && p.b < 110; };
    const Shot shots[] = {
        {"settings_panel.png", [] { SettingLayer::show(); },
         [this] { inRunningScene<SettingLayer>().front()->removeFromParentAndCleanup(true); }, 0.1f,
         [](const Rgba& p) { return p.g > p.r + 40 && p.g > p.b; }},
        {"exit_dialog.png", [] { ExitDialog::show(); }, [] { ExitDialog::dismiss(); }, 0.1f, dimmed},
        {"rate_prompt.png", [] { RateDialog::show(); },
         [this] { inRunningScene<RateDialog>().front()->removeFromParentAndCleanup(true); }, 0.3f, dimmed},
        {"about_screen.png", [] { AboutLayer::showScene(); }, [] { gale::Director::getInstance()->popScene(); }, 0.1f,
         [](const Rgba& p) { return p == Rgba{255, 255, 255, 255}; }},
        {"promotion_popup.png", [] { QlvAd::show(QlvAd::VEXBLOOM); },
         [this] { inRunningScene<QlvAd>().front()->removeFromParentAndCleanup(true); }, 0.5f, dimmed},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name);
        shot.open();
        stepSeconds(shot.settle);
        ASSERT_TRUE(shoot(shot.name));
        EXPECT_TRUE(shot.looks(pixel(width() - 6, height() / 2 + 60))) << testing::PrintToString(pixel(width() - 6, height() / 2 + 60));
        shot.close();
        step();
    }
}

} // namespace
} // namespace game::test

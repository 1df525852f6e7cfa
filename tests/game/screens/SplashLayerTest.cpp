// The title screen through synthetic touches: the half second before the buttons wake, the panels that
// block them, the one cross-promotion check, the curtain lifting, Play parting the title, the
// small-screen layout at its boundary, and the pictures.
#include "screens/ScreenFixture.h"

#include "dialogs/RateDialog.h"
#include "dialogs/SettingLayer.h"
#include "screens/AutoSplashLayer.h"
#include "screens/SplashLayer.h"
#include "screens/SplashLogo.h"
#include "support/LayoutUtil.h"

#include "core/WeakRef.h"
#include "scene/sprites/Sprite.h"
#include "scene/menu/Menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace game::test {
namespace {

// Records each step name the title layer reports through its static observer into `steps`, so
// tests can tell which deferred checks ran and when.
class SplashLayerTest : public ScreenFixture {
protected:
    // The observer is installed only after the base set-up, and only when that set-up did not skip
    // the test.
    void SetUp() override {
        ScreenFixture::SetUp();
        if (!IsSkipped()) {
            SplashLayer::setStepObserver([this](const char* step) { steps.emplace_back(step); });
        }
    }
    // The static observer is cleared before the base tear-down ends the scenes. Without this, a
    // later step would call a lambda that still holds this destroyed fixture.
    void TearDown() override {
        SplashLayer::setStepObserver({});
        ScreenFixture::TearDown();
    }

    /// The title layer of the game (a child until it removes itself).
    static SplashLayer* splashOf(Game* game) {
        // Scans only the game's direct children and returns the first SplashLayer found. It
        // returns nullptr once the layer has removed itself.
        for (gale::Node* child : game->getChildren()) {
            if (auto* splash = dynamic_cast<SplashLayer*>(child)) {
                return splash;
            }
        }
        return nullptr;
    }
    // Finds a button by its tag among the title menu's children. A missing tag yields nullptr,
    // which `tap` then fails as an assertion.
    static gale::Node* button(SplashLayer* splash, int tag) { return splash->getMenu()->getChildByTag(tag); }

    std::vector<std::string> steps;
};

// The buttons wake between 0.4 s and 0.55 s. Presses at 0.4 s start no run, show no leaderboard
// and play no click. One press at 0.55 s does its whole action.
TEST_F(SplashLayerTest, ButtonsPressedInTheFirstHalfSecondDoNothing) {
    Game* game = title();
    SplashLayer* splash = splashOf(game);
    ASSERT_NE(splash, nullptr);
    stepSeconds(0.4f);
    tap(button(splash, SplashLayer::kPlayTag));
    tap(button(splash, SplashLayer::kLeaderboardTag));
    EXPECT_FALSE(game->isPlaying());
    EXPECT_EQ(_controller.leaderboards, 0);
    EXPECT_EQ(clicks(), 0);

    // 0.4 s is 24 frames and 0.15 s is 9 more, so the title has run 33 frames (0.55 s).
    stepSeconds(0.15f);
    tap(button(splash, SplashLayer::kLeaderboardTag));
    EXPECT_EQ(_controller.leaderboards, 1);
    EXPECT_EQ(clicks(), 1);
}

// One title button under test: its label for the test name, its menu tag, and a check that its
// action took place.
struct ButtonCase {
    const char* name;
    int tag;
    bool (*done)(SplashLayerTest& test);
};

// Lets gtest print a case by its name rather than its raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

// Parameterised over kButtonCases. The free check functions receive the base fixture and cast it
// down to this class to reach the recordings and a single frame step.
class SplashButtonTest : public SplashLayerTest, public ::testing::WithParamInterface<ButtonCase> {
public:
    // What the tests see of a fixture's recordings.
    const RecordingViewController& controller() const { return _controller; }
    void stepOnce() { step(); }
};

// The share must be exactly one, aimed at the share sheet, carrying the English no-score picture
// and the fixed address compared below.
bool shared(SplashLayerTest& t) {
    const auto& shares = static_cast<SplashButtonTest&>(t).controller().shares;
    return shares.size() == 1 && shares[0].target == gale::bridge::kShareSheet &&
           shares[0].image.ends_with("/share_noscore_en.jpg") && shares[0].url == "https://tarrowind.example/";
}
bool leaderboardShown(SplashLayerTest& t) { return static_cast<SplashButtonTest&>(t).controller().leaderboards == 1; }
bool promptShown(SplashLayerTest&) { return RateDialog::isShown(); }
bool panelShown(SplashLayerTest&) { return SettingLayer::isShown(); }
// The scene push only takes effect on the next frame. So the title's scene is noted first, one
// frame is stepped, and then the running scene must differ.
bool chooserPushed(SplashLayerTest& t) {
    auto& test = static_cast<SplashButtonTest&>(t);
    const gale::Node* titleScene = Game::current()->getParent();
    test.stepOnce();
    return gale::Director::getInstance()->getRunningScene() != titleScene;
}
bool runStarted(SplashLayerTest&) { return Game::current()->isPlaying(); }

// Each title button with its check. Only the characters check steps a frame itself.
const ButtonCase kButtonCases[] = {
    {"share", SplashLayer::kShareTag, &shared},
    {"leaderboard", SplashLayer::kLeaderboardTag, &leaderboardShown},
    {"rate", SplashLayer::kRateTag, &promptShown},
    {"settings", SplashLayer::kSettingsTag, &panelShown},
    {"characters", SplashLayer::kCharactersTag, &chooserPushed},
    {"play", SplashLayer::kPlayTag, &runStarted},
};

// At 0.6 s (36 frames) the buttons are awake. Each tap must do its action and play exactly one
// click.
TEST_P(SplashButtonTest, DoesItsActionWithAClick) {
    Game* game = title();
    stepSeconds(0.6f);
    tap(button(splashOf(game), GetParam().tag));
    EXPECT_TRUE(GetParam().done(*this));
    EXPECT_EQ(clicks(), 1);
}

// Names each test after its case, for example
// Title/SplashButtonTest.DoesItsActionWithAClick/share.
INSTANTIATE_TEST_SUITE_P(Title, SplashButtonTest, ::testing::ValuesIn(kButtonCases),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(SplashLayerTest, SharingTheGameIsLogged) {
    Game* game = title();
    stepSeconds(0.6f);
    tap(button(splashOf(game), SplashLayer::kShareTag));
    // bridgeEvents formats each log line as kind and id, so the share must leave "event shareApp"
    // as the last line.
    ASSERT_FALSE(bridgeEvents().empty());
    EXPECT_EQ(bridgeEvents().back(), "event shareApp");
}

// The settings panel and then the rating prompt are each opened over an awake title. Share,
// leaderboard and play are then pressed, and none may act or click.
TEST_F(SplashLayerTest, AnOpenPanelOrPromptTakesNoClickAndNoAction) {
    const std::pair<const char*, void (*)()> panels[] = {{"settings panel", &SettingLayer::show},
                                                         {"rating prompt", &RateDialog::show}};
    for (const auto& [name, open] : panels) {
        SCOPED_TRACE(name);
        // The second pass reuses the game left by the first pass when it still lives.
        Game* game = Game::current() != nullptr ? Game::current() : title();
        stepSeconds(0.6f);
        open();
        // One frame lets the opened panel enter the scene before the presses.
        step();
        // The panel covers the title, so the presses go to the title's handler itself.
        for (int tag : {SplashLayer::kShareTag, SplashLayer::kLeaderboardTag, SplashLayer::kPlayTag}) {
            // Calling onButton directly skips touch routing, so only the layer's own open-panel
            // guard stands between the press and its action.
            splashOf(game)->onButton(button(splashOf(game), tag));
        }
        EXPECT_TRUE(_controller.shares.empty());
        EXPECT_EQ(_controller.leaderboards, 0);
        EXPECT_FALSE(game->isPlaying());
        EXPECT_EQ(clicks(), 0);
        // Only the settings panel needs closing here. Its closing click is cleared so the next
        // pass's click count starts at zero.
        if (SettingLayer::isShown()) {
            closeSettingsPanel();
            _sound.clear(); // the continue button's own click
        }
    }
}

// The check fires once between 0.95 s (57 frames) and 1.05 s (63 frames), and not again in the
// following three seconds.
TEST_F(SplashLayerTest, TheCrossPromotionCheckRunsOnceAtOneSecond) {
    title();
    stepSeconds(0.95f);
    EXPECT_TRUE(steps.empty());
    stepSeconds(0.1f);
    EXPECT_EQ(steps, std::vector<std::string>{"crossPromotion"});
    stepSeconds(3.0f);
    EXPECT_EQ(steps.size(), 1u);
}

// A run started at 0.6 s comes before the one-second check, so no step is ever reported.
TEST_F(SplashLayerTest, PlayBeforeTheCheckMeansNoCrossPromotion) {
    Game* game = title();
    stepSeconds(0.6f);
    tap(button(splashOf(game), SplashLayer::kPlayTag));
    ASSERT_TRUE(game->isPlaying());
    stepSeconds(3.0f);
    EXPECT_TRUE(steps.empty());
}

// The curtain starts at the backdrop's alpha and is clear by 0.95 s: 0.5 s plus 0.4 s, plus 0.05 s
// (three frames) of margin. Both title halves stay fully opaque throughout.
TEST_F(SplashLayerTest, TheCurtainLiftsAndTheTitleStaysOpaque) {
    Game* game = title();
    AutoSplashLayer* curtain = splashOf(game)->getCurtain();
    EXPECT_EQ(curtain->getOpacity(), AutoSplashLayer::kBackdropAlpha);
    stepSeconds(0.5f + 0.4f + 0.05f);
    EXPECT_EQ(curtain->getOpacity(), 0);
    ASSERT_NE(curtain->getTitle(), nullptr);
    EXPECT_EQ(curtain->getTitle()->getLeftHalf()->getDisplayedOpacity(), 255);
    EXPECT_EQ(curtain->getTitle()->getRightHalf()->getDisplayedOpacity(), 255);
    // The picture has left through the top.
    EXPECT_GE(LayoutUtil::bottomOf(curtain->getBackground()), LayoutUtil::visibleTop() - 0.5f);
}

TEST_F(SplashLayerTest, PlayStartsTheRunAndTheTitleIsGoneAtTwoSeconds) {
    Game* game = title();
    stepSeconds(0.6f);
    // A WeakRef turns false once its object is freed. This lets the test watch the layer delete
    // its menu and curtain without reading freed memory.
    gale::WeakRef<SplashLayer> splash = splashOf(game);
    gale::WeakRef<AutoSplashLayer> curtain = splash.get()->getCurtain();
    gale::WeakRef<gale::Menu> menu = splash.get()->getMenu();
    tap(button(splash.get(), SplashLayer::kPlayTag));
    ASSERT_TRUE(game->isPlaying());
    EXPECT_FALSE(button(splash.get(), SplashLayer::kPlayTag)->isVisible());
    EXPECT_FALSE(button(splash.get(), SplashLayer::kSettingsTag)->isVisible());
    EXPECT_TRUE(button(splash.get(), SplashLayer::kLeaderboardTag)->isVisible());

    // A sliding button still answers until the menu is gone.
    step(3);
    tap(button(splash.get(), SplashLayer::kLeaderboardTag));
    EXPECT_EQ(_controller.leaderboards, 1);
    stepSeconds(0.2f);
    // The menu is gone by 0.25 s after Play (3 frames plus 12).
    EXPECT_FALSE(menu);
    stepSeconds(0.5f); // 0.75 s after Play
    EXPECT_FALSE(curtain);
    // At 1.9 s after Play the title layer still lives. By 2.05 s it has removed itself.
    stepSeconds(1.15f);
    EXPECT_TRUE(splash);
    stepSeconds(0.15f);
    EXPECT_FALSE(splash);
}

struct ScreenCase {
    const char* name;
    int height; // window pixels at 800 wide: the visible height in design units
    bool small;
    float playAbove;   // the play button's centre above the bottom edge
    float titleBottom; // the title's bottom edge
    gale::Vec2 flag1;  // the first flag on the left half
};

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class SplashScreenSizeTest : public ScreenFixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    // A width of 800 makes window pixels equal design units, so the height alone picks the layout.
    SplashScreenSizeTest() : ScreenFixture(800, GetParam().height) {}
};

// 1200 visible units is the tallest screen still given the small layout, and 1201 gets the normal
// one. Each layout puts the play button, the title's bottom and the first left flag at the listed
// positions. Both keep two children in the left half and three in the right.
TEST_P(SplashScreenSizeTest, UsesTheSmallLayoutUpTo1200) {
    const ScreenCase& c = GetParam();
    ASSERT_FLOAT_EQ(LayoutUtil::visibleHeight(), static_cast<float>(c.height));
    EXPECT_EQ(LayoutUtil::isSmallScreen(), c.small);
    Game* game = title();
    SplashLayer* splash = nullptr;
    for (gale::Node* child : game->getChildren()) {
        // Keeps the first SplashLayer found and ignores any later child.
        splash = splash != nullptr ? splash : dynamic_cast<SplashLayer*>(child);
    }
    ASSERT_NE(splash, nullptr);
    const gale::Node* play = splash->getMenu()->getChildByTag(SplashLayer::kPlayTag);
    // Play's position is converted through its parent into world space, so it is measured from the
    // bottom edge in design units.
    EXPECT_FLOAT_EQ(play->getParent()->convertToWorldSpace(play->getPosition()).y, c.playAbove);
    const SplashLogo* logo = splash->getCurtain()->getTitle();
    EXPECT_NEAR(logo->getBottomY(), c.titleBottom, 0.01f);
    ASSERT_FALSE(logo->getLeftHalf()->getChildren().empty());
    EXPECT_EQ(logo->getLeftHalf()->getChildren().at(0)->getPosition(), c.flag1);
    EXPECT_EQ(logo->getLeftHalf()->getChildren().size(), 2u);
    EXPECT_EQ(logo->getRightHalf()->getChildren().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Title, SplashScreenSizeTest,
                         ::testing::Values(ScreenCase{"small1200", 1200, true, 390, 510, {84, 354}},
                                           ScreenCase{"normal1201", 1201, false, 496, 640, {94, 394}}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace game::test

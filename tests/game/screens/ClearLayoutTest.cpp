// What stands clear of what, measured as boxes in design units at the three window shapes the game is
// looked at in (540x960, 768x1024, 600x800): the settings panel's buttons are whole on the screen and
// none overlaps another (the help button in the corner of a 4:3 screen beside the sound button); the
// mode tip rising at the start of a run keeps off the rope and the rush offer; the new-character card
// over the chooser leaves none of the chooser's buttons, title or name plate showing beside its own,
// and they come back when the card closes.
#include "screens/ChooserFixture.h"

#include "dialogs/SettingLayer.h"
#include "host/FlowHost.h"
#include "play/Background.h"
#include "play/Hud.h"
#include "support/MenuShollowTouches.h"

#include "scene/menu/Menu.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/text/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace game::test {
namespace {

std::string describe(const gale::Rect& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%d..%d, %d..%d)", static_cast<int>(r.getMinX()), static_cast<int>(r.getMaxX()),
                  static_cast<int>(r.getMinY()), static_cast<int>(r.getMaxY()));
    return text;
}

// The box `local` (in the node's own space) occupies on the screen.
gale::Rect worldBox(const gale::Node* node, const gale::Rect& local) {
    const gale::Vec2 a = node->convertToWorldSpace(local.origin);
    const gale::Vec2 b = node->convertToWorldSpace(local.origin + gale::Vec2(local.size.width, local.size.height));
    return gale::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

gale::Rect worldBox(const gale::Node* node) {
    return worldBox(node, gale::Rect(0, 0, node->getContentSize().width, node->getContentSize().height));
}

// Boxes that share more than an edge.
bool overlap(const gale::Rect& a, const gale::Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// The node and every node above it are visible.
bool drawn(const gale::Node* node) {
    for (; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
    }
    return true;
}

template <class T> void collect(gale::Node* node, std::vector<T*>& out) {
    if (auto* found = dynamic_cast<T*>(node)) {
        out.push_back(found);
    }
    for (gale::Node* child : node->getChildren()) {
        collect(child, out);
    }
}

template <int W, int H> struct Window {
    static constexpr int kWidth = W;
    static constexpr int kHeight = H;
};

template <class Size> class ClearLayout : public ChooserFixture {
protected:
    ClearLayout() : ChooserFixture(Size::kWidth, Size::kHeight) {}

    /// The title game, the tutorial done, with `coins` in the wallet.
    Game* title(int coins) {
        SettingsStore::getInstance()->setHelpDone();
        CoinWallet::getInstance()->add(coins - CoinWallet::getInstance()->getCoins());
        return launch();
    }
    static gale::Rect screen() { return gale::Rect(0, 0, LayoutUtil::kDesignWidth, LayoutUtil::visibleHeight()); }
};

using Windows = ::testing::Types<Window<540, 960>, Window<768, 1024>, Window<600, 800>>;
TYPED_TEST_SUITE(ClearLayout, Windows);

TYPED_TEST(ClearLayout, TheSettingsButtonsAreWholeAndApart) {
    ASSERT_NE(this->title(0), nullptr);
    SettingLayer::show();
    this->step();
    SettingLayer* panel = this->template find<SettingLayer>(this->running());
    ASSERT_NE(panel, nullptr);
    std::vector<gale::MenuItem*> buttons;
    collect(panel, buttons);
    ASSERT_EQ(buttons.size(), 8u);
    const gale::Rect screen = TestFixture::screen();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const gale::Rect a = worldBox(buttons[i]);
        SCOPED_TRACE("button " + std::to_string(buttons[i]->getTag()) + " at " + describe(a));
        EXPECT_TRUE(screen.containsPoint(a.origin) && screen.containsPoint(gale::Vec2(a.getMaxX(), a.getMaxY())));
        for (std::size_t j = i + 1; j < buttons.size(); ++j) {
            const gale::Rect b = worldBox(buttons[j]);
            EXPECT_FALSE(overlap(a, b)) << "button " << buttons[j]->getTag() << " at " << describe(b);
        }
    }
}

// The tip rises, waits and fades over two seconds; it is measured every tenth of a second against the
// rope with the balls that sit on it, the rush button and the glow behind it at its full size.
TYPED_TEST(ClearLayout, TheModeTipKeepsOffTheRopeAndTheRushOffer) {
    Game* game = this->title(120);
    ASSERT_NE(game, nullptr);
    game->startPlay();
    Hud* hud = game->getHud();
    ASSERT_NE(hud, nullptr);
    const gale::Node* rush = hud->getRushButton();
    const gale::Node* glow = hud->getChildByTag(Hud::kRushGlowTag);
    const gale::Sprite* rope = game->getBackground()->getRopeLine();
    const gale::SpriteFrame* ball = gale::SpriteFrameCache::getInstance()->getSpriteFrameByName("elec_ball_1.png");
    ASSERT_NE(rush, nullptr);
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(rope, nullptr);
    ASSERT_NE(ball, nullptr);
    const gale::Rect ropeBox = worldBox(rope);
    const float ropeX = ropeBox.origin.x + ropeBox.size.width / 2;
    const float ballHalf = ball->getOriginalSize().width / 2;
    const gale::Rect ropeBand(ropeX - ballHalf, 0, 2 * ballHalf, LayoutUtil::visibleHeight());
    const gale::Size glowSize = glow->getContentSize();
    const gale::Vec2 glowAt = glow->getPosition();
    const gale::Rect glowBox =
        worldBox(glow->getParent(), gale::Rect(glowAt.x - glowSize.width / 2, glowAt.y - glowSize.height / 2,
                                               glowSize.width, glowSize.height));
    int seen = 0;
    for (int tenth = 0; tenth < 21; ++tenth) {
        if (const gale::Node* tip = hud->getChildByTag(Hud::kModeTipTag)) {
            ++seen;
            const gale::Rect box = worldBox(tip);
            SCOPED_TRACE("at " + std::to_string(tenth) + " tenths the tip is at " + describe(box));
            EXPECT_FALSE(overlap(box, ropeBand)) << "rope band " << describe(ropeBand);
            EXPECT_FALSE(overlap(box, worldBox(rush))) << "rush button " << describe(worldBox(rush));
            EXPECT_FALSE(overlap(box, glowBox)) << "glow " << describe(glowBox);
            EXPECT_GE(box.getMinX(), 0.0f);
        }
        this->stepSeconds(0.1f);
    }
    EXPECT_GE(seen, 15);
}

TYPED_TEST(ClearLayout, TheNewCharacterCardLeavesNothingOfTheChooserShowing) {
    ThemeManager::getInstance()->unlock(8);
    ThemeChooser* c = this->openChooser();
    ASSERT_NE(c, nullptr);
    FlowHost::get()->openNewHero(8, false); // as the prize machine reports a character won
    NewHeroLayer* hero = this->heroScreen();
    ASSERT_NE(hero, nullptr);
    this->stepSeconds(0.2f);
    std::vector<gale::Rect> cardParts{worldBox(hero->getCard())};
    for (gale::Node* item : hero->getMenu()->getChildren()) {
        cardParts.push_back(worldBox(item));
    }
    std::vector<gale::MenuItem*> buttons;
    collect(c->getMenu(), buttons);
    ASSERT_EQ(buttons.size(), 5u);
    std::vector<gale::Node*> controls(buttons.begin(), buttons.end());
    controls.push_back(c->getTitle());
    controls.push_back(c->getNameLabel()->getParent()); // the name plate
    for (const gale::Node* control : controls) {
        const gale::Rect box = worldBox(control);
        for (const gale::Rect& part : cardParts) {
            EXPECT_FALSE(drawn(control) && overlap(box, part))
                << "chooser control (tag " << control->getTag() << ") at " << describe(box) << " by " << describe(part);
        }
    }
    // Back closes the card and the chooser is whole again.
    this->tapItem(this->item(hero->getMenu(), NewHeroLayer::kBackTag));
    this->step();
    EXPECT_EQ(this->heroScreen(), nullptr);
    for (const gale::Node* control : controls) {
        EXPECT_TRUE(drawn(control)) << "chooser control (tag " << control->getTag() << ")";
    }
}

} // namespace
} // namespace game::test

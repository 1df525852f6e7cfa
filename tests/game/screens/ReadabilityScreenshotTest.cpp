// What a player must be able to read and see, measured in headless screenshots: every label of the
// score board and the new-best board, and of the run's own score board, stands out from the board
// behind it (a contrast ratio of at least 3:1, the measure for large text), and on a small 4:3 window
// the title's panel leaves the figure on its start platform in view.
#include "screens/ScreenFixture.h"

#include "play/Hud.h"
#include "play/Strell.h"
#include "screens/GameOverLayer.h"
#include "screens/SplashLogo.h"
#include "support/LayoutUtil.h"

#include "scene/menu/Menu.h"
#include "scene/text/Label.h"
#include "skeleton/SkeletonAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace game::test {
namespace {

// Relative luminance of an sRGB colour.
double luminance(const std::uint8_t* rgb) {
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
        const double c = rgb[i] / 255.0;
        sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
}

double contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

void collectLabels(gale::Node* node, std::vector<gale::Label*>& out) {
    if (auto* label = dynamic_cast<gale::Label*>(node)) {
        out.push_back(label);
    }
    for (gale::Node* child : node->getChildren()) {
        collectLabels(child, out);
    }
}

template <class T> T* findIn(gale::Node* node) {
    if (auto* found = dynamic_cast<T*>(node)) {
        return found;
    }
    for (gale::Node* child : node->getChildren()) {
        if (T* found = findIn<T>(child)) {
            return found;
        }
    }
    return nullptr;
}

// A node's content box in world (design) units.
gale::Rect worldBox(const gale::Node* node, const gale::Rect& local) {
    const gale::Vec2 a = node->convertToWorldSpace(local.origin);
    const gale::Vec2 b = node->convertToWorldSpace(local.origin + gale::Vec2(local.size.width, local.size.height));
    return gale::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

gale::Rect contentBox(const gale::Node* node) {
    return gale::Rect(0, 0, node->getContentSize().width, node->getContentSize().height);
}

gale::Rect unite(const gale::Rect& a, const gale::Rect& b) {
    const float x0 = std::min(a.getMinX(), b.getMinX());
    const float y0 = std::min(a.getMinY(), b.getMinY());
    return gale::Rect(x0, y0, std::max(a.getMaxX(), b.getMaxX()) - x0, std::max(a.getMaxY(), b.getMaxY()) - y0);
}

template <int W, int H> class Readability : public ScreenFixture {
protected:
    Readability() : ScreenFixture(W, H) {}

    /// The game-over screen of a run of `metres` with "best" at `best` (as the fall left it), its board
    /// landed and no firework launched yet.
    GameOverLayer* gameOver(int best, int metres) {
        Game* game = title(best);
        stepSeconds(1.2f);
        game->startPlay();
        game->getStrell()->setDistance(static_cast<float>(metres) * 100.0f + 50.0f);
        game->onGameOver();
        stepSeconds(0.3f);
        return findIn<GameOverLayer>(game);
    }

    /// The contrast of each label of `over` against what lies behind it: the median, over the pixels
    /// where the label draws its own text colour, of that colour against the same pixel drawn with the
    /// labels hidden.
    void expectReadable(GameOverLayer* over, const char* picture) {
        ASSERT_NE(over, nullptr);
        std::vector<gale::Label*> labels;
        for (gale::Node* child : over->getChildren()) {
            if (child != over->getMenu()) { // the board and what it carries
                collectLabels(child, labels);
            }
        }
        expectReadable(labels, picture);
    }

    void expectReadable(const std::vector<gale::Label*>& labels, const char* picture) {
        ASSERT_FALSE(labels.empty());
        ASSERT_TRUE(screenshot(screenshotPath(std::string(picture) + ".png")));
        const std::vector<std::uint8_t> shown = readPixels();
        for (gale::Label* label : labels) {
            label->setVisible(false);
        }
        step();
        const std::vector<std::uint8_t> hidden = readPixels();
        const float scale = static_cast<float>(W) / LayoutUtil::kDesignWidth;
        for (gale::Label* label : labels) {
            SCOPED_TRACE(label->getString());
            const gale::Color4B ink = label->getTextColor();
            const std::uint8_t inkRgb[3] = {ink.r, ink.g, ink.b};
            const gale::Rect box = worldBox(label, contentBox(label));
            std::vector<double> ratios;
            for (int y = static_cast<int>((LayoutUtil::visibleHeight() - box.getMaxY()) * scale);
                 y < static_cast<int>((LayoutUtil::visibleHeight() - box.getMinY()) * scale); ++y) {
                for (int x = static_cast<int>(box.getMinX() * scale); x < static_cast<int>(box.getMaxX() * scale);
                     ++x) {
                    if (x < 0 || y < 0 || x >= W || y >= H) {
                        continue;
                    }
                    const std::size_t i = (static_cast<std::size_t>(y) * W + x) * 4;
                    bool isInk = true;
                    for (int c = 0; c < 3; ++c) {
                        isInk = isInk && std::abs(int(shown[i + c]) - int(inkRgb[c])) <= 24;
                    }
                    if (isInk && shown[i] + shown[i + 1] + shown[i + 2] != hidden[i] + hidden[i + 1] + hidden[i + 2]) {
                        ratios.push_back(contrast(luminance(inkRgb), luminance(&hidden[i])));
                    }
                }
            }
            ASSERT_GT(ratios.size(), 20u) << "the label draws no text of its colour";
            std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
            EXPECT_GE(ratios[ratios.size() / 2], 3.0);
            label->setVisible(true);
        }
    }
};

using ReadableTall = Readability<540, 960>;
using ReadableSmall = Readability<600, 800>;

TEST_F(ReadableTall, GameOverLabelsStandOutFromTheirBoards) {
    expectReadable(gameOver(10, 5), "score_board_540x960");
    expectReadable(gameOver(12, 12), "new_best_540x960");
}

TEST_F(ReadableSmall, GameOverLabelsStandOutFromTheirBoards) {
    expectReadable(gameOver(10, 5), "score_board_600x800");
    expectReadable(gameOver(12, 12), "new_best_600x800");
}

// The run's metres (dark) and coin count (white) on the score board at the top of the screen.
TEST_F(ReadableTall, TheRunsScoreBoardLabelsStandOutFromIt) {
    Game* game = title();
    stepSeconds(1.2f);
    game->startPlay();
    stepSeconds(0.5f); // the board has slid in
    Hud* hud = game->getHud();
    ASSERT_NE(hud, nullptr);
    expectReadable({hud->getMetresLabel(), hud->getCoinLabel()}, "run_board_540x960");
}

TEST_F(ReadableSmall, TheTitlePanelLeavesTheFigureInView) {
    Game* game = title();
    stepSeconds(1.2f); // the curtain has lifted
    ASSERT_TRUE(screenshot(screenshotPath("title_600x800.png")));
    SplashLogo* logo = findIn<SplashLogo>(gale::Director::getInstance()->getRunningScene());
    ASSERT_NE(logo, nullptr);
    ASSERT_FALSE(logo->getChildren().empty());
    gale::Rect panel;
    bool first = true;
    for (gale::Node* half : logo->getChildren()) {
        const gale::Rect box = worldBox(half, contentBox(half));
        panel = first ? box : unite(panel, box);
        first = false;
    }
    const skel::SkeletonAnimation* skeleton = game->getStrell()->getSkeleton();
    ASSERT_NE(skeleton, nullptr);
    const gale::Rect figure = worldBox(skeleton->getParent(), skeleton->getBoundingBox());
    ASSERT_GT(figure.size.height, 50.0f);
    // Not inside the panel, nor with its body behind it: at most a sliver of the figure's box overlaps.
    const float overlap = std::max(0.0f, std::min(figure.getMaxY(), panel.getMaxY()) -
                                             std::max(figure.getMinY(), panel.getMinY()));
    EXPECT_LE(overlap, figure.size.height * 0.1f)
        << "figure y " << figure.getMinY() << ".." << figure.getMaxY() << ", panel y " << panel.getMinY() << ".."
        << panel.getMaxY();
}

} // namespace
} // namespace game::test

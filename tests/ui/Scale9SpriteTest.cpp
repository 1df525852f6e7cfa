// The nine-slice sprite: slices cut from a generated 30 x 30 image of nine coloured cells, laid out
// at any size with unscaled corners, from a frame stored rotated too; no NaN from a centre of zero
// width; slicing switched off; ordinary children on either side of the image; missing images.
#include "ui/Scale9Sprite.h"

#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrame.h"
#include "support/PrintTo.h"
#include "ui/UIScene.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gale {
namespace {

using test::Rgba;
using ui::Scale9Sprite;

/// The colours of the image's cells, top row first: every cell differs from every other.
constexpr std::array<std::array<Rgba, 3>, 3> kCells = {{
    {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}}},
    {{{255, 255, 0, 255}, {255, 0, 255, 255}, {0, 255, 255, 255}}},
    {{{255, 255, 255, 255}, {128, 0, 0, 255}, {0, 128, 0, 255}}},
}};

Rgba cellAt(int x, int y) {
    return kCells[y / 10][x / 10];
} // image pixel, y down

void put(std::vector<std::uint8_t>& rgba, int width, int x, int y, Rgba c) {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    rgba[i] = c.r;
    rgba[i + 1] = c.g;
    rgba[i + 2] = c.b;
    rgba[i + 3] = c.a;
}

/// The 30 x 30 image as it stands, or as a sprite sheet stores it turned a quarter turn clockwise
/// (the image's bottom row becomes the sheet's left column).
Texture2D* cellsTexture(bool rotated) {
    std::vector<std::uint8_t> rgba(30 * 30 * 4);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            if (rotated) {
                put(rgba, 30, 29 - y, x, cellAt(x, y));
            } else {
                put(rgba, 30, x, y, cellAt(x, y));
            }
        }
    }
    Texture2D* texture = test::textureFromPixels(rotated ? "cells-rotated" : "cells", 30, 30, rgba);
    texture->setAliasTexParameters(); // exact colours up to each slice's edge
    return texture;
}

class Scale9SpriteTest : public test::UISceneTest {
protected:
    /// A sprite of the cells with insets of 10 all round, 100 x 40, its lower-left corner at (10, 50).
    Scale9Sprite* stretched(bool rotated) {
        Texture2D* texture = cellsTexture(rotated);
        SpriteFrame* frame =
            SpriteFrame::createWithTexture(texture, Rect(0, 0, 30, 30), rotated, Vec2::ZERO, Size(30, 30));
        Scale9Sprite* sprite = Scale9Sprite::create();
        EXPECT_TRUE(sprite->initWithSpriteFrame(frame, Rect(10, 10, 10, 10)));
        sprite->setPreferredSize(Size(100, 40));
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(10, 50);
        _scene->addChild(sprite);
        return sprite;
    }

    /// Each drawn cell: corners exactly 10 x 10 at the corners of (10, 50, 100, 40), edges and centre
    /// stretched between them; nothing outside. `mirrored` swaps the columns.
    void expectCells(bool mirrored) {
        // Column spans in the window: [10, 20), [20, 100), [100, 110); rows from the top: [80, 90),
        // [60, 80), [50, 60).
        const int columnFirst[3] = {10, 20, 100};
        const int columnLast[3] = {19, 99, 109};
        const int rowFirst[3] = {80, 60, 50};
        const int rowLast[3] = {89, 79, 59};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const Rgba expected = kCells[row][mirrored ? 2 - column : column];
                for (int x : {columnFirst[column], columnLast[column]}) {
                    for (int y : {rowFirst[row], rowLast[row]}) {
                        EXPECT_PRED2(test::nearPixel, at(x, y), expected)
                            << "cell " << row << "," << column << " at " << x << "," << y;
                    }
                }
            }
        }
        for (auto [x, y] : {std::pair{9, 70}, std::pair{110, 70}, std::pair{60, 49}, std::pair{60, 90}}) {
            EXPECT_PRED2(test::nearPixel, at(x, y), test::kBlack) << "outside at " << x << "," << y;
        }
    }
};

TEST_F(Scale9SpriteTest, ZeroInsetsCutTheImageIntoNineEqualSlices) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    Texture2D* texture = cellsTexture(false);
    ASSERT_TRUE(sprite->init(Sprite::createWithTexture(texture), Rect::ZERO, Rect::ZERO));
    EXPECT_EQ(sprite->getContentSize(), Size(30, 30));
    ASSERT_EQ(sprite->getProtectedChildren().size(), 9);
    for (Node* slice : sprite->getProtectedChildren()) {
        EXPECT_EQ(static_cast<Sprite*>(slice)->getTextureRect().size, Size(10, 10));
    }
}

TEST_F(Scale9SpriteTest, CornersKeepTheirSizeWhileTheCentreStretches) {
    Scale9Sprite* sprite = stretched(false);
    _driver.step();
    expectCells(false);
    for (Node* slice : sprite->getProtectedChildren()) {
        const Rect& rect = static_cast<Sprite*>(slice)->getTextureRect();
        if (rect.origin == Vec2(10, 10)) { // the centre
            EXPECT_FLOAT_EQ(slice->getScaleX(), 8);
            EXPECT_FLOAT_EQ(slice->getScaleY(), 2);
        }
        if (rect.origin == Vec2(0, 0)) { // the top-left corner
            EXPECT_FLOAT_EQ(slice->getScaleX(), 1);
            EXPECT_FLOAT_EQ(slice->getScaleY(), 1);
        }
    }
}

TEST_F(Scale9SpriteTest, AFrameStoredRotatedStillAppearsUpright) {
    Scale9Sprite* sprite = stretched(true);
    for (Node* slice : sprite->getProtectedChildren()) {
        EXPECT_TRUE(static_cast<Sprite*>(slice)->isTextureRectRotated());
    }
    _driver.step();
    expectCells(false);
}

TEST_F(Scale9SpriteTest, AFlippedSpriteDrawsMirroredAndReportsItsScale) {
    Scale9Sprite* sprite = stretched(false);
    sprite->setScale(1.0f);
    sprite->setFlippedX(true);
    sprite->setPosition(110, 50); // mirrored about its lower-left corner: it now covers 10 to 110
    EXPECT_FLOAT_EQ(sprite->getScaleX(), 1.0f);
    _driver.step();
    expectCells(true);
}

TEST_F(Scale9SpriteTest, SmallerThanItsCornersTheSlicesOverlapByTheSameRules) {
    Scale9Sprite* sprite = stretched(false);
    sprite->setContentSize(Size(10, 10));
    sprite->sortAllProtectedChildren();
    for (Node* slice : sprite->getProtectedChildren()) {
        if (static_cast<Sprite*>(slice)->getTextureRect().origin == Vec2(10, 10)) {
            EXPECT_FLOAT_EQ(slice->getScaleX(), -1);
            EXPECT_FLOAT_EQ(slice->getScaleY(), -1);
        }
    }
}

TEST_F(Scale9SpriteTest, ACentreOfNoWidthOrHeightGivesNoNaN) {
    struct Case {
        const char* name;
        Rect insets;
        int slices;
    };
    const Case cases[] = {
        {"no centre width", Rect(10, 10, 0, 10), 6},
        {"no centre height", Rect(10, 10, 10, 0), 6},
        {"no left column", Rect(0, 10, 10, 10), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scale9Sprite* sprite = Scale9Sprite::create();
        ASSERT_TRUE(sprite->init(Sprite::createWithTexture(cellsTexture(false)), Rect::ZERO, c.insets));
        sprite->setPreferredSize(Size(100, 40));
        sprite->sortAllProtectedChildren();
        EXPECT_EQ(sprite->getProtectedChildren().size(), c.slices) << "slices of no area are not made";
        for (Node* slice : sprite->getProtectedChildren()) {
            EXPECT_TRUE(std::isfinite(slice->getPosition().x) && std::isfinite(slice->getPosition().y));
            EXPECT_TRUE(std::isfinite(slice->getScaleX()) && std::isfinite(slice->getScaleY()));
        }
    }
}

TEST_F(Scale9SpriteTest, WithSlicingOffTheWholeImageIsDrawnAtTheAnchor) {
    Scale9Sprite* sprite = stretched(false);
    sprite->setScale9Enabled(false);
    EXPECT_TRUE(sprite->getProtectedChildren().empty());
    sprite->setContentSize(Size(100, 40));
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    sprite->setPosition(60, 70); // the 30 x 30 image centred on (60, 70): 45 to 75, 55 to 85
    _driver.step();
    EXPECT_PRED2(test::nearPixel, at(46, 84), kCells[0][0]);
    EXPECT_PRED2(test::nearPixel, at(74, 56), kCells[2][2]);
    EXPECT_PRED2(test::nearPixel, at(60, 70), kCells[1][1]);
    EXPECT_PRED2(test::nearPixel, at(44, 70), test::kBlack);

    sprite->setScale9Enabled(true); // sliced again
    EXPECT_EQ(sprite->getProtectedChildren().size(), 9);
}

TEST_F(Scale9SpriteTest, OrdinaryChildrenDrawBehindOrInFrontOfTheImageByTheirZ) {
    constexpr Rgba kGrey{90, 90, 90, 255};
    struct Case {
        const char* name;
        bool sliced;
        int z;
        Rgba expected;
    };
    const Case cases[] = {
        {"behind the slices", true, -1, kCells[1][1]},
        {"in front of the slices", true, 1, kGrey},
        {"behind the whole image", false, -1, kCells[1][1]},
        {"in front of the whole image", false, 1, kGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scale9Sprite* sprite = stretched(false);
        sprite->setScale9Enabled(c.sliced);
        Sprite* child = Sprite::createWithTexture(solidTexture("grey", 20, 20, kGrey));
        child->setPosition(50, 20); // the middle of the node: window (60, 70), the image's centre cell
        sprite->addChild(child, c.z);
        _driver.step();
        EXPECT_PRED2(test::nearPixel, at(60, 70), c.expected);
        sprite->removeFromParent();
    }
}

TEST_F(Scale9SpriteTest, NewInsetsKeepTheSizeChosenBefore) {
    Scale9Sprite* sprite = stretched(false);
    sprite->setCapInsets(Rect(5, 5, 20, 20));
    EXPECT_EQ(sprite->getContentSize(), Size(100, 40));
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 5);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 5);
}

TEST_F(Scale9SpriteTest, MissingImagesAreRefusedOrLeaveNothingToDraw) {
    Scale9Sprite* sprite = Scale9Sprite::create();
    EXPECT_FALSE(sprite->initWithSpriteFrameName("no such frame"));
    EXPECT_TRUE(sprite->initWithFile("no such file.png"));
    EXPECT_EQ(sprite->getSprite(), nullptr);
    EXPECT_TRUE(sprite->getProtectedChildren().empty());
    _scene->addChild(sprite);
    _driver.step(); // draws nothing, and does not crash
}

} // namespace
} // namespace gale

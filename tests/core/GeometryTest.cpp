/*
 * Checks the geometry value types and their helpers: rectangle containment and tolerant equality,
 * parsing points, sizes and rectangles from brace text, building, chaining and inverting affine
 * transforms, bounding boxes under a transform, reading an affine from a 4x4 matrix, and colour
 * conversions. Most tests are tables whose SCOPED_TRACE names the failing case, and the
 * near-helpers print the whole value when any component is off.
 */
#include "core/AffineTransform.h"
#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/Types.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace gale {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void expectRectNear(const Rect& actual, const Rect& expected, float tolerance) {
    // Printed once so that a failure in any one component shows all four.
    const std::string shown = ::testing::PrintToString(actual);
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << shown;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << shown;
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << shown;
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << shown;
}

void expectPointNear(const Vec2& actual, const Vec2& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << ::testing::PrintToString(actual);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << ::testing::PrintToString(actual);
}

TEST(RectTest, ContainsPointIncludesAllFourEdges) {
    // Spans x from 10 to 40 and y from 20 to 60, and every edge counts as inside.
    const Rect r(10, 20, 30, 40);
    struct Case {
        const char* name;
        Vec2 point;
        bool inside;
    };
    const Case cases[] = {
        {"bottom-left corner", {10, 20}, true},
        {"bottom-right corner", {40, 20}, true},
        {"top-left corner", {10, 60}, true},
        {"top-right corner", {40, 60}, true},
        {"left edge", {10, 35}, true},
        {"top edge", {25, 60}, true},
        {"centre", {25, 40}, true},
        {"just left", {9.999f, 40}, false},
        {"just above", {25, 60.001f}, false},
        {"far away", {-100, -100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.containsPoint(c.point), c.inside);
    }

    // A zero-size rectangle contains its origin and nothing else.
    const Rect dot(5, 5, 0, 0);
    EXPECT_TRUE(dot.containsPoint({5, 5}));
    EXPECT_FALSE(dot.containsPoint({5, 5.0001f}));
    // A negative size is not normalised: max is below min, so nothing is inside.
    EXPECT_FALSE(Rect(0, 0, -10, -10).containsPoint({-5, -5}));
}

TEST(RectTest, EqualsIsStrictAtFltEpsilon) {
    // A difference of exactly FLT_EPSILON already counts as unequal, while half of it does not, in
    // either sign.
    EXPECT_FALSE(Size(1, 1).equals(Size(1, 1 + FLT_EPSILON)));
    EXPECT_TRUE(Size(0, 0).equals(Size(FLT_EPSILON / 2, 0)));
    EXPECT_FALSE(Rect(0, 0, 1, 1).equals(Rect(FLT_EPSILON, 0, 1, 1)));
    EXPECT_FALSE(Rect(0, 0, 0, 0).equals(Rect(0, 0, 0, -FLT_EPSILON)));
    EXPECT_TRUE(Rect(0, 0, 0, 0).equals(Rect(0, FLT_EPSILON / 2, 0, -FLT_EPSILON / 2)));
    EXPECT_TRUE(Rect::ZERO.equals(Rect()));
    EXPECT_EQ(Size(3, 4) + Size(1, 1), Size(4, 5));
    EXPECT_EQ(Size(3, 4) - Size(1, 1), Size(2, 3));
    EXPECT_EQ(Size(3, 4) * 0.5f, Size(1.5f, 2));
    // Max is origin plus size: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_FLOAT_EQ(Rect(1, 2, 3, 4).getMaxX(), 4);
    EXPECT_FLOAT_EQ(Rect(1, 2, 3, 4).getMaxY(), 6);
}

TEST(GeometryStringTest, PointsAndSizes) {
    struct Case {
        const char* text;
        Vec2 expected;
    };
    // Text around a single brace pair is ignored, and a part that is not a number reads as 0
    // without rejecting the rest. Too many or too few parts, nested braces or unbalanced braces
    // reject the whole text.
    const Case cases[] = {
        {"{3,4}", {3, 4}},
        {"{ 3 , 4 }", {3, 4}},
        {"{-1.5,2.25}", {-1.5f, 2.25f}},
        {"junk{1,2}more", {1, 2}},
        {"{1.123456789,2}", {1.1234567f, 2}},
        {"{a,b}", {0, 0}},
        // Rejected: each reads as zero.
        {"{3,4,5}", {0, 0}},
        {"{3,}", {0, 0}},
        {"{,4}", {0, 0}},
        {"{3}", {0, 0}},
        {"3,4", {0, 0}},
        {"}3,4{", {0, 0}},
        {"{{3,4}", {0, 0}},
        {"{}", {0, 0}},
        {"{3,4", {0, 0}},
        {"", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PointFromString(c.text), c.expected);
        // The same text read as a size gives the same two numbers as width and height.
        const Size size = SizeFromString(c.text);
        EXPECT_EQ(size, Size(c.expected.x, c.expected.y));
    }
}

TEST(GeometryStringTest, Rects) {
    struct Case {
        const char* text;
        Rect expected;
    };
    // Two inner pairs separated by a comma inside one outer pair; text outside the outer pair is
    // ignored, and four flat numbers are rejected.
    const Case cases[] = {
        {"{{0,0},{64,32}}", {0, 0, 64, 32}},
        {"{{1.5,-2},{3,4}}", {1.5f, -2, 3, 4}},
        {"{{0,0} , {64,32}}", {0, 0, 64, 32}},
        {"frame={{10,20},{30,40}} rotated", {10, 20, 30, 40}},
        // Rejected: each reads as zero.
        {"{{0,0},{64,32}", {}},
        {"{{0,0}{64,32}}", {}},
        {"{{0,0},{64}}", {}},
        {"{{0},{64,32}}", {}},
        {"{{1,2}}{3,4}}", {}},
        {"}}}{", {}},
        {"{0,0,64,32}", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RectFromString(c.text), c.expected);
    }
}

TEST(AffineTransformTest, RotateTranslateConcatInvert) {
    const AffineTransform quarter = AffineTransformRotate(AffineTransform::IDENTITY, kPi / 2);
    // A quarter turn gives a = cos, b = sin, c = -sin, d = cos, so (1, 0) maps to (0, 1).
    EXPECT_NEAR(quarter.a, 0.0f, 1e-6f);
    EXPECT_NEAR(quarter.b, 1.0f, 1e-6f);
    EXPECT_NEAR(quarter.c, -1.0f, 1e-6f);
    EXPECT_NEAR(quarter.d, 0.0f, 1e-6f);
    expectPointNear(PointApplyAffineTransform({1, 0}, quarter), {0, 1}, 1e-6f);

    // Both builders apply their step before the transform they are given.
    const AffineTransform moved = AffineTransformTranslate(AffineTransform(2, 0, 0, 2, 1, 1), 3, 4);
    // (0, 0) is first moved by (3, 4), then scaled by 2 to (6, 8), then shifted by the given (1,
    // 1) to (7, 9).
    EXPECT_EQ(PointApplyAffineTransform({0, 0}, moved), Vec2(7, 9));
    const AffineTransform turnedThenMoved =
        AffineTransformRotate(AffineTransformTranslate(AffineTransform(), 5, 0), kPi / 2);
    // The turn comes first, taking (1, 0) to (0, 1), and the move by 5 comes after, giving (5, 1).
    expectPointNear(PointApplyAffineTransform({1, 0}, turnedThenMoved), {5, 1}, 1e-6f);

    const AffineTransform shift(1, 0, 0, 1, 1, 0);
    const AffineTransform doubling(2, 0, 0, 2, 0, 0);
    // Concat applies its first argument first: (1, 1) is shifted to (2, 1) and then doubled to (4,
    // 2); the other order doubles to (2, 2) and then shifts to (3, 2).
    EXPECT_EQ(PointApplyAffineTransform({1, 1}, AffineTransformConcat(shift, doubling)), Vec2(4, 2));
    EXPECT_EQ(PointApplyAffineTransform({1, 1}, AffineTransformConcat(doubling, shift)), Vec2(3, 2));

    const AffineTransform t(2, 0.5f, 1, 3, 5, 7);
    const AffineTransform back = AffineTransformInvert(t);
    const Vec2 points[] = {{0, 0}, {1, -2}, {100, 50}};
    for (const Vec2& p : points) {
        // The looser tolerance allows for rounding at coordinates up to 100.
        expectPointNear(PointApplyAffineTransform(PointApplyAffineTransform(p, t), back), p, 1e-4f);
    }
    const AffineTransform roundTrip = AffineTransformConcat(t, back);
    EXPECT_NEAR(roundTrip.a, 1, 1e-6f);
    EXPECT_NEAR(roundTrip.b, 0, 1e-6f);
    EXPECT_NEAR(roundTrip.tx, 0, 1e-5f);
}

TEST(AffineTransformTest, RectUnderTransformIsTheBoundingBox) {
    struct Case {
        const char* name;
        AffineTransform t;
        Rect expected;
    };
    const Case cases[] = {
        {"identity", AffineTransform::IDENTITY, {1, 2, 10, 20}},
        {"translation", {1, 0, 0, 1, 5, -5}, {6, -3, 10, 20}},
        {"quarter turn swaps the sides", AffineTransformRotate(AffineTransform(), kPi / 2), {-22, 1, 20, 10}},
        {"mirror", {-1, 0, 0, 1, 0, 0}, {-11, 2, 10, 20}},
        {"eighth turn",
         AffineTransformRotate(AffineTransform(), kPi / 4),
         {-22 / std::numbers::sqrt2_v<float> + 1 / std::numbers::sqrt2_v<float>, 3 / std::numbers::sqrt2_v<float>,
          30 / std::numbers::sqrt2_v<float>, 30 / std::numbers::sqrt2_v<float>}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRectNear(RectApplyAffineTransform(Rect(1, 2, 10, 20), c.t), c.expected, 1e-5f);
    }
}

TEST(AffineTransformTest, FromMatrixDropsTheZRowAndColumn) {
    float values[16];
    for (int i = 0; i < 16; ++i) {
        values[i] = float(i + 1);
    }
    AffineTransform t;
    GLToCGAffine(Mat4(values).m, &t);
    // The affine takes elements 0, 1, 4, 5, 12 and 13 of the sixteen, so with the values 1 to 16
    // it reads 1, 2, 5, 6, 13 and 14, and elements 12 and 13 become the translation.
    EXPECT_EQ(t, AffineTransform(1, 2, 5, 6, 13, 14));
}

TEST(ColorTest, FloatToByteTruncatesAndSaturates) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Color4F in;
        Color4B expected;
    };
    // Each channel is value × 255, truncated: 0.5 gives 127.5 → 127, 0.004 gives 1.02 → 1 and
    // 0.0039 gives 0.99 → 0. Values outside 0..1 are clamped, and NaN gives 0.
    const Case cases[] = {
        {"half grey", {0.5f, 0.5f, 0.5f, 1}, {127, 127, 127, 255}},
        {"truncates toward zero", {0.999f, 0.001f, 0.004f, 0.0039f}, {254, 0, 1, 0}},
        {"constants", Color4F::WHITE, Color4B::WHITE},
        {"black", Color4F::BLACK, Color4B::BLACK},
        {"above one saturates", {1.5f, 256, 1e30f, kInf}, {255, 255, 255, 255}},
        {"below zero saturates", {-0.5f, -1e30f, -kInf, -0.001f}, {0, 0, 0, 0}},
        {"not a number", {kNaN, 0.5f, kNaN, 1}, {0, 127, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Color4B(c.in), c.expected);
    }
}

TEST(ColorTest, ConstantsAndNarrowing) {
    // Narrowing drops the alpha channel.
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    EXPECT_EQ(Color3B::WHITE, Color3B(255, 255, 255));
    EXPECT_EQ(Color3B::BLACK, Color3B());
    EXPECT_EQ(Color4B::BLACK, Color4B(0, 0, 0, 255));
    EXPECT_EQ(Color4F::WHITE, Color4F(1, 1, 1, 1));
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    static_assert(BlendFunc::DISABLE == BlendFunc{1, 0});
    static_assert(BlendFunc::ALPHA_PREMULTIPLIED == BlendFunc{1, 0x0303});
    static_assert(BlendFunc::ALPHA_NON_PREMULTIPLIED == BlendFunc{0x0302, 0x0303});
    static_assert(BlendFunc::ADDITIVE == BlendFunc{0x0302, 1});
}

} // namespace
} // namespace gale

/*
 * Tests the vector, matrix and quaternion math: Vec2 and Vec3 length, normalization, angle and
 * equality, then Mat4 projections, look-at, determinant and inverse, products and transforms,
 * rotation extraction and decomposition. Matrices are addressed column-major throughout, with
 * element (row r, column c) at m[4 * c + r], as referenceProduct and the transpose test show.
 * Small helpers build scale, translation and axis-angle inputs, and comparisons are made with
 * tolerances that fit float rounding. Several tests write a result into one of its own inputs to
 * check that the kernels read every source value before storing any.
 */
#include "core/Mat4.h"
#include "core/MathBase.h"
#include "core/Vec2.h"
#include "support/PrintTo.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace gale {
namespace {

// Float pi, so expected angles are computed in the same precision as the code under test.
constexpr float kPi = std::numbers::pi_v<float>;

::testing::AssertionResult matNear(const Mat4& actual, const Mat4& expected, float tolerance) {
    // Written as a negated <= so that a NaN element, for which every comparison is false, also
    // counts as a difference.
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance)) {
            // Stops at the first differing index but prints both whole matrices, because a single
            // element rarely explains the mismatch.
            return ::testing::AssertionFailure()
                   << "element " << i << " differs: got " << ::testing::PrintToString(actual) << ", expected "
                   << ::testing::PrintToString(expected);
        }
    }
    return ::testing::AssertionSuccess();
}

// Three separate non-fatal checks, so a failure names the exact component and the test keeps
// going.
void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << ::testing::PrintToString(actual);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << ::testing::PrintToString(actual);
    EXPECT_NEAR(actual.z, expected.z, tolerance) << ::testing::PrintToString(actual);
}

// q and -q are the same rotation.
void expectSameRotation(const Quaternion& actual, const Quaternion& expected, float tolerance) {
    // For unit quaternions |dot| is 1 exactly when they are the same rotation up to sign; for
    // example (0,0,0,1) against (0,0,0,-1) gives dot -1, whose absolute value passes.
    const float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance)
        << ::testing::PrintToString(actual) << " vs " << ::testing::PrintToString(expected);
}

// The axis is taken by value so normalizing it leaves the caller's vector alone; a half turn about
// (0,1,0) gives sin 90° = 1 and cos 90° = 0, so (0,1,0,0).
Quaternion fromAxisAngle(Vec3 axis, float radians) {
    axis.normalize();
    const float s = std::sin(radians / 2);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians / 2)};
}

// Starts from a default Mat4, which the tests below treat as identity, and sets the diagonal at
// indices 0, 5 and 10; m[15] stays 1.
Mat4 scaling(float x, float y, float z) {
    Mat4 m;
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    return m;
}

// Turns the output-pointer form of createTranslation into a returned value so it can be used
// inside expressions.
Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// The textbook row-by-column product, as an independent reference for the kernel.
Mat4 referenceProduct(const Mat4& a, const Mat4& b) {
    Mat4 p;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Accumulates in double so the reference is more precise than the float kernel and the
            // tolerance only has to cover the kernel's rounding.
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                // a(r, k) sits at 4k + r and b(k, c) at 4c + k in the column-major layout.
                sum += double(a.m[4 * k + r]) * b.m[4 * c + k];
            }
            p.m[4 * c + r] = float(sum);
        }
    }
    return p;
}

// A matrix with no special structure, invertible.
const Mat4 kGeneral = [] {
    // Built once by an immediately called lambda so it can be a const namespace-scope fixture
    // shared by several tests.
    const float values[16] = {2, 1, 0, 0.5f, -1, 3, 1, 0, 0, 2, 4, -1, 5, -2, 7, 1};
    return Mat4(values);
}();

// Vectors need not be unit length: (2,0) and (3,3) still give π/4.
TEST(Vec2Test, AngleIsUnsignedAndNeverDividesByZero) {
    struct Case {
        const char* name;
        Vec2 a, b;
        float expected;
    };
    // Identical vectors are expected to give a tiny non-zero 1e-37 rather than exactly 0, and two
    // zero vectors give π/2 instead of a NaN from dividing by a zero length.
    const Case cases[] = {
        {"perpendicular", {1, 0}, {0, 1}, kPi / 2}, {"perpendicular, other turn", {0, 1}, {1, 0}, kPi / 2},
        {"opposite", {1, 0}, {-1, 0}, kPi},         {"same", {1, 0}, {1, 0}, 1e-37f},
        {"both zero", {0, 0}, {0, 0}, kPi / 2},     {"45 degrees", {2, 0}, {3, 3}, kPi / 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Vec2::angle(c.a, c.b), c.expected);
    }
}

// The last two cases bracket float range: 1e-18 squared is 1e-36, still a normal float, so the
// length is 1e-18 and the result is (1,0); 1e-30 squared is 1e-60, which underflows to 0, so the
// length is 0 and the vector is returned unchanged.
TEST(Vec2Test, NormalizeLeavesZeroAndUnitVectorsAlone) {
    struct Case {
        const char* name;
        Vec2 in, expected;
    };
    const Case cases[] = {
        {"zero", {0, 0}, {0, 0}},
        {"3-4-5", {3, 4}, {0.6f, 0.8f}},
        {"unit", {1, 0}, {1, 0}},
        {"tiny but representable", {1e-18f, 0}, {1, 0}},
        {"squares underflow to zero", {1e-30f, 1e-30f}, {1e-30f, 1e-30f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // getNormalized works on a copy, so the case table itself is never modified.
        const Vec2 n = c.in.getNormalized();
        EXPECT_FLOAT_EQ(n.x, c.expected.x);
        EXPECT_FLOAT_EQ(n.y, c.expected.y);
    }
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.0f);
}

// 2² + 3² + 6² = 49, so the length is exactly 7 and each component divides by 7.
TEST(Vec3Test, NormalizeAndCross) {
    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec3());
    Vec3 v(2, 3, 6);
    v.normalize();
    expectVec3Near(v, {2.0f / 7, 3.0f / 7, 6.0f / 7}, 1e-6f);
    EXPECT_FLOAT_EQ(Vec3(2, 3, 6).length(), 7.0f);

    Vec3 a(1, 0, 0);
    // The output pointer is also the first operand, so the cross product must read a before
    // overwriting it; x × y = z.
    Vec3::cross(a, Vec3(0, 1, 0), &a); // destination aliases a source
    EXPECT_EQ(a, Vec3(0, 0, 1));
    Vec3 d;
    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &d);
    EXPECT_EQ(d, Vec3(4, 3, 2));
    // 1·4 + 2·(−5) + 3·6 = 4 − 10 + 18 = 12.
    EXPECT_FLOAT_EQ(Vec3(1, 2, 3).dot(Vec3(4, -5, 6)), 12.0f);
}

// A difference of exactly FLT_EPSILON in either component counts as unequal, while half of it in
// both counts as equal, so the comparison is strict.
TEST(Vec2Test, EqualsIsStrictAtFltEpsilon) {
    EXPECT_FALSE(Vec2(0, 0).equals(Vec2(FLT_EPSILON, 0)));
    EXPECT_FALSE(Vec2(0, 0).equals(Vec2(0, -FLT_EPSILON)));
    EXPECT_TRUE(Vec2(0, 0).equals(Vec2(FLT_EPSILON / 2, -FLT_EPSILON / 2)));
    EXPECT_EQ(Vec2::ZERO, Vec2());
}

// Half of each field is a multiple of 90°, where the tangent is zero or unbounded; the test
// expects createPerspective to return without writing, which the distinctive scaling(7,7,7)
// contents reveal.
TEST(Mat4Test, PerspectiveLeavesDestinationUntouchedAtMultiplesOfRightAngle) {
    const float fields[] = {0.0f, 180.0f, 360.0f, -180.0f};
    for (float fov : fields) {
        SCOPED_TRACE(fov);
        Mat4 dst = scaling(7, 7, 7);
        Mat4::createPerspective(fov, 1.5f, 10.0f, 100.0f, &dst);
        EXPECT_EQ(dst, scaling(7, 7, 7));
    }
}

// Standard perspective layout checked element by element; with near 10 and far 100, m[10] =
// −110/90 and m[14] = −2000/90.
TEST(Mat4Test, PerspectiveOf60Degrees) {
    const float nearZ = 10.0f, farZ = 100.0f, aspect = 1.5f;
    Mat4 p;
    Mat4::createPerspective(60.0f, aspect, nearZ, farZ, &p);
    // The angle is half of the 60° field, in radians.
    const float factor = 1.0f / std::tan(0.5235988f);
    Mat4 expected = scaling(factor / aspect, factor, -(nearZ + farZ) / (farZ - nearZ));
    expected.m[11] = -1.0f;
    expected.m[14] = -2.0f * farZ * nearZ / (farZ - nearZ);
    expected.m[15] = 0.0f;
    EXPECT_TRUE(matNear(p, expected, 1e-5f));

    // The near and far planes land on depth -1 and +1 after the divide by w.
    Vec4 onNear(0, 0, -nearZ, 1), onFar(0, 0, -farZ, 1);
    // With z = −10 and w = 1, z becomes 12.22 − 22.22 = −10 and w becomes 10, so depth −1; at z =
    // −100 both become 100, so depth +1.
    p.transformVector(&onNear);
    p.transformVector(&onFar);
    EXPECT_NEAR(onNear.z / onNear.w, -1.0f, 1e-5f);
    EXPECT_NEAR(onFar.z / onFar.w, 1.0f, 1e-5f);
}

// The box is x 0..540, y 0..960, z −1024..1024; its centre (270, 480) maps to 0, and depth is
// mapped as −z/1024, so z = 1024 lands on −1.
TEST(Mat4Test, OrthographicMapsTheBoxOntoTheUnitCube) {
    Mat4 p;
    Mat4::createOrthographicOffCenter(0, 540, 0, 960, -1024, 1024, &p);
    struct Case {
        Vec3 in, expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {-1, -1, 0}},
        {{540, 960, 0}, {1, 1, 0}},
        {{270, 480, 1024}, {0, 0, -1}},
        {{270, 480, -1024}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Vec3 out;
        // Passing w = 1 treats the input as a point; only x, y and z come back, which is enough
        // because an orthographic matrix keeps w at 1.
        p.transformVector(c.in.x, c.in.y, c.in.z, 1.0f, &out);
        expectVec3Near(out, c.expected, 1e-6f);
    }
}

// For any eye, target and up, the view matrix must move the eye to the origin, put the target
// straight down −z at the original distance and keep up in the y–z plane with positive y.
TEST(Mat4Test, LookAtPutsEyeAtOriginAndTargetDownNegativeZ) {
    struct Case {
        Vec3 eye, target, up;
    };
    const Case cases[] = {
        {{0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
        {{270, 480, 830}, {270, 480, 0}, {0, 1, 0}},
        {{5, 0, 0}, {0, 0, 0}, {0, 2, 0}},
        {{1, 2, 3}, {-2, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.eye));
        Mat4 view;
        Mat4::createLookAt(c.eye, c.target, c.up, &view);
        const float distance = (c.eye - c.target).length();
        Vec3 eye, target, up;
        view.transformVector(c.eye.x, c.eye.y, c.eye.z, 1, &eye);
        view.transformVector(c.target.x, c.target.y, c.target.z, 1, &target);
        // w = 0 transforms up as a direction, so the view's translation does not move it.
        view.transformVector(c.up.x, c.up.y, c.up.z, 0, &up);
        expectVec3Near(eye, {0, 0, 0}, 1e-4f);
        expectVec3Near(target, {0, 0, -distance}, 1e-4f);
        EXPECT_NEAR(up.x, 0.0f, 1e-5f);
        EXPECT_GT(up.y, 0.0f);
    }
    // The nine-float overload must give exactly the same matrix as the vector overload, not merely
    // a close one.
    Mat4 fromFloats;
    Mat4::createLookAt(1, 2, 3, -2, 0, 1, 0, 0, 1, &fromFloats);
    Mat4 fromVectors;
    Mat4::createLookAt({1, 2, 3}, {-2, 0, 1}, {0, 0, 1}, &fromVectors);
    EXPECT_EQ(fromFloats, fromVectors);
}

TEST(Mat4Test, DeterminantAndInverse) {
    // A diagonal matrix's determinant is the product of its diagonal, 2·3·4 = 24, and one negative
    // entry makes it −1.
    EXPECT_FLOAT_EQ(scaling(2, 3, 4).determinant(), 24.0f);
    EXPECT_FLOAT_EQ(scaling(1, 1, -1).determinant(), -1.0f);

    Mat4 identity;
    EXPECT_TRUE(identity.inverse());
    EXPECT_EQ(identity, Mat4::IDENTITY);

    Mat4 inv = kGeneral;
    ASSERT_TRUE(inv.inverse());
    // Checked in both orders, since a matrix that only cancels on one side would still pass the
    // other.
    EXPECT_TRUE(matNear(kGeneral * inv, Mat4::IDENTITY, 1e-5f));
    EXPECT_TRUE(matNear(inv * kGeneral, Mat4::IDENTITY, 1e-5f));
    // Exact equality shows the const getInversed and the in-place inverse run the same
    // computation.
    EXPECT_EQ(kGeneral.getInversed(), inv);

    // (T·S)⁻¹ = S⁻¹·T⁻¹, so halving the scale and negating the translation, in that order.
    Mat4 shifted = translation(3, -4, 5) * scaling(2, 2, 2);
    EXPECT_TRUE(matNear(shifted.getInversed(), scaling(0.5f, 0.5f, 0.5f) * translation(-3, 4, -5), 1e-6f));
}

TEST(Mat4Test, SingularMatrixIsNotInvertedAndStaysAsItWas) {
    Mat4 zeroColumn = kGeneral;
    // Indices 4..7 are column 1, so the determinant is exactly zero.
    zeroColumn.m[4] = zeroColumn.m[5] = zeroColumn.m[6] = zeroColumn.m[7] = 0;
    Mat4 repeatedRow = kGeneral;
    for (int c = 0; c < 4; ++c) {
        // Copies row 1 into row 2 across all four columns, making two rows equal.
        repeatedRow.m[4 * c + 2] = repeatedRow.m[4 * c + 1];
    }
    // The tiny scaling has determinant 1e-39, non-zero but below float's normal range, and is
    // still expected to be refused; the last case is sixteen zeros.
    const Mat4 cases[] = {zeroColumn, repeatedRow, scaling(1e-13f, 1e-13f, 1e-13f),
                          Mat4(std::array<float, 16>{}.data())};
    for (const Mat4& singular : cases) {
        SCOPED_TRACE(::testing::PrintToString(singular));
        Mat4 m = singular;
        // A refused inverse must report false and leave the matrix exactly as it was, and
        // getInversed then returns an unchanged copy.
        EXPECT_FALSE(m.inverse());
        EXPECT_EQ(m, singular);
        EXPECT_EQ(singular.getInversed(), singular);
    }
}

TEST(Mat4Test, MultiplyReadsSourcesBeforeStoring) {
    Mat4 squared = kGeneral;
    // Multiplying a matrix by itself in place aliases both sources and the destination.
    squared.multiply(squared);
    EXPECT_TRUE(matNear(squared, referenceProduct(kGeneral, kGeneral), 1e-4f));

    const Mat4 other = translation(1, 2, 3) * scaling(2, -1, 0.5f);
    Mat4 intoFirst = kGeneral;
    // First the destination aliases the left operand, then the right one; both must give
    // bit-identical results.
    Mat4::multiply(intoFirst, other, &intoFirst);
    Mat4 intoSecond = other;
    Mat4::multiply(kGeneral, intoSecond, &intoSecond);
    EXPECT_TRUE(matNear(intoFirst, referenceProduct(kGeneral, other), 1e-4f));
    EXPECT_EQ(intoFirst, intoSecond);

    Mat4 m = kGeneral;
    // operator* must produce exactly the same bits as the in-place multiply.
    m = m * m;
    EXPECT_EQ(m, squared);
}

TEST(Mat4Test, ProductAppliesRightOperandFirst) {
    Vec3 p;
    (translation(1, 0, 0) * scaling(2, 2, 2)).transformVector(1, 0, 0, 1, &p);
    EXPECT_EQ(p, Vec3(3, 0, 0));
    (scaling(2, 2, 2) * translation(1, 0, 0)).transformVector(1, 0, 0, 1, &p);
    EXPECT_EQ(p, Vec3(4, 0, 0));

    Mat4 translated = scaling(2, 2, 2);
    // translate multiplies on the right, so the matrix becomes S·T and the origin goes to
    // 2·(1,0,0).
    translated.translate(1, 0, 0); // this x translation: the translation is scaled too
    translated.transformVector(0, 0, 0, 1, &p);
    EXPECT_EQ(p, Vec3(2, 0, 0));
}

TEST(Mat4Test, TransformVectorWithZeroWIgnoresTranslation) {
    const Mat4 m = translation(10, 20, 30) * scaling(2, 3, 4);
    Vec3 direction, point;
    // With w = 0 only the scale applies, giving (2,3,4); with w = 1 the translation (10,20,30) is
    // added, giving (12,23,34).
    m.transformVector(1, 1, 1, 0, &direction);
    m.transformVector(1, 1, 1, 1, &point);
    EXPECT_EQ(direction, Vec3(2, 3, 4));
    EXPECT_EQ(point, Vec3(12, 23, 34));

    Vec4 v(1, 1, 1, 1);
    // Source and destination are the same Vec4, and w stays 1.
    m.transformVector(v, &v);
    EXPECT_EQ(v, Vec4(12, 23, 34, 1));
}

TEST(Mat4Test, TransposeSwapsRowsAndColumns) {
    Mat4 t = kGeneral;
    t.transpose();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Element (r, c) of the transpose is element (c, r) of the original.
            EXPECT_EQ(t.m[4 * c + r], kGeneral.m[4 * r + c]);
        }
    }
}

// One rotation to test: an axis, which need not be unit length, and an angle in degrees.
struct RotationCase {
    const char* name;
    Vec3 axis;
    float degrees;
};

// Covers every branch of the quaternion extraction: a positive trace, and each of x, y and z
// being the largest diagonal element when the trace is (near) zero.
constexpr RotationCase kRotations[] = {
    {"none", {0, 0, 1}, 0},
    {"quarter turn about z", {0, 0, 1}, 90},
    {"half turn about x", {1, 0, 0}, 180},
    {"half turn about y", {0, 1, 0}, 180},
    {"half turn about z", {0, 0, 1}, 180},
    {"third turn about diagonal", {1, 1, 1}, 120},
    {"oblique", {0.3f, -0.5f, 0.8f}, 37},
};

// For each rotation the axis must be left fixed, the determinant must be 1, and extracting a
// quaternion must give back the input up to sign.
TEST(Mat4Test, RotationFromQuaternionAndBack) {
    for (const RotationCase& c : kRotations) {
        SCOPED_TRACE(c.name);
        const float radians = c.degrees * MATH_DEG_TO_RAD;
        const Quaternion q = fromAxisAngle(c.axis, radians);
        Mat4 r;
        Mat4::createRotation(q, &r);

        // The axis stays put and the matrix is a proper rotation.
        Vec3 axis = c.axis;
        // fromAxisAngle normalized only its own copy, so this one is normalized again before it is
        // compared.
        axis.normalize();
        Vec3 turned;
        r.transformVector(axis.x, axis.y, axis.z, 0, &turned);
        expectVec3Near(turned, axis, 1e-5f);
        EXPECT_NEAR(r.determinant(), 1.0f, 1e-5f);

        Quaternion back;
        // ASSERT ends the whole test on failure, not just this case, since extraction failing
        // makes the comparison meaningless.
        ASSERT_TRUE(r.getRotation(&back));
        expectSameRotation(back, q, 1e-5f);
    }

    Mat4 quarter;
    // A quarter turn about +z carries +x onto +y, fixing the direction of rotation.
    Mat4::createRotation(fromAxisAngle({0, 0, 1}, kPi / 2), &quarter);
    Vec3 x;
    quarter.transformVector(1, 0, 0, 0, &x);
    expectVec3Near(x, {0, 1, 0}, 1e-6f);
    // A default quaternion is the identity rotation.
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
}

TEST(Mat4Test, DecomposeSplitsScaleRotationTranslation) {
    const Quaternion q = fromAxisAngle({0.3f, -0.5f, 0.8f}, 1.1f);
    Mat4 rotation;
    Mat4::createRotation(q, &rotation);
    // Scale first, then rotate, then translate, which is the order decompose must undo.
    const Mat4 m = translation(1, 2, 3) * rotation * scaling(2, 3, 4);

    Vec3 scale, moved;
    Quaternion turned;
    ASSERT_TRUE(m.decompose(&scale, &turned, &moved));
    expectVec3Near(scale, {2, 3, 4}, 1e-5f);
    // Zero tolerance: the translation column of T·R·S is exactly T's.
    expectVec3Near(moved, {1, 2, 3}, 0);
    expectSameRotation(turned, q, 1e-5f);

    // Every output may be null and the call still succeeds; any one of them may be asked for
    // alone.
    EXPECT_TRUE(m.decompose(nullptr, nullptr, nullptr));
    Vec3 onlyScale;
    EXPECT_TRUE(m.decompose(&onlyScale, nullptr, nullptr));
    expectVec3Near(onlyScale, {2, 3, 4}, 1e-5f);
}

TEST(Mat4Test, DecomposeOfMirrorGivesNegativeZScale) {
    struct Case {
        const char* name;
        Mat4 m;
        Vec3 scale;
        Quaternion rotation;
    };
    // A negative determinant is reported as a negative z scale with the rest moved into the
    // rotation: a half turn about y negates x and z, so R_y(180°)·diag(2,1,−1) = diag(−2,1,1).
    const Case cases[] = {
        {"mirror in z", scaling(1, 1, -1), {1, 1, -1}, {0, 0, 0, 1}},
        // Mirroring x is mirroring z after a half turn about y.
        {"mirror in x", scaling(-2, 1, 1), {2, 1, -1}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 scale;
        Quaternion rotation;
        ASSERT_TRUE(c.m.decompose(&scale, &rotation, nullptr));
        expectVec3Near(scale, c.scale, 1e-6f);
        expectSameRotation(rotation, c.rotation, 1e-6f);
    }
}

TEST(Mat4Test, DecomposeFailsOnCollapsedAxisButStillWritesScaleAndTranslation) {
    // The x axis collapses to zero length, so no rotation can be recovered from it.
    const Mat4 flat = translation(4, 5, 6) * scaling(0, 2, 3);
    Vec3 scale(9, 9, 9), moved;
    Quaternion rotation(9, 9, 9, 9);
    // Decomposition fails, yet scale and translation are still written, and the rotation keeps its
    // sentinel 9s, showing it was never touched.
    EXPECT_FALSE(flat.decompose(&scale, &rotation, &moved));
    expectVec3Near(scale, {0, 2, 3}, 0);
    expectVec3Near(moved, {4, 5, 6}, 0);
    EXPECT_EQ(rotation, Quaternion(9, 9, 9, 9));
    // getRotation refuses the same collapsed matrix.
    EXPECT_FALSE(flat.getRotation(&rotation));
}

} // namespace
} // namespace gale

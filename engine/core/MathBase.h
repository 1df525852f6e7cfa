// MathBase - the tolerances and conversion factors shared by the vector, matrix and geometry types.
// Header only; depends on nothing but the C library.
#pragma once

#include <cfloat>

namespace gale {

/// A length or determinant at or below this counts as zero.
constexpr float MATH_TOLERANCE = 2e-37f;
/// Added to the sine term of `Vec2::angle` so that its first atan2 argument is never zero.
constexpr float MATH_FLOAT_SMALL = 1e-37f;
/// Trace threshold of the quaternion extraction and angle test of the perspective projection.
constexpr float MATH_EPSILON = 1e-6f;
constexpr float MATH_DEG_TO_RAD = 0.017453292f;
/// pi / 2 as the nearest single-precision value (1.5707963705).
constexpr float MATH_PIOVER2 = 1.57079632679489661923f;

// FLT_EPSILON (1.1920929e-7, from <cfloat>) is the equality tolerance of points, sizes and rectangles.
static_assert(FLT_EPSILON == 1.1920929e-7f);

} // namespace gale

/*
 * Out-of-line Vec2 math: length, normalisation with a near-zero guard, tolerant comparison and the
 * unsigned angle. Each is a pure function of the components.
 */
#include "core/Vec2.h"

#include "core/MathBase.h"

#include <cmath>

namespace gale {

// constinit makes ZERO constant-initialised, so other static initialisers can read it.
constinit const Vec2 Vec2::ZERO{0.0f, 0.0f};

float Vec2::length() const {
    return std::sqrt(x * x + y * y);
}

Vec2 Vec2::getNormalized() const {
    float n = x * x + y * y;
    // A vector that is already unit length skips the square root.
    if (n == 1.0f) {
        return *this;
    }
    n = std::sqrt(n);
    if (n < MATH_TOLERANCE) {
        return *this;
    }
    n = 1.0f / n;
    return {x * n, y * n};
}

bool Vec2::equals(const Vec2& v) const {
    return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
}

float Vec2::angle(const Vec2& a, const Vec2& b) {
    const float cross = a.x * b.y - a.y * b.x;
    const float dot = a.x * b.x + a.y * b.y;
    // atan2 of the absolute cross product and the dot product gives [0, pi] without acos's domain
    // issues; the small addend makes two zero vectors give pi/2.
    return std::atan2(std::fabs(cross) + MATH_FLOAT_SMALL, dot);
}

} // namespace gale

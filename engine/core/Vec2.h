// Vec2 - a two-component single-precision vector: points, offsets and directions of the 2-D scene.
// A plain value (trivially copyable); depends only on MathBase.
#pragma once

namespace gale {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float x, float y) : x(x), y(y) {}

    void add(const Vec2& v) {
        x += v.x;
        y += v.y;
    }
    void subtract(const Vec2& v) {
        x -= v.x;
        y -= v.y;
    }
    void scale(float s) {
        x *= s;
        y *= s;
    }

    float length() const;
    /// A unit-length copy. A zero (or near-zero) vector comes back unchanged.
    Vec2 getNormalized() const;
    /// True when both components differ by less than FLT_EPSILON.
    bool equals(const Vec2& v) const;

    /// The unsigned angle between a and b in radians, in [0, pi]; two zero vectors give pi/2.
    static float angle(const Vec2& a, const Vec2& b);

    constexpr Vec2 operator+(const Vec2& v) const { return {x + v.x, y + v.y}; }
    constexpr Vec2 operator-(const Vec2& v) const { return {x - v.x, y - v.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2& operator+=(const Vec2& v) {
        add(v);
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        subtract(v);
        return *this;
    }
    /// Exact comparison; use `equals` for the tolerant one.
    constexpr bool operator==(const Vec2&) const = default;

    static const Vec2 ZERO;
};

} // namespace gale

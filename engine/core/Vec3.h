// Vec3 and Plane - three-component single-precision vectors (3-D positions, rotations in degrees,
// axes) and the plane the camera builds its frustum from. Plain values; depend only on MathUtil.
#pragma once

namespace gale {

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    void add(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void subtract(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
    }
    void negate() {
        x = -x;
        y = -y;
        z = -z;
    }
    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    float length() const;
    /// Scales to unit length in place; a zero (or near-zero) vector is left unchanged.
    void normalize();

    /// dst = a - b. Does nothing when dst is null.
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst);
    /// dst = a x b (dst may be a or b). Does nothing when dst is null.
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);

    constexpr Vec3 operator+(const Vec3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vec3 operator-(const Vec3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
};

struct Plane {
    Vec3 normal{0.0f, 0.0f, 1.0f};
    float distance = 0.0f;
};

} // namespace gale

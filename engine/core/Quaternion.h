// Quaternion - a rotation as (x, y, z, w), used by node transforms and Mat4's rotation builders.
// A plain value; header only.
#pragma once

namespace gale {

/// A rotation as a quaternion; the default is the identity (0, 0, 0, 1).
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr bool operator==(const Quaternion&) const = default;
};

} // namespace gale

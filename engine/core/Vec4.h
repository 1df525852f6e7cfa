// Vec4 - a four-component single-precision vector: the homogeneous vector of matrix transforms.
// A plain value; header only.
#pragma once

namespace gale {

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    constexpr bool operator==(const Vec4&) const = default;
};

} // namespace gale

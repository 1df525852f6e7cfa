/*
 * Out-of-line Vec3 math: length, in-place normalisation with a near-zero guard, and static
 * subtract and cross that write through an output pointer and do nothing when it is null.
 */
#include "core/Vec3.h"

#include "core/MathBase.h"
#include "core/MathUtil.h"

#include <cmath>

namespace gale {

float Vec3::length() const {
    return std::sqrt(x * x + y * y + z * z);
}

void Vec3::normalize() {
    float n = x * x + y * y + z * z;
    // Already unit length: the square root and rescale are skipped.
    if (n == 1.0f) {
        return;
    }
    n = std::sqrt(n);
    // Vectors whose length is below MATH_TOLERANCE are left as they are, avoiding a huge or
    // infinite scale.
    if (n < MATH_TOLERANCE) {
        return;
    }
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
}

void Vec3::subtract(const Vec3& a, const Vec3& b, Vec3* dst) {
    if (dst) {
        *dst = a - b;
    }
}

void Vec3::cross(const Vec3& a, const Vec3& b, Vec3* dst) {
    if (!dst) {
        return;
    }
    // The inputs are copied into locals before dst is written, so dst may alias a or b.
    const float u[3] = {a.x, a.y, a.z};
    const float v[3] = {b.x, b.y, b.z};
    float w[3];
    MathUtil::crossVec3(u, v, w);
    *dst = {w[0], w[1], w[2]};
}

} // namespace gale

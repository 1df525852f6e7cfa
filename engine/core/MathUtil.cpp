/*
 * Raw column-major kernels behind Mat4; each finishes reading what it needs before storing, either
 * by computing into locals first or, for the scalar product, element by element, so dst may alias
 * a source.
 */
#include "core/MathUtil.h"

#include <cstring>

namespace gale {
namespace MathUtil {

void multiplyMatrix(const float* m1, const float* m2, float* dst) {
    float a[16];
    float b[16];
    std::memcpy(a, m1, sizeof(a));
    std::memcpy(b, m2, sizeof(b));
    float product[16];
    // Column c of the product is a's four columns weighted by b's column c; with b the identity,
    // each column of a comes back unchanged.
    for (int c = 0; c < 4; ++c) {
        const float* scale = b + 4 * c;
        for (int r = 0; r < 4; ++r) {
            float sum = a[r] * scale[0];
            sum += a[4 + r] * scale[1];
            sum += a[8 + r] * scale[2];
            sum += a[12 + r] * scale[3];
            product[4 * c + r] = sum;
        }
    }
    std::memcpy(dst, product, sizeof(product));
}

void multiplyMatrix(const float* m, float scalar, float* dst) {
    // Each index is read just before it is written, so m and dst may be the same array.
    for (int i = 0; i < 16; ++i) {
        dst[i] = m[i] * scalar;
    }
}

void transposeMatrix(const float* m, float* dst) {
    float t[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Element (r, c) moves to (c, r) in the temporary.
            t[4 * r + c] = m[4 * c + r];
        }
    }
    std::memcpy(dst, t, sizeof(t));
}

void transformVec4(const float* m, const float* v, float* dst) {
    const float x = v[0];
    const float y = v[1];
    const float z = v[2];
    const float w = v[3];
    float out[4];
    for (int r = 0; r < 4; ++r) {
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
    }
    std::memcpy(dst, out, sizeof(out));
}

void transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
    float out[3];
    // Only the first three rows are summed; the w row is never computed.
    for (int r = 0; r < 3; ++r) {
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
    }
    std::memcpy(dst, out, sizeof(out));
}

void crossVec3(const float* a, const float* b, float* dst) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

} // namespace MathUtil
} // namespace gale

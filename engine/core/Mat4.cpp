/*
 * Builds and operates on column-major 4x4 matrices: static builders fill a caller's matrix with a
 * view, projection, rotation or translation, and members multiply, invert, transpose, decompose
 * and transform vectors. Products and transforms go through MathUtil kernels that read all their
 * sources before writing, so a matrix may be both source and destination. The determinant and the
 * inverse share the twelve minors from minorsOf.
 */
#include "core/Mat4.h"

#include "core/MathBase.h"
#include "core/MathUtil.h"

#include <cmath>
#include <cstring>

namespace gale {

// constinit guarantees constant initialization, so static initializers in other files can copy it
// before any dynamic initialization runs.
constinit const Mat4 Mat4::IDENTITY{};

namespace {

// The twelve 2x2 minors shared by the determinant and the adjugate.
struct Minors {
    // The a minors take row pairs of columns 0 and 1; the b minors take the same row pairs, in the
    // same order, of columns 2 and 3.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;
};

Minors minorsOf(const float* m) {
    return {
        m[0] * m[5] - m[1] * m[4],    m[0] * m[6] - m[2] * m[4],    m[0] * m[7] - m[3] * m[4],
        m[1] * m[6] - m[2] * m[5],    m[1] * m[7] - m[3] * m[5],    m[2] * m[7] - m[3] * m[6],
        m[8] * m[13] - m[9] * m[12],  m[8] * m[14] - m[10] * m[12], m[8] * m[15] - m[11] * m[12],
        m[9] * m[14] - m[10] * m[13], m[9] * m[15] - m[11] * m[13], m[10] * m[15] - m[11] * m[14],
    };
}

float determinantOf(const Minors& n) {
    // Laplace expansion pairing each a minor with the b minor of the complementary rows; for the
    // identity only a0 and b5 are 1, giving 1.
    return n.a0 * n.b5 - n.a1 * n.b4 + n.a2 * n.b3 + n.a3 * n.b2 - n.a4 * n.b1 + n.a5 * n.b0;
}

float narrowSqrt(float value) {
    return static_cast<float>(std::sqrt(static_cast<double>(value)));
}

} // namespace

Mat4::Mat4(const float* mat) {
    std::memcpy(m, mat, sizeof(m));
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    if (!dst) {
        return;
    }
    // zAxis points from target to eye, so the view looks down -z; yAxis is rebuilt from zAxis and
    // xAxis, which keeps the basis orthogonal even when up is not perpendicular to the view.
    Vec3 upAxis = up;
    upAxis.normalize();
    Vec3 zAxis = eye - target;
    zAxis.normalize();
    Vec3 xAxis;
    Vec3::cross(upAxis, zAxis, &xAxis);
    xAxis.normalize();
    Vec3 yAxis;
    Vec3::cross(zAxis, xAxis, &yAxis);
    yAxis.normalize();

    // Written column by column, so the rows of the rotation part are the three axes; the last
    // column is chosen so that eye transforms to the origin.
    const float columns[16] = {
        xAxis.x,         yAxis.x,         zAxis.x,         0.0f, //
        xAxis.y,         yAxis.y,         zAxis.y,         0.0f, //
        xAxis.z,         yAxis.z,         zAxis.z,         0.0f, //
        -xAxis.dot(eye), -yAxis.dot(eye), -zAxis.dot(eye), 1.0f,
    };
    std::memcpy(dst->m, columns, sizeof(columns));
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                        float upY, float upZ, Mat4* dst) {
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), dst);
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane, Mat4* dst) {
    if (!dst) {
        return;
    }
    // The half-angle is formed in single precision, so 180 degrees lands exactly on the float pi/2
    // and the test below catches it; the tangent is then taken in double.
    const float halfAngle = fieldOfView * MATH_DEG_TO_RAD * 0.5f;
    const double theta = halfAngle;
    // At every multiple of pi/2 the tangent below is zero or unbounded, so dst is left as it was.
    // Example: fieldOfView 60 gives theta 0.5236 and factor 1 / tan(0.5236) = 1.732.
    if (std::fabs(std::fmod(theta, static_cast<double>(MATH_PIOVER2))) < MATH_EPSILON) {
        return;
    }
    const float fn = 1.0f / (zFarPlane - zNearPlane);
    const float factor = 1.0f / static_cast<float>(std::tan(theta));

    std::memset(dst->m, 0, sizeof(dst->m));
    dst->m[0] = factor * (1.0f / aspectRatio);
    dst->m[5] = factor;
    dst->m[10] = -(zNearPlane + zFarPlane) * fn;
    dst->m[11] = -1.0f;
    dst->m[14] = zFarPlane * -2.0f * zNearPlane * fn;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                       float zFarPlane, Mat4* dst) {
    if (!dst) {
        return;
    }
    std::memset(dst->m, 0, sizeof(dst->m));
    // With left 0 and right 800, m[0] = 0.0025 and m[12] = -1, so x = 0 maps to -1 and x = 800
    // maps to 1.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    // These z terms send z = -zNearPlane to -1 and z = -zFarPlane to 1.
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (bottom + top) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    if (!dst) {
        return;
    }
    // The usual unit-quaternion formula built from doubled products; the identity quaternion
    // zeroes every product and yields the identity.
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;
    const float xx2 = q.x * x2, yy2 = q.y * y2, zz2 = q.z * z2;
    const float xy2 = q.x * y2, xz2 = q.x * z2, yz2 = q.y * z2;
    const float wx2 = q.w * x2, wy2 = q.w * y2, wz2 = q.w * z2;

    const float columns[16] = {
        1.0f - yy2 - zz2,
        xy2 + wz2,
        xz2 - wy2,
        0.0f, //
        xy2 - wz2,
        1.0f - xx2 - zz2,
        yz2 + wx2,
        0.0f, //
        xz2 + wy2,
        yz2 - wx2,
        1.0f - xx2 - yy2,
        0.0f, //
        0.0f,
        0.0f,
        0.0f,
        1.0f,
    };
    std::memcpy(dst->m, columns, sizeof(columns));
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    if (!dst) {
        return;
    }
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation) {
        *translation = {m[12], m[13], m[14]};
    }
    if (!scale && !rotation) {
        return true;
    }

    Vec3 xAxis(m[0], m[1], m[2]);
    Vec3 yAxis(m[4], m[5], m[6]);
    Vec3 zAxis(m[8], m[9], m[10]);
    // Scales are the column lengths; a mirror puts the sign on z alone, so dividing zAxis by the
    // negative sz below restores a proper rotation.
    const float sx = xAxis.length();
    const float sy = yAxis.length();
    float sz = zAxis.length();
    if (determinant() < 0.0f) {
        sz = -sz;
    }
    if (scale) {
        *scale = {sx, sy, sz};
    }
    if (!rotation) {
        return true;
    }

    // Near-zero lengths would give unbounded axes; scale and translation are already written when
    // this returns false.
    if (sx < MATH_TOLERANCE || sy < MATH_TOLERANCE || std::fabs(sz) < MATH_TOLERANCE) {
        return false;
    }
    xAxis.scale(1.0f / sx);
    yAxis.scale(1.0f / sy);
    zAxis.scale(1.0f / sz);

    // Pick the largest of w, x, y, z to divide by, so that s never comes from a tiny square root.
    const float trace = xAxis.x + yAxis.y + zAxis.z + 1.0f;
    Quaternion& q = *rotation;
    // For a unit quaternion trace = 4w^2, so s = 1/(4w) and w = sqrt(trace)/2; the identity gives
    // trace 4, s 0.25, w 1 and x, y, z 0.
    if (trace > MATH_EPSILON) {
        const float s = 0.5f / narrowSqrt(trace);
        q.w = 0.25f / s;
        q.x = (yAxis.z - zAxis.y) * s;
        q.y = (zAxis.x - xAxis.z) * s;
        q.z = (xAxis.y - yAxis.x) * s;
    } else if (xAxis.x > yAxis.y && xAxis.x > zAxis.z) {
        const float s = 0.5f / narrowSqrt(1.0f + xAxis.x - yAxis.y - zAxis.z);
        q.w = (yAxis.z - zAxis.y) * s;
        q.x = 0.25f / s;
        q.y = (yAxis.x + xAxis.y) * s;
        q.z = (zAxis.x + xAxis.z) * s;
    } else if (yAxis.y > zAxis.z) {
        const float s = 0.5f / narrowSqrt(1.0f + yAxis.y - xAxis.x - zAxis.z);
        q.w = (zAxis.x - xAxis.z) * s;
        q.x = (yAxis.x + xAxis.y) * s;
        q.y = 0.25f / s;
        q.z = (zAxis.y + yAxis.z) * s;
    } else {
        const float s = 0.5f / narrowSqrt(1.0f + zAxis.z - xAxis.x - yAxis.y);
        q.w = (xAxis.y - yAxis.x) * s;
        q.x = (zAxis.x + xAxis.z) * s;
        q.y = (zAxis.y + yAxis.z) * s;
        q.z = 0.25f / s;
    }
    return true;
}

bool Mat4::getRotation(Quaternion* rotation) const {
    return decompose(nullptr, rotation, nullptr);
}

float Mat4::determinant() const {
    return determinantOf(minorsOf(m));
}

bool Mat4::inverse() {
    const Minors n = minorsOf(m);
    const float det = determinantOf(n);
    if (std::fabs(det) <= MATH_TOLERANCE) {
        return false;
    }

    // Cofactors built from the shared minors, laid out transposed as the adjugate and all read
    // from the old m before the scaling below overwrites it.
    const float adjugate[16] = {
        m[5] * n.b5 - m[6] * n.b4 + m[7] * n.b3,     -m[1] * n.b5 + m[2] * n.b4 - m[3] * n.b3,
        m[13] * n.a5 - m[14] * n.a4 + m[15] * n.a3,  -m[9] * n.a5 + m[10] * n.a4 - m[11] * n.a3,

        -m[4] * n.b5 + m[6] * n.b2 - m[7] * n.b1,    m[0] * n.b5 - m[2] * n.b2 + m[3] * n.b1,
        -m[12] * n.a5 + m[14] * n.a2 - m[15] * n.a1, m[8] * n.a5 - m[10] * n.a2 + m[11] * n.a1,

        m[4] * n.b4 - m[5] * n.b2 + m[7] * n.b0,     -m[0] * n.b4 + m[1] * n.b2 - m[3] * n.b0,
        m[12] * n.a4 - m[13] * n.a2 + m[15] * n.a0,  -m[8] * n.a4 + m[9] * n.a2 - m[11] * n.a0,

        -m[4] * n.b3 + m[5] * n.b1 - m[6] * n.b0,    m[0] * n.b3 - m[1] * n.b1 + m[2] * n.b0,
        -m[12] * n.a3 + m[13] * n.a1 - m[14] * n.a0, m[8] * n.a3 - m[9] * n.a1 + m[10] * n.a0,
    };
    MathUtil::multiplyMatrix(adjugate, 1.0f / det, m);
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 copy = *this;
    copy.inverse();
    return copy;
}

void Mat4::multiply(const Mat4& mat) {
    MathUtil::multiplyMatrix(m, mat.m, m);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    if (dst) {
        MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
    }
}

void Mat4::translate(float x, float y, float z) {
    // Applied on the right, in this matrix's local frame: after a pure scale of 2, translate(1, 0,
    // 0) sets m[12] to 2.
    Mat4 translation;
    createTranslation(x, y, z, &translation);
    multiply(translation);
}

void Mat4::transpose() {
    MathUtil::transposeMatrix(m, m);
}

void Mat4::transformVector(Vec4* vector) const {
    if (vector) {
        // Source and destination may be the same vector because the overload copies the components
        // into a local array first.
        transformVector(*vector, vector);
    }
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const {
    if (!dst) {
        return;
    }
    const float v[4] = {vector.x, vector.y, vector.z, vector.w};
    float out[4];
    MathUtil::transformVec4(m, v, out);
    dst->set(out[0], out[1], out[2], out[3]);
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    if (!dst) {
        return;
    }
    float out[3];
    // w = 1 adds the translation column m[12..14]; w = 0 leaves it out.
    MathUtil::transformVec4(m, x, y, z, w, out);
    *dst = {out[0], out[1], out[2]};
}

Mat4 Mat4::operator*(const Mat4& mat) const {
    Mat4 product;
    multiply(*this, mat, &product);
    return product;
}

} // namespace gale

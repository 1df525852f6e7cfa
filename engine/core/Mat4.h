// Mat4 - the 4x4 single-precision matrix of node transforms, the director's matrix stacks and the
// camera. Column-major: element (row r, column c) is m[4c + r]; the translation is m[12..14]. A vector
// is a column, so transforming v computes M x v, and A x B applies B first.
// A plain value (trivially copyable); the products run through the MathUtil kernels.
#pragma once

#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

namespace gale {

struct Mat4 {
    float m[16];

    /// The identity.
    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    /// Copies 16 floats in storage (column-major) order.
    explicit Mat4(const float* mat);

    /// View matrix looking from eye at target with the given up direction.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                             float upY, float upZ, Mat4* dst);
    /// Perspective projection, field of view in degrees. When half the field of view is a multiple
    /// of pi/2 (0, 180 and 360 degrees included), dst is left untouched.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane, Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                            float zFarPlane, Mat4* dst);
    static void createRotation(const Quaternion& q, Mat4* dst);
    static void createTranslation(float x, float y, float z, Mat4* dst);
    // Every builder does nothing when dst is null.

    /// Splits the matrix into scale, rotation and translation; each out-pointer may be null. A
    /// negative determinant (a mirror) shows as a negative z scale. Returns false when a rotation is
    /// asked for and an axis has (near) zero length; scale and translation are written even then.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    /// The rotation part alone, as `decompose` finds it; false under the same condition.
    bool getRotation(Quaternion* rotation) const;

    float determinant() const;
    /// Inverts in place. Returns false and leaves the matrix unchanged when it is singular
    /// (|determinant| <= MATH_TOLERANCE).
    bool inverse();
    /// An inverted copy; a singular matrix gives an unchanged copy.
    Mat4 getInversed() const;

    /// this = this x mat (mat may be this matrix).
    void multiply(const Mat4& mat);
    /// dst = m1 x m2; dst may be either source.
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* dst);
    /// this = this x translation(x, y, z).
    void translate(float x, float y, float z);
    void transpose();

    /// v = M x v.
    void transformVector(Vec4* vector) const;
    /// dst = M x v (dst may be &v).
    void transformVector(const Vec4& vector, Vec4* dst) const;
    /// dst = the first three components of M x (x, y, z, w): w = 1 for a point, 0 for a direction.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const;

    Mat4 operator*(const Mat4& mat) const;
    Mat4& operator*=(const Mat4& mat) {
        multiply(mat);
        return *this;
    }
    /// Exact element-wise comparison.
    bool operator==(const Mat4&) const = default;

    static const Mat4 IDENTITY;
};

} // namespace gale

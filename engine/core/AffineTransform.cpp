/*
 * Implements the affine transform operations as functions on values: each returns a new point,
 * rectangle or transform, and only GLToCGAffine writes through a pointer. Translate and Rotate put
 * their step before t, and Concat applies t1 first.
 */
#include "core/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace gale {

// constinit forces constant initialisation from the default members, so IDENTITY can be used
// during other static initialisation.
constinit const AffineTransform AffineTransform::IDENTITY{};

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    const double x = point.x;
    const double y = point.y;
    // The products are summed first and the translation is added last; for example, a=2 and tx=3
    // map the point (1, 0) to (5, 0).
    return {static_cast<float>(t.tx + (t.a * x + t.c * y)), static_cast<float>(t.ty + (t.b * x + t.d * y))};
}

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    const float top = rect.getMinY();
    const float bottom = rect.getMaxY();
    const float left = rect.getMinX();
    const float right = rect.getMaxX();

    const Vec2 topLeft = PointApplyAffineTransform({left, top}, t);
    const Vec2 topRight = PointApplyAffineTransform({right, top}, t);
    const Vec2 bottomLeft = PointApplyAffineTransform({left, bottom}, t);
    const Vec2 bottomRight = PointApplyAffineTransform({right, bottom}, t);

    // All four corners are needed because a rotation or shear can put any of them at an extreme.
    // For example, a=0, b=1, c=-1, d=0 maps the rectangle (0, 0, 2, 1) to the bounds (-1, 0, 1,
    // 2).
    const float minX = std::min({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
    const float maxX = std::max({topLeft.x, topRight.x, bottomLeft.x, bottomRight.x});
    const float minY = std::min({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
    const float maxY = std::max({topLeft.y, topRight.y, bottomLeft.y, bottomRight.y});
    return {minX, minY, maxX - minX, maxY - minY};
}

AffineTransform AffineTransformTranslate(const AffineTransform& t, float x, float y) {
    // The offset goes through t's linear part before it is added; for example, with a=2 and tx=0,
    // translating by 1 gives tx=2.
    return {t.a, t.b, t.c, t.d, t.tx + t.a * x + t.c * y, t.ty + t.b * x + t.d * y};
}

AffineTransform AffineTransformRotate(const AffineTransform& t, float angle) {
    const float s = std::sin(angle);
    const float k = std::cos(angle);
    return {k * t.a + s * t.c, k * t.b + s * t.d, k * t.c - s * t.a, k * t.d - s * t.b, t.tx, t.ty};
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    // t1's translation is carried through t2's linear part, then t2's is added. For example, t1 a
    // move of 1 in x and t2 a scale with a=d=2 give tx=2.
    return {
        t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty,
    };
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    // q is the reciprocal of the determinant. For example, a=d=2 give a determinant of 4 and
    // q=0.25, so a becomes 0.5 and tx=4 inverts to tx=-2.
    const float q = 1.0f / (t.a * t.d - t.b * t.c);
    return {t.d * q, -t.b * q, -t.c * q, t.a * q, q * (t.c * t.ty - t.d * t.tx), q * (t.b * t.tx - t.a * t.ty)};
}

void GLToCGAffine(const float* m, AffineTransform* t) {
    // A null pointer leaves *t unchanged. Indices 0, 1, 4 and 5 are the x and y entries of the
    // first two columns, and 12 and 13 are the translation.
    if (!m || !t) {
        return;
    }
    *t = {m[0], m[1], m[4], m[5], m[12], m[13]};
}

} // namespace gale

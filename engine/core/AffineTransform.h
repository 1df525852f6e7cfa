// AffineTransform - the 2-D affine transform of nodes, mapping (x, y) to (a*x + c*y + tx, b*x + d*y + ty),
// and the operations that build, combine and apply it. Plain values; depends on Geometry.
#pragma once

#include "core/Geometry.h"
#include "core/Vec2.h"

namespace gale {

struct AffineTransform {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    /// The identity.
    constexpr AffineTransform() = default;
    constexpr AffineTransform(float a, float b, float c, float d, float tx, float ty)
        : a(a), b(b), c(c), d(d), tx(tx), ty(ty) {}
    constexpr bool operator==(const AffineTransform&) const = default;

    static const AffineTransform IDENTITY;
};

/// The point under t, computed in double precision and rounded to float at the end.
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
/// The axis-aligned bounding box of the rectangle's four corners under t.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
/// A translation by (x, y) applied before t.
AffineTransform AffineTransformTranslate(const AffineTransform& t, float x, float y);
/// A rotation by angle (radians) applied before t.
AffineTransform AffineTransformRotate(const AffineTransform& t, float angle);
/// t1 followed by t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
/// The inverse of t. A singular t (a*d == b*c) gives infinities or NaNs; callers pass invertible ones.
AffineTransform AffineTransformInvert(const AffineTransform& t);
/// The 2-D part of a column-major 4x4 matrix (16 floats): the z row and column are dropped.
void GLToCGAffine(const float* m, AffineTransform* t);

} // namespace gale

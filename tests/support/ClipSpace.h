// Where a projection puts a point: the normalised device coordinates of (x, y, z) under a matrix.
#pragma once

#include "core/Mat4.h"
#include "core/Vec4.h"

namespace gale::test {

inline Vec4 clipOf(const Mat4& m, float x, float y, float z) {
    Vec4 out;
    m.transformVector(Vec4(x, y, z, 1.0f), &out);
    return {out.x / out.w, out.y / out.w, out.z / out.w, 1.0f};
}

} // namespace gale::test

// MathUtil - the kernels behind the matrix products, transposes and vector transforms. They work on
// raw float arrays in Mat4's column-major layout (element (r, c) is m[4c + r]).
// Every destination may be one of the sources: each kernel reads its sources in full before it
// stores anything. The kernels allocate nothing and touch only their arguments.
#pragma once

namespace gale {
namespace MathUtil {

/// dst = m1 x m2 (16 floats each): column c of dst is m1.col0*m2[4c] + m1.col1*m2[4c+1] + ...
void multiplyMatrix(const float* m1, const float* m2, float* dst);
/// dst = every element of m times scalar.
void multiplyMatrix(const float* m, float scalar, float* dst);
void transposeMatrix(const float* m, float* dst);
/// dst (4 floats) = m x v (4 floats).
void transformVec4(const float* m, const float* v, float* dst);
/// dst (3 floats) = the first three components of m x (x, y, z, w).
void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
/// dst (3 floats) = a x b.
void crossVec3(const float* a, const float* b, float* dst);

} // namespace MathUtil
} // namespace gale

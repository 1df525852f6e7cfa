// GoogleTest printers for the engine's value types, so a failed expectation shows the values rather
// than their bytes. Found by argument-dependent lookup: include this in any test that compares them.
#pragma once

#include <iosfwd>

namespace gale {

struct AffineTransform;
struct Color3B;
struct Color4B;
struct Color4F;
struct Mat4;
struct Quaternion;
struct Rect;
struct Size;
struct Vec2;
struct Vec3;
struct Vec4;

void PrintTo(const Vec2& v, std::ostream* os);
void PrintTo(const Vec3& v, std::ostream* os);
void PrintTo(const Vec4& v, std::ostream* os);
void PrintTo(const Quaternion& q, std::ostream* os);
void PrintTo(const Size& s, std::ostream* os);
void PrintTo(const Rect& r, std::ostream* os);
void PrintTo(const AffineTransform& t, std::ostream* os);
void PrintTo(const Color3B& c, std::ostream* os);
void PrintTo(const Color4B& c, std::ostream* os);
void PrintTo(const Color4F& c, std::ostream* os);
/// Prints the matrix row by row (element (r, c) is m[4c + r]).
void PrintTo(const Mat4& m, std::ostream* os);

} // namespace gale

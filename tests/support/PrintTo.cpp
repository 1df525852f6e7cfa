/*
 * Turns the engine's value types into readable failure text: each printer writes the type name and
 * its fields in order inside parentheses. The float-based types pass through out() first, so their
 * digits are fixed before printing. The two byte colours skip it and print integers. Mat4 walks
 * its sixteen elements in row order.
 */
#include "support/PrintTo.h"

#include "core/AffineTransform.h"
#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/Types.h"

#include <ostream>

namespace gale {

namespace {

// Enough digits to tell apart floats that a tolerance test found different.
std::ostream& out(std::ostream* os) {
    // Nine significant digits are enough to tell any two floats apart, so values that differ only
    // in the last bit print differently; the precision stays set on the caller's stream
    // afterwards.
    os->precision(9);
    return *os;
}

} // namespace

void PrintTo(const Vec2& v, std::ostream* os) {
    out(os) << "Vec2(" << v.x << ", " << v.y << ")";
}

void PrintTo(const Vec3& v, std::ostream* os) {
    out(os) << "Vec3(" << v.x << ", " << v.y << ", " << v.z << ")";
}

void PrintTo(const Vec4& v, std::ostream* os) {
    out(os) << "Vec4(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}

void PrintTo(const Quaternion& q, std::ostream* os) {
    out(os) << "Quaternion(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

void PrintTo(const Size& s, std::ostream* os) {
    out(os) << "Size(" << s.width << ", " << s.height << ")";
}

void PrintTo(const Rect& r, std::ostream* os) {
    out(os) << "Rect(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}

void PrintTo(const AffineTransform& t, std::ostream* os) {
    out(os) << "AffineTransform(" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty
            << ")";
}

// Unary plus promotes each channel to int, so a character-typed channel prints as a number rather
// than as a character.
void PrintTo(const Color3B& c, std::ostream* os) {
    *os << "Color3B(" << +c.r << ", " << +c.g << ", " << +c.b << ")";
}

void PrintTo(const Color4B& c, std::ostream* os) {
    *os << "Color4B(" << +c.r << ", " << +c.g << ", " << +c.b << ", " << +c.a << ")";
}

void PrintTo(const Color4F& c, std::ostream* os) {
    out(os) << "Color4F(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

void PrintTo(const Mat4& m, std::ostream* os) {
    out(os) << "Mat4[";
    for (int r = 0; r < 4; ++r) {
        *os << (r ? "; " : "");
        for (int c = 0; c < 4; ++c) {
            *os << (c ? " " : "") << m.m[4 * c + r];
        }
    }
    *os << "]";
}

} // namespace gale

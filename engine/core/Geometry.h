// Geometry - the 2-D sizes and rectangles of the scene graph, and the parsers that read points,
// sizes and rectangles written as text ("{x,y}", "{w,h}", "{{x,y},{w,h}}") in sprite-sheet property
// lists. Plain values; depends on Vec2 and the number parser of StringUtils.
#pragma once

#include "core/Vec2.h"

#include <string>

namespace gale {

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float width, float height) : width(width), height(height) {}

    void setSize(float w, float h) {
        width = w;
        height = h;
    }
    constexpr Size operator+(const Size& s) const { return {width + s.width, height + s.height}; }
    constexpr Size operator-(const Size& s) const { return {width - s.width, height - s.height}; }
    constexpr Size operator*(float a) const { return {width * a, height * a}; }
    /// True when both sides differ by less than FLT_EPSILON.
    bool equals(const Size& other) const;
    /// Exact comparison; use `equals` for the tolerant one.
    constexpr bool operator==(const Size&) const = default;

    static const Size ZERO;
};

/// An axis-aligned rectangle. A negative size is kept as it is, so maxX may be below minX.
struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}

    void setRect(float x, float y, float width, float height) {
        origin = {x, y};
        size = {width, height};
    }
    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }
    /// Origins equal by `Vec2::equals` and sizes by `Size::equals`.
    bool equals(const Rect& other) const;
    /// True when the point lies inside or on any of the four edges.
    bool containsPoint(const Vec2& point) const;
    /// Exact comparison; use `equals` for the tolerant one.
    constexpr bool operator==(const Rect&) const = default;

    static const Rect ZERO;
};

// The parsers never fail loudly: text they cannot read gives the zero value. Only the first pair
// of braces counts, so text around it is ignored ("junk{1,2}more" reads as (1, 2)); the numbers
// are read with `utils::atof`, which keeps seven decimals and reads text without a number as 0.

/// "{x,y}" -> (x, y).
Vec2 PointFromString(const std::string& text);
/// "{w,h}" -> (w, h).
Size SizeFromString(const std::string& text);
/// "{{x,y},{w,h}}" -> (x, y, w, h).
Rect RectFromString(const std::string& text);

} // namespace gale

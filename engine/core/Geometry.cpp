/*
 * Implements the tolerant comparisons, point containment and the text parsers for points, sizes
 * and rectangles. PointFromString and SizeFromString pass their text to splitWithForm to check the
 * brace-and-comma form, then read each piece with readNumber. RectFromString first finds the outer
 * braces and cuts their content at the first comma after the first "}". It then runs splitWithForm
 * on each half. Any failure gives the zero value, never a partial result.
 */
#include "core/Geometry.h"

#include "core/MathBase.h"
#include "core/StringUtils.h"

#include <cmath>
#include <vector>

namespace gale {

// constinit makes these constant-initialized, so other static initializers can read them without
// depending on initialization order.
constinit const Size Size::ZERO{0.0f, 0.0f};
constinit const Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

bool Size::equals(const Size& other) const {
    // The tolerance is absolute, not scaled by magnitude, so large sizes must be nearly
    // bit-identical to compare equal.
    return std::fabs(width - other.width) < FLT_EPSILON && std::fabs(height - other.height) < FLT_EPSILON;
}

bool Rect::equals(const Rect& other) const {
    return origin.equals(other.origin) && size.equals(other.size);
}

bool Rect::containsPoint(const Vec2& point) const {
    // With a negative width or height the maximum lies below the minimum, so no point is
    // contained.
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

namespace {

// Reads the two comma-separated pieces between the first "{" and the first "}" after it. Fails
// (with `pieces` empty) unless there are exactly two pieces and neither is empty.
bool splitWithForm(const std::string& text, std::vector<std::string>& pieces) {
    pieces.clear();
    if (text.empty()) {
        return false;
    }
    const size_t left = text.find('{');
    const size_t right = text.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left) {
        return false;
    }
    const std::string inner = text.substr(left + 1, right - left - 1);
    // Rejecting nested braces makes PointFromString fail on a rectangle: for "{{1,2},{3,4}}" the
    // inner text is "{1,2".
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) {
        return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            pieces.push_back(inner.substr(start));
            break;
        }
        pieces.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }
    // "{1,2,3}" gives three pieces and "{1,}" an empty second one; both fail.
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        pieces.clear();
        return false;
    }
    return true;
}

float readNumber(const std::string& piece) {
    return static_cast<float>(utils::atof(piece.c_str()));
}

} // namespace

Vec2 PointFromString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitWithForm(text, pieces)) {
        return Vec2::ZERO;
    }
    return {readNumber(pieces[0]), readNumber(pieces[1])};
}

Size SizeFromString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitWithForm(text, pieces)) {
        return Size::ZERO;
    }
    return {readNumber(pieces[0]), readNumber(pieces[1])};
}

Rect RectFromString(const std::string& text) {
    if (text.empty()) {
        return Rect::ZERO;
    }
    // The outer pair runs from the first "{" to the third "}", which closes "{{x,y},{w,h}}".
    const size_t left = text.find('{');
    size_t right = text.find('}');
    // For "{{1,2},{3,4}}" the closing braces sit at 5, 11 and 12, so right ends at 12.
    for (int i = 0; i < 2 && right != std::string::npos; ++i) {
        right = text.find('}', right + 1);
    }
    if (left == std::string::npos || right == std::string::npos || right < left) {
        return Rect::ZERO;
    }
    const std::string content = text.substr(left + 1, right - left - 1);

    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) {
        return Rect::ZERO;
    }
    // Content "{1,2},{3,4}" gives pointEnd 4 and comma 5, splitting it into "{1,2}" and "{3,4}".
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return Rect::ZERO;
    }
    std::vector<std::string> point;
    std::vector<std::string> size;
    if (!splitWithForm(content.substr(0, comma), point) || !splitWithForm(content.substr(comma + 1), size)) {
        return Rect::ZERO;
    }
    return {readNumber(point[0]), readNumber(point[1]), readNumber(size[0]), readNumber(size[1])};
}

} // namespace gale

// Shared pieces of the label tests: labels on the fixed-metric font, and the box of the lit pixels
// of a frame.
#pragma once

#include "core/StringUtils.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/Label.h"
#include "scene/text/TextTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace gale::test {

/// A letter label on a fixed-metric font: every letter but the space a solid glyphWidth x
/// glyphHeight image advancing glyphWidth pixels, lines lineHeight pixels apart.
inline Label* makeFixedMetricLabel(int glyphWidth = 10, int glyphHeight = 20, int lineHeight = 20, int ascender = 16) {
    auto* font = new FakeFont(glyphWidth, glyphHeight, lineHeight, ascender);
    FontAtlas* atlas = font->createFontAtlas(); // takes the font's reference
    // The defaults of a new label, so no system-font change is pending to drop the atlas again.
    Label* label = Label::createWithSystemFont("", "Helvetica", 12);
    label->setFontAtlas(atlas); // takes the atlas's reference
    return label;
}

inline std::string utf8(const std::u16string& text) {
    std::string out;
    StringUtils::UTF16ToUTF8(text, out);
    return out;
}

/// A box of frame-buffer pixels, rows counted from the top; empty when x1 < x0.
struct PixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = -1;
    int y1 = -1;
    bool empty() const { return x1 < x0 || y1 < y0; }
    bool contains(const PixelBox& other, int slack = 1) const {
        return other.empty() ||
               (other.x0 >= x0 - slack && other.x1 <= x1 + slack && other.y0 >= y0 - slack && other.y1 <= y1 + slack);
    }
};

/// The box of every pixel the predicate accepts, from bytes read back top row first.
inline PixelBox litBox(const std::vector<std::uint8_t>& pixels, int width, int height,
                       const std::function<bool(const std::uint8_t*)>& lit, const PixelBox* within = nullptr) {
    PixelBox box{width, height, -1, -1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (within && (x < within->x0 || x > within->x1 || y < within->y0 || y > within->y1)) {
                continue;
            }
            if (lit(&pixels[static_cast<std::size_t>((y * width + x) * 4)])) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
        }
    }
    return box;
}

inline bool inked(const std::uint8_t* p) {
    return p[0] > 60 || p[1] > 60 || p[2] > 60;
}

/// The frame-buffer box of a letter record of a label drawn with anchor (0, 0) at `origin` in a
/// frame buffer of `height` rows (design units are pixels).
inline PixelBox letterBox(const Label::LetterInfo& info, const Vec2& origin, int height) {
    const float left = origin.x + info.position.x;
    const float top = origin.y + info.position.y;
    return PixelBox{static_cast<int>(left), height - static_cast<int>(top),
                    static_cast<int>(left + info.contentSize.width) - 1,
                    height - static_cast<int>(top - info.contentSize.height) - 1};
}

} // namespace gale::test

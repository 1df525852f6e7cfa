// TextBitmap - system-font text drawn into premultiplied RGBA bitmaps: fontconfig finds the font by
// name (or the system's sans-serif font), FreeType measures and rasterises, and our own layout breaks
// lines at spaces, between CJK ideographs, at "\n" and inside words longer than the line. Characters
// the font lacks come from the first installed font that has them. Platform layer only; the engine
// reaches it through Device. Main thread only.
#pragma once

#include "core/Data.h"

#include <memory>
#include <string>
#include <vector>

namespace gale {

struct FontDefinition;

/// Where a measured text lands in its bitmap, in whole pixels.
struct TextBox {
    int width = 0;  // bitmap width: the measured width grown to the constraint, plus both margins
    int height = 0; // bitmap height, likewise
    int startY = 0; // the text's top, below the top margin
    int margin = 0; // stroke margin on every side
};

/// The box rules for a text measured as `measuredWidth` x `measuredHeight` (already rounded up) in a
/// constraint box (0: no limit on that side). `vertical` is the alignment's high nibble: 1 top,
/// 3 centre, anything else bottom. The stroke margin is the stroke size rounded up, when enabled.
TextBox layoutTextBox(int measuredWidth, int measuredHeight, unsigned constraintWidth, unsigned constraintHeight,
                      int vertical, bool strokeEnabled, float strokeSize);

class TextBitmap {
public:
    TextBitmap();
    ~TextBitmap();
    TextBitmap(const TextBitmap&) = delete;
    TextBitmap& operator=(const TextBitmap&) = delete;

    /// Makes the fonts in `folder` findable by family or PostScript name. False (logged) when
    /// fontconfig refuses the folder.
    bool addFontFolder(const std::string& folder);

    /// The longest bitmap side; 0 (the default) takes the GPU's maximum texture size from the
    /// configuration, or 32767 while that is unknown. A larger text is cut at that size.
    void setMaxSide(int pixels) { _maxSide = pixels; }

    /// UTF-8 text in the definition's font at its size (pixels), aligned by `align` (the
    /// Device::TextAlign byte), as premultiplied RGBA, rows top first, width x 4 x height bytes.
    /// Empty data, with the outputs untouched, for null text, a size of 0 or less, no font, or a
    /// bitmap with no pixels. Invalid UTF-8 bytes draw as U+FFFD.
    Data draw(const char* text, const FontDefinition& definition, int align, int& width, int& height,
              bool& premultiplied);

    /// The measured size of `text` (rounded up) as `draw` lays it out; false when there is no font.
    bool measure(const char* text, const std::string& fontName, int fontSize, unsigned constraintWidth,
                 int& width, int& height);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl; // made on first use: fontconfig and FreeType start lazily
    std::vector<std::string> _fontFolders;
    int _maxSide = 0; // pixels; 0: the GPU's limit

    Impl* impl();
};

} // namespace gale

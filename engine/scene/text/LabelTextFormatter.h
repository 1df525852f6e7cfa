// LabelTextFormatter - turns a label's current UTF-16 text into positioned letter records: places
// every code unit from the atlas's letter definitions, the kerning and the line height (pixels in,
// points out), inserts line breaks so no line is wider than the label's maximum line width (at
// spaces for Western text, between characters for CJK), and shifts lines for centre or right
// alignment. Runs only from Label::alignText.
#pragma once

namespace gale {

class Label;

class LabelTextFormatter {
public:
    /// Fills the label's letter records and content size. False for an empty text, and for a font
    /// whose line height is not above 0 (nothing is placed; the content size becomes 0 x 0).
    static bool createStringSprites(Label* label);
    /// Rewrites the label's text with the line breaks wrapping needs. Letters the font lacks are
    /// dropped from the text. Always true.
    static bool multilineText(Label* label);
    /// Shifts each line so that its last letter ends at the content width (right) or the line sits
    /// in the middle (centre). Always true.
    static bool alignText(Label* label);
};

} // namespace gale

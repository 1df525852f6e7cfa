/*
 * Lays out a label's UTF-16 text in three steps that share the label's fields. createStringSprites
 * places each code unit from the atlas's letter definitions into the label's letter records and
 * sets the content size. multilineText rewrites _currentText with line feeds so lines fit
 * _maxLineWidth, then recomputes the line count and kernings. alignText shifts each line's letters
 * for centre or right alignment. Positions are worked out in pixels and stored in points by
 * dividing by the content scale factor; the last two steps read the letter records and
 * _letterCount, so they depend on those being current.
 */
#include "scene/text/LabelTextFormatter.h"

#include "core/Log.h"
#include "core/StringUtils.h"
#include "scene/text/FontAtlas.h"
#include "scene/text/Label.h"
#include "scene/text/internal/TextSupport.h"

#include <algorithm>
#include <vector>

namespace gale {

bool LabelTextFormatter::createStringSprites(Label* label) {
    // Reset first, so an empty text or a bad font leaves the count at 0.
    label->_letterCount = 0;
    const std::u16string& text = label->_currentText;
    if (text.empty()) {
        return false;
    }
    const float lineHeight = label->_commonLineHeight;
    // Written as a negated comparison so that a NaN height is rejected too.
    if (!(lineHeight > 0.0f)) {
        // A broken font: every line would divide by zero.
        log("Label: the font's line height is %g; nothing is placed", static_cast<double>(lineHeight));
        label->setContentSize(Size::ZERO);
        return false;
    }
    const float scale = detail::contentScaleFactor();
    const float totalHeight = lineHeight * static_cast<float>(label->_lineCount);
    float contentHeight = totalHeight;
    float nextY = totalHeight;

    // With a fixed height, only whole lines that fit count: 100 pixels with 30-pixel lines keeps 3
    // lines, 90 pixels. TOP starts the first line at the top, BOTTOM sets the kept block on the
    // bottom, and CENTER splits the spare room: (100 + 90) / 2 = 95.
    if (label->_labelHeight > 0.0f) {
        const float labelHeightPixel = label->_labelHeight * scale;
        if (totalHeight > labelHeightPixel) {
            const int wholeLines = static_cast<int>(labelHeightPixel / lineHeight);
            contentHeight = lineHeight * static_cast<float>(wholeLines);
        }
        switch (label->_verticalAlignment) {
        case TextVAlignment::TOP:
            nextY = labelHeightPixel;
            break;
        case TextVAlignment::CENTER:
            nextY = (labelHeightPixel + contentHeight) / 2.0f;
            break;
        case TextVAlignment::BOTTOM:
            nextY = contentHeight;
            break;
        }
    }

    FontAtlas* atlas = label->_fontAtlas;
    const std::vector<int>& kernings = label->_horizontalKernings;
    float nextX = 0.0f;
    float longestLine = 0.0f;
    int lastAdvance = 0;
    float lastWidth = 0.0f; // pixels
    FontLetterDefinition def;
    const int length = static_cast<int>(text.size());
    // Each code unit, including each half of a surrogate pair, is looked up on its own. A unit
    // missing from the atlas gets offsets and advance of -1.
    for (int i = 0; i < length; ++i) {
        const char16_t c = text[static_cast<std::size_t>(i)];
        int offsetX = -1;
        int offsetY = -1;
        int advance = -1;
        const bool found = atlas->getLetterDefinitionForChar(c, def);
        if (found) {
            offsetX = static_cast<int>(def.offsetX);
            offsetY = static_cast<int>(def.offsetY);
            advance = def.xAdvance;
        }

        // A line feed records a placeholder, moves down one line and resets the pen. Placement
        // stops once the next line's top is under one line height, so lines past a fixed height
        // are not placed.
        if (c == u'\n') {
            label->recordPlaceholderInfo(i);
            nextY -= lineHeight;
            if (nextY < lineHeight) {
                break;
            }
            nextX = 0.0f;
            continue;
        }
        // Kerning is indexed by code unit; units past the end of the kerning vector get 0.
        const float kerning = static_cast<std::size_t>(i) < kernings.size()
                                  ? static_cast<float>(kernings[static_cast<std::size_t>(i)])
                                  : 0.0f;
        // x is the pen plus glyph offset plus kerning; y goes down from nextY by the glyph's top
        // offset; both are divided by scale. Pen 40, offset 2 and kerning -1 at scale 2 give x
        // 20.5.
        const Vec2 position((nextX + static_cast<float>(offsetX) + kerning) / scale,
                            (nextY - static_cast<float>(offsetY)) / scale);
        // Only an accepted letter moves the pen and can widen longestLine; a rejected one leaves
        // the pen where it was.
        if (label->recordLetterInfo(position, def, i)) {
            const float right = nextX + kerning + static_cast<float>(advance);
            longestLine = std::max(longestLine, right);
            nextX = right;
            lastAdvance = advance;
            lastWidth = def.width * scale;
        } else {
            log("WARNING: can't find letter definition in font file for letter: %c", static_cast<char>(c));
        }
    }
    // A last letter whose image is wider than its advance widens the text. Only a placed letter
    // counts: a trailing line feed or a letter the font lacks has no image to reach past the pen.
    if (static_cast<float>(lastAdvance) < lastWidth) {
        longestLine = longestLine - static_cast<float>(lastAdvance) + lastWidth;
    }
    // A fixed label height sets the content height outright, whether more or fewer lines fit.
    if (label->_labelHeight > 0.0f) {
        contentHeight = label->_labelHeight * scale;
    }
    label->setContentSize(Size(longestLine / scale, contentHeight / scale));
    return true;
}

// Walks the placed letters up to _letterCount and builds the output word by word. A space ends a
// word and is kept. A change from CJK to non-CJK ends a word. A letter whose scaled right edge
// passes _maxLineWidth, measured from the line's start, forces a break.
bool LabelTextFormatter::multilineText(Label* label) {
    const int limit = label->_letterCount;
    const std::u16string text = label->_currentText;
    const std::vector<Label::LetterInfo>& letters = label->_letterRecords;

    std::vector<char16_t> output;
    output.reserve(static_cast<std::size_t>(limit));
    bool outputHasNonSpace = false; // kept as units are appended, so a break needs no rescan
    auto appendWord = [&](std::vector<char16_t>& word) {
        for (const char16_t unit : word) {
            output.push_back(unit);
            if (unit != u' ') {
                outputHasNonSpace = true;
            }
        }
        word.clear();
    };
    std::vector<char16_t> word;
    word.reserve(25);

    // getScaleX removes the distance-field font scale, so widths are compared at the scale the
    // caller set.
    const float scale = label->getScaleX();
    const float maxWidth = label->_maxLineWidth;
    float startOfWord = -1.0f;
    float startOfLine = -1.0f;
    bool wordStarted = false;
    bool lineStarted = false;

    int i = 0;
    while (i < limit) {
        // Units without a valid definition are skipped. A line feed among them flushes the word
        // with its trailing spaces trimmed and resets both measuring origins.
        while (i < limit && !letters[static_cast<std::size_t>(i)].definition.valid) {
            if (text[static_cast<std::size_t>(i)] == u'\n') {
                StringUtils::trimUTF16Vector(word);
                word.push_back(u'\n');
                appendWord(word);
                wordStarted = lineStarted = false;
                startOfWord = startOfLine = -1.0f;
            }
            ++i; // any other invalid unit is a letter the font lacks: it is dropped
        }
        if (i >= limit) {
            break;
        }
        const char16_t c = text[static_cast<std::size_t>(i)];
        const Label::LetterInfo& info = letters[static_cast<std::size_t>(i)];
        // The first letter of a word or line fixes its left edge, in scaled points; widths are
        // measured from there.
        if (!wordStarted) {
            startOfWord = scale * info.position.x;
        }
        if (!lineStarted) {
            startOfLine = startOfWord;
        }

        if (StringUtils::isUnicodeSpace(c)) {
            word.push_back(c);
            appendWord(word);
            wordStarted = false;
            startOfWord = -1.0f;
            lineStarted = true;
            ++i;
            continue;
        }
        const bool cjk = StringUtils::isCJKUnicode(c);
        // A non-CJK letter after CJK letters flushes those letters as a finished word and starts a
        // new word with itself, without a width check.
        if (!cjk && !word.empty() && StringUtils::isCJKUnicode(word.back())) {
            appendWord(word);
            word.push_back(c);
            wordStarted = false;
            startOfWord = -1.0f;
            lineStarted = true;
            ++i;
            continue;
        }
        // Fits when the right edge minus the line start is within the limit: a line starting at
        // 10, a letter at x 90 of width 15 at scale 1 reaches 95, which fits 100.
        if (scale * (info.position.x + info.contentSize.width) - startOfLine <= maxWidth) {
            word.push_back(c);
            wordStarted = lineStarted = true;
            ++i;
            continue;
        }
        if (!cjk) {
            // The word moves to the next line whole.
            word.push_back(c);
            // Trailing spaces are trimmed, or the output is emptied if it holds only spaces. No
            // line feed goes into an empty output, so the text never starts with one. Clearing
            // only startOfLine keeps startOfWord, so the next check measures from the word's
            // start.
            if (outputHasNonSpace) {
                StringUtils::trimUTF16Vector(output);
            } else {
                output.clear();
            }
            if (!output.empty()) {
                output.push_back(u'\n');
            }
            wordStarted = true;
            lineStarted = false;
            startOfLine = -1.0f;
            ++i;
            continue;
        }
        // A CJK letter that overflows ends the line; it starts the next one unless it is alone, in
        // which case it keeps its own line (however wide) so the walk always moves on.
        StringUtils::trimUTF16Vector(word);
        if (word.empty()) {
            word.push_back(c);
            ++i;
        }
        word.push_back(u'\n');
        appendWord(word);
        wordStarted = lineStarted = false;
        startOfWord = startOfLine = -1.0f;
    }
    // The last word is flushed after the walk; units at or past _letterCount are never copied into
    // the output.
    appendWord(word);

    // The letter records still describe the old text; the line count and kernings are recomputed
    // from the new one.
    label->_currentText.assign(output.begin(), output.end());
    label->computeStringNumLines();
    label->computeHorizontalKernings();
    return true;
}

bool LabelTextFormatter::alignText(Label* label) {
    const Size contentSize = label->_contentSize;
    // Widens the content to _labelWidth when it is narrower, so lines align within the label's
    // width.
    if (contentSize.width < label->_labelWidth) {
        label->setContentSize(Size(label->_labelWidth, contentSize.height));
    }
    const float contentWidth = label->_contentSize.width;
    const std::u16string& text = label->_currentText;
    std::vector<Label::LetterInfo>& letters = label->_letterRecords;
    const int limit = label->_letterCount;
    const TextHAlignment alignment = label->_horizontalAlignment;

    int lineStart = 0; // code units in finished lines, line feeds not counted
    int lineNumber = 0;
    int lineLength = 0;
    for (int ctr = 0; ctr <= limit; ++ctr) {
        const char16_t c = static_cast<std::size_t>(ctr) < text.size() ? text[static_cast<std::size_t>(ctr)] : u'\0';
        if (c != u'\0' && c != u'\n') {
            ++lineLength;
            continue;
        }
        if (lineLength == 0) {
            ++lineNumber;
            continue;
        }
        // The letter index is units in earlier lines, plus line feeds so far, plus the offset in
        // the line. For "ab\ncd", the second line gives 2 + 2 + 1 - 1 = 4, the 'd'.
        const int lastIndex = lineStart + lineLength + lineNumber - 1;
        if (lastIndex >= 0 && lastIndex < limit) {
            const Label::LetterInfo& last = letters[static_cast<std::size_t>(lastIndex)];
            // A line whose last letter has no valid definition is left unshifted.
            if (last.definition.valid) {
                const float lineEnd = last.position.x + last.contentSize.width;
                float shift = 0.0f;
                // RIGHT moves the line's end to the content width; CENTER moves its midpoint to
                // the content's midpoint. Any other alignment gives no shift.
                if (alignment == TextHAlignment::RIGHT) {
                    shift = contentWidth - lineEnd;
                } else if (alignment == TextHAlignment::CENTER) {
                    shift = contentWidth / 2.0f - lineEnd / 2.0f;
                }
                if (shift != 0.0f) {
                    for (int j = 0; j < lineLength; ++j) {
                        const int index = lineStart + lineNumber + j;
                        if (index < limit) {
                            letters[static_cast<std::size_t>(index)].position.x += shift;
                        }
                    }
                }
            }
        }
        ++lineNumber;
        lineStart += lineLength;
        lineLength = 0;
    }
    return true;
}

} // namespace gale

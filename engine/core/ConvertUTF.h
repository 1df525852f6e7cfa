// ConvertUTF - strict conversion between UTF-8, UTF-16 and UTF-32 following the Unicode Standard's
// definition of well-formed sequences: UTF-8 of one to four bytes with lead bytes 0xC2-0xF4, no
// overlong forms, no encoded surrogates, nothing above U+10FFFF; UTF-16 with paired surrogates. Also
// the one-sequence decoder and the class of characters that break a line, for text shown on one line.
// Stateless; depends on nothing but the C++ library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gale {

enum class ConversionResult {
    ok = 0,              // the whole source was converted
    sourceExhausted = 1, // the source ends inside a sequence
    targetExhausted = 2, // the target has no room for the next code point
    sourceIllegal = 3,   // an ill-formed sequence (or unpaired surrogate) in the source
};

enum class ConversionFlags {
    strict = 0,  // an ill-formed sequence stops the conversion with sourceIllegal
    lenient = 1, // an ill-formed sequence becomes U+FFFD and the conversion goes on
};

/// The converters below read [*sourceStart, sourceEnd) and write from *targetStart, never past
/// targetEnd. On return both pointers stand where conversion stopped: past the converted text, or at
/// the start of the sequence that could not be converted. A truncated final sequence always gives
/// sourceExhausted, in either mode.
ConversionResult ConvertUTF8toUTF16(const std::uint8_t** sourceStart, const std::uint8_t* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const char16_t** sourceStart, const char16_t* sourceEnd, std::uint8_t** targetStart,
                                    std::uint8_t* targetEnd, ConversionFlags flags);
ConversionResult ConvertUTF8toUTF32(const std::uint8_t** sourceStart, const std::uint8_t* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, ConversionFlags flags);

/// Decodes the one UTF-8 sequence that starts at `source` (before `sourceEnd`): its length in bytes
/// (1 to 4) with its code point in `codePoint`, or 0 when it is ill-formed or cut short by `sourceEnd`.
int decodeUTF8Sequence(const std::uint8_t* source, const std::uint8_t* sourceEnd, char32_t& codePoint);

/// True for a character that ends a line or steers a terminal rather than shows: the C0 controls, DEL,
/// the C1 controls (U+0085 is a line break to some readers) and the line and paragraph separators
/// U+2028 and U+2029.
constexpr bool isControlOrLineSeparator(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

/// True when the `length` bytes at `source` are exactly one well-formed UTF-8 sequence.
bool isLegalUTF8(const std::uint8_t* source, int length);

/// True when [*source, sourceEnd) is well-formed UTF-8. On false, *source stands at the first
/// ill-formed or truncated sequence; on true, at sourceEnd.
bool isLegalUTF8String(const std::uint8_t** source, const std::uint8_t* sourceEnd);

/// True when the text is well-formed UTF-8.
bool isUTF8(std::string_view text);
/// The text made well-formed UTF-8 a byte at a time: each byte that starts no well-formed sequence (a
/// stray continuation byte; the lead byte of a cut, overlong or surrogate sequence; 0xC0, 0xC1, 0xF5 to
/// 0xFF) becomes one U+FFFD, and the bytes after it are read afresh. Well-formed text comes back as it
/// is. The one policy for text that must be stored or shown as UTF-8.
std::string mendedUTF8(std::string_view text);

/// Converts UTF-8 into code units of `wideCharWidth` bytes: 1 validates and copies, 2 gives UTF-16,
/// 4 gives UTF-32; any other width does nothing and returns true. `resultPtr` must point to room for
/// source.size() units of that width, aligned for them (a unit per byte always suffices). On success
/// resultPtr is advanced past the written units; on failure it is unchanged and errorPtr receives the
/// position in `source` where conversion stopped.
bool ConvertUTF8toWide(unsigned wideCharWidth, const std::string& source, char*& resultPtr,
                       const std::uint8_t*& errorPtr);

/// Converts UTF-16 to UTF-8. A leading 0xFFFE marks byte-swapped text, which is swapped back; a
/// leading 0xFEFF is dropped. An empty source returns true and leaves `utf8` alone; on failure `utf8`
/// is emptied.
bool convertUTF16ToUTF8String(const std::u16string& utf16, std::string& utf8);

} // namespace gale

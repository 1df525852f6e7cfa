// StringUtils - small text helpers shared across the engine: number parsing, formatting and the
// UTF-8/UTF-16 conversions and character classes that labels need. Stateless; depends on nothing but
// the C++ library (the converters live in core/ConvertUTF.h).
#pragma once

#include <string>
#include <vector>

namespace gale {

/// Longest text formatString returns; longer output is cut to this many bytes.
constexpr int kMaxFormattedLength = 100 * 1024 - 1;

/// printf-style formatting into a string, cut to kMaxFormattedLength bytes. A null format, a format
/// error or a failed allocation gives the empty string.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace StringUtils {

/// Strict UTF-8 to UTF-16. Empty input gives empty output and true. Ill-formed or truncated input
/// returns false and leaves `outUtf16` unchanged. An embedded zero byte ends the result.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);

/// Strict UTF-16 to UTF-8 (see convertUTF16ToUTF8String for the byte-order mark). Empty input gives
/// empty output and true; an unpaired surrogate returns false with `outUtf8` emptied.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);

/// True for the Unicode white-space characters of the Basic Multilingual Plane.
bool isUnicodeSpace(char16_t ch);

/// True inside the CJK ideograph, kana, bopomofo, Hangul and compatibility blocks that break lines
/// between any two characters.
bool isCJKUnicode(char16_t ch);

/// Erases the trailing run of white space (isUnicodeSpace); leading white space stays.
void trimUTF16Vector(std::vector<char16_t>& units);

/// Index of the last unit that differs from `c`; -1 when there is none.
int getIndexOfLastNotChar16(const std::vector<char16_t>& units, char16_t c);

} // namespace StringUtils

namespace utils {

/// Converts text to a double keeping at most 7 digits after the decimal point; only the first 256
/// characters count. A null pointer gives 0.0; text without a leading number gives what `atof` gives.
double atof(const char* text);

} // namespace utils
} // namespace gale

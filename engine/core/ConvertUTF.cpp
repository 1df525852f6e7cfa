/*
 * Converts between UTF-8, UTF-16 and UTF-32 around one UTF-8 decoder, decodeUTF8, which checks a
 * sequence against the well-formed byte ranges and reports its code point, its result and how many
 * bytes to step over. The UTF-8 readers share convertFromUTF8, which pairs that decoder with a
 * per-format sink lambda; the UTF-16 reader checks surrogate pairs itself and writes through
 * encodeUTF8. The validation helpers and mendedUTF8 reuse the same decoder. Each converter
 * advances the caller's source and target pointers only past what it fully wrote.
 */
#include "core/ConvertUTF.h"

#include <cstring>

namespace gale {

namespace {

// Written in place of an ill-formed sequence or unpaired surrogate in lenient mode.
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kHighSurrogateLast = 0xDBFF;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kLowSurrogateLast = 0xDFFF;

// One decoding step; codePoint is meaningful only when result is ok.
struct Decoded {
    ConversionResult result;
    char32_t codePoint;
    int length; // bytes of the sequence; for a bad one, its longest well-formed prefix (at least 1)
};

// Decodes one sequence at s (s < end) by the table of well-formed byte sequences: the lead byte
// fixes the length and the allowed range of the second byte; later bytes are 0x80-0xBF.
Decoded decodeUTF8(const std::uint8_t* s, const std::uint8_t* end) {
    const std::uint8_t lead = s[0];
    if (lead < 0x80) {
        return {ConversionResult::ok, lead, 1};
    }
    int trailing = 0;
    char32_t codePoint = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // 0xC0 and 0xC1 fall to the illegal branch: any two-byte form they start would encode a value
    // below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0; // shorter forms are overlong
        } else if (lead == 0xED) {
            high = 0x9F; // 0xA0 and up would encode a surrogate
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        codePoint = lead & 0x07;
        // After 0xF0 the second byte must be at least 0x90, since lower values would give a code
        // point below U+10000, an overlong form.
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F; // above U+10FFFF otherwise
        }
    } else {
        // Continuation bytes 0x80 to 0xBF and 0xF5 to 0xFF start no sequence; length 1 lets
        // callers step one byte.
        return {ConversionResult::sourceIllegal, 0, 1};
    }
    for (int i = 1; i <= trailing; ++i) {
        // Byte i lies past end: the input stops mid-sequence, and length i counts the bytes
        // checked so far.
        if (end - s <= i) {
            return {ConversionResult::sourceExhausted, 0, i};
        }
        const std::uint8_t byte = s[i];
        if (byte < low || byte > high) {
            return {ConversionResult::sourceIllegal, 0, i};
        }
        codePoint = (codePoint << 6) | (byte & 0x3F);
        // The narrowed range applies to the second byte only; third and fourth bytes use the plain
        // continuation range.
        low = 0x80;
        high = 0xBF;
    }
    // For E2 82 AC: the lead gives 0x2, then (0x2 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C =
    // 0x20AC, length 3.
    return {ConversionResult::ok, codePoint, trailing + 1};
}

// Writes one to four bytes by the code point's range and returns the count; out needs four bytes
// of room, and c must be at most U+10FFFF, as the UTF-16 reader's values are.
int encodeUTF8(char32_t c, std::uint8_t* out) {
    if (c < 0x80) {
        out[0] = static_cast<std::uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
        out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
    out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

// Shared loop of the UTF-8 readers; `Sink` writes one code point and reports whether it had room.
template <typename Unit, typename Sink>
ConversionResult convertFromUTF8(const std::uint8_t** sourceStart, const std::uint8_t* sourceEnd, Unit** targetStart,
                                 Unit* targetEnd, ConversionFlags flags, Sink sink) {
    const std::uint8_t* source = *sourceStart;
    Unit* target = *targetStart;
    ConversionResult result = ConversionResult::ok;
    while (source < sourceEnd) {
        Decoded d = decodeUTF8(source, sourceEnd);
        // A cut final sequence ends the loop in either mode, leaving source at its lead byte.
        if (d.result == ConversionResult::sourceExhausted) {
            result = d.result;
            break;
        }
        if (d.result == ConversionResult::sourceIllegal) {
            if (flags == ConversionFlags::strict) {
                result = d.result;
                break;
            }
            // In lenient mode the bad prefix of d.length bytes becomes one U+FFFD; for E0 80 that
            // is two replacements, since E0 is rejected with length 1 and 0x80 then fails on its
            // own.
            d.codePoint = kReplacement;
        }
        if (!sink(d.codePoint, target, targetEnd)) {
            result = ConversionResult::targetExhausted;
            break;
        }
        // Source advances only after the sink wrote, so on targetExhausted it still points at the
        // unconverted sequence.
        source += d.length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // namespace

ConversionResult ConvertUTF8toUTF16(const std::uint8_t** sourceStart, const std::uint8_t* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd, ConversionFlags flags) {
    return convertFromUTF8(sourceStart, sourceEnd, targetStart, targetEnd, flags,
                           [](char32_t c, char16_t*& target, char16_t* end) {
                               if (c < 0x10000) {
                                   if (end - target < 1) {
                                       return false;
                                   }
                                   *target++ = static_cast<char16_t>(c);
                                   return true;
                               }
                               // Both units must fit before either is written, so no half pair is
                               // left in the target.
                               if (end - target < 2) {
                                   return false;
                               }
                               // Splits a supplementary code point: for U+1F600, c becomes 0xF600,
                               // giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
                               c -= 0x10000;
                               *target++ = static_cast<char16_t>(kHighSurrogateFirst + (c >> 10));
                               *target++ = static_cast<char16_t>(kLowSurrogateFirst + (c & 0x3FF));
                               return true;
                           });
}

ConversionResult ConvertUTF8toUTF32(const std::uint8_t** sourceStart, const std::uint8_t* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, ConversionFlags flags) {
    return convertFromUTF8(sourceStart, sourceEnd, targetStart, targetEnd, flags,
                           [](char32_t c, char32_t*& target, char32_t* end) {
                               if (end - target < 1) {
                                   return false;
                               }
                               *target++ = c;
                               return true;
                           });
}

ConversionResult ConvertUTF16toUTF8(const char16_t** sourceStart, const char16_t* sourceEnd, std::uint8_t** targetStart,
                                    std::uint8_t* targetEnd, ConversionFlags flags) {
    const char16_t* source = *sourceStart;
    std::uint8_t* target = *targetStart;
    ConversionResult result = ConversionResult::ok;
    while (source < sourceEnd) {
        char32_t c = source[0];
        int consumed = 1;
        if (c >= kHighSurrogateFirst && c <= kHighSurrogateLast) {
            // A high surrogate as the last unit gives sourceExhausted even in lenient mode, as a
            // cut UTF-8 sequence does.
            if (sourceEnd - source < 2) {
                result = ConversionResult::sourceExhausted;
                break;
            }
            const char32_t next = source[1];
            if (next >= kLowSurrogateFirst && next <= kLowSurrogateLast) {
                // Reverses the split: 0xD83D, 0xDE00 give (0x3D << 10) + 0x200 + 0x10000 =
                // 0x1F600.
                c = ((c - kHighSurrogateFirst) << 10) + (next - kLowSurrogateFirst) + 0x10000;
                consumed = 2;
            } else if (flags == ConversionFlags::strict) {
                result = ConversionResult::sourceIllegal;
                break;
            } else {
                c = kReplacement;
            }
        } else if (c >= kLowSurrogateFirst && c <= kLowSurrogateLast) {
            if (flags == ConversionFlags::strict) {
                result = ConversionResult::sourceIllegal;
                break;
            }
            c = kReplacement;
        }
        // Encoding first lets the room check use the exact byte count before anything is copied.
        std::uint8_t bytes[4];
        const int length = encodeUTF8(c, bytes);
        if (targetEnd - target < length) {
            result = ConversionResult::targetExhausted;
            break;
        }
        std::memcpy(target, bytes, static_cast<size_t>(length));
        target += length;
        source += consumed;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// Unlike the converters, this accepts a null source and reports every failure, cut or ill-formed,
// as 0.
int decodeUTF8Sequence(const std::uint8_t* source, const std::uint8_t* sourceEnd, char32_t& codePoint) {
    if (source == nullptr || source >= sourceEnd) {
        return 0;
    }
    const Decoded d = decodeUTF8(source, sourceEnd);
    if (d.result != ConversionResult::ok) {
        return 0;
    }
    codePoint = d.codePoint;
    return d.length;
}

// Length is capped at 4 before decoding; d.length == length also rejects a well-formed sequence
// followed by more bytes, such as 41 42 with length 2.
bool isLegalUTF8(const std::uint8_t* source, int length) {
    if (!source || length < 1 || length > 4) {
        return false;
    }
    const Decoded d = decodeUTF8(source, source + length);
    return d.result == ConversionResult::ok && d.length == length;
}

bool isLegalUTF8String(const std::uint8_t** source, const std::uint8_t* sourceEnd) {
    const std::uint8_t* s = *source;
    while (s < sourceEnd) {
        const Decoded d = decodeUTF8(s, sourceEnd);
        if (d.result != ConversionResult::ok) {
            *source = s;
            return false;
        }
        s += d.length;
    }
    *source = s;
    return true;
}

bool isUTF8(std::string_view text) {
    const auto* start = reinterpret_cast<const std::uint8_t*>(text.data());
    return isLegalUTF8String(&start, start + text.size());
}

// Example: E0 80 41 becomes EF BF BD, EF BF BD, 41, as each failing byte is replaced on its own
// and the next byte is decoded afresh.
std::string mendedUTF8(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* end = p + text.size();
    std::string out;
    // Reserving the input size covers well-formed text; each replaced byte adds two bytes beyond
    // it.
    out.reserve(text.size());
    while (p < end) {
        char32_t codePoint = 0;
        const int length = decodeUTF8Sequence(p, end, codePoint);
        if (length > 0) {
            out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
            p += length;
        } else {
            out += "\xEF\xBF\xBD"; // U+FFFD
            ++p;
        }
    }
    return out;
}

bool ConvertUTF8toWide(unsigned wideCharWidth, const std::string& source, char*& resultPtr,
                       const std::uint8_t*& errorPtr) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(source.data());
    const std::uint8_t* end = begin + source.size();
    const std::uint8_t* position = begin;
    switch (wideCharWidth) {
    case 1:
        if (!isLegalUTF8String(&position, end)) {
            errorPtr = position;
            return false;
        }
        // Validated UTF-8 is its own one-byte form, so the bytes are copied unchanged.
        std::memcpy(resultPtr, source.data(), source.size());
        resultPtr += source.size();
        return true;
    case 2: {
        // UTF-8 never needs more UTF-16 units than it has bytes, so source.size() units are room enough.
        auto* target = reinterpret_cast<char16_t*>(resultPtr);
        if (ConvertUTF8toUTF16(&position, end, &target, target + source.size(), ConversionFlags::strict) !=
            ConversionResult::ok) {
            errorPtr = position;
            return false;
        }
        resultPtr = reinterpret_cast<char*>(target);
        return true;
    }
    case 4: {
        auto* target = reinterpret_cast<char32_t*>(resultPtr);
        // source.size() units suffice here too, since every code point takes at least one byte.
        if (ConvertUTF8toUTF32(&position, end, &target, target + source.size(), ConversionFlags::strict) !=
            ConversionResult::ok) {
            errorPtr = position;
            return false;
        }
        resultPtr = reinterpret_cast<char*>(target);
        return true;
    }
    // Any other width converts nothing, writes nothing and leaves errorPtr untouched.
    default:
        return true;
    }
}

bool convertUTF16ToUTF8String(const std::u16string& utf16, std::string& utf8) {
    if (utf16.empty()) {
        return true;
    }
    std::u16string swapped;
    const std::u16string* text = &utf16;
    // A first unit of 0xFFFE means the bytes of each unit are reversed; after swapping every unit,
    // that first unit reads 0xFEFF and is then skipped.
    if (utf16[0] == 0xFFFE) {
        swapped = utf16;
        for (char16_t& unit : swapped) {
            unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
        }
        text = &swapped;
    }
    const char16_t* source = text->data();
    const char16_t* sourceEnd = source + text->size();
    if (*source == 0xFEFF) {
        ++source;
    }
    // Three bytes per unit at most (a pair gives four bytes for two units).
    utf8.resize(text->size() * 4 + 1);
    auto* targetBegin = reinterpret_cast<std::uint8_t*>(utf8.data());
    std::uint8_t* target = targetBegin;
    // Strict mode: an unpaired surrogate or a trailing high surrogate fails the whole conversion.
    if (ConvertUTF16toUTF8(&source, sourceEnd, &target, targetBegin + utf8.size(), ConversionFlags::strict) !=
        ConversionResult::ok) {
        utf8.clear();
        return false;
    }
    // Trims the spare room to the bytes actually written.
    utf8.resize(static_cast<size_t>(target - targetBegin));
    return true;
}

} // namespace gale

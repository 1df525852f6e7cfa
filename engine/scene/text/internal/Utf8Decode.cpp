/*
 * Decodes UTF-8 into UTF-16 and splits code points above U+FFFF into surrogate pairs. Any
 * malformed sequence returns false, leaving out holding what was decoded up to that point. Bytes
 * after an embedded zero are still validated but not kept.
 */
#include "scene/text/internal/Utf8Decode.h"

#include <cstdint>

namespace gale::detail {

bool decodeUTF8(const std::string& utf8, std::u16string& out) {
    out.clear();
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const std::uint8_t* const end = p + utf8.size();
    bool ended = false; // past an embedded zero: the rest is still checked but not kept
    while (p < end) {
        const std::uint8_t lead = *p;
        if (lead == 0) {
            ended = true;
            ++p;
            continue;
        }
        int extra = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            if (!ended) {
                out.push_back(static_cast<char16_t>(lead));
            }
            ++p;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        // Fails unless the lead byte has all its continuation bytes after it: a three-byte lead
        // with only one byte after it leaves end - p at 2, which is not above extra.
        if (end - p <= extra) {
            return false;
        }
        for (int i = 1; i <= extra; ++i) {
            const std::uint8_t next = p[i];
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds its low 6 bits below those gathered so far.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are ill-formed.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        if (ended) {
            // nothing kept after the zero
        } else if (code >= 0x10000) {
            // U+1F600 becomes 0xF600, giving a high unit of 0xD800 + 0x3D = 0xD83D and a low unit
            // of 0xDC00 + 0x200 = 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        p += extra + 1;
    }
    return true;
}

} // namespace gale::detail

/*
 * Implements the shared text helpers: printf-style formatting into a bounded heap buffer, UTF-8
 * and UTF-16 conversion through the ConvertUTF routines, character-class tests on single UTF-16
 * units, trimming and scanning of UTF-16 unit vectors, and a digit-limiting wrapper around atof.
 * No function keeps state, so they can be called in any order.
 */
#include "core/StringUtils.h"

#include "core/ConvertUTF.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace gale {

std::string formatString(const char* format, ...) {
    if (!format) {
        return {};
    }
    // One byte beyond kMaxFormattedLength leaves room for vsnprintf's terminating zero, so at most
    // kMaxFormattedLength characters survive.
    constexpr size_t kBufferSize = kMaxFormattedLength + 1;
    // The buffer is about 100 KiB, so it goes on the heap rather than the stack; nothrow turns an
    // allocation failure into the empty result below.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBufferSize]);
    if (!buffer) {
        return {};
    }
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full output would have had, so a value above
    // kMaxFormattedLength only signals truncation; the result is built from the zero-terminated
    // buffer, never from length.
    const int length = std::vsnprintf(buffer.get(), kBufferSize, format, args);
    va_end(args);
    // A negative return is a formatting or encoding error; anything already written to the buffer
    // is discarded.
    if (length < 0) {
        return {};
    }
    return std::string(buffer.get());
}

namespace StringUtils {

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    // One unit per byte is always enough; the extra zero unit ends the text.
    std::u16string buffer(utf8.size() + 1, u'\0');
    char* result = reinterpret_cast<char*>(buffer.data());
    const std::uint8_t* error = nullptr;
    if (!ConvertUTF8toWide(2, utf8, result, error)) {
        return false;
    }
    // Assigning from c_str copies only up to the first zero unit, which drops the unused tail of
    // the oversized buffer and also ends the result at an embedded zero byte.
    outUtf16 = buffer.c_str();
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8) {
    if (utf16.empty()) {
        outUtf8.clear();
        return true;
    }
    return convertUTF16ToUTF8String(utf16, outUtf8);
}

bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x4E00 && ch <= 0x9FBF) || (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x30FF) ||
           (ch >= 0x3100 && ch <= 0x31BF) || (ch >= 0x31C0 && ch <= 0x4DFF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F);
}

void trimUTF16Vector(std::vector<char16_t>& units) {
    size_t keep = units.size();
    // The scan runs from the end, so an all-space vector shrinks to empty and leading spaces are
    // never examined.
    while (keep > 0 && isUnicodeSpace(units[keep - 1])) {
        --keep;
    }
    units.resize(keep);
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& units, char16_t c) {
    // i counts down from size to 1 and indexes i - 1, so the unsigned index never wraps; an empty
    // vector skips the loop and gives -1, and {'a','b',' ',' '} with c = ' ' gives 1.
    for (size_t i = units.size(); i > 0; --i) {
        if (units[i - 1] != c) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

} // namespace StringUtils

namespace utils {

double atof(const char* text) {
    if (!text) {
        return 0.0;
    }
    constexpr size_t kBufferSize = 256;
    char buffer[kBufferSize + 1];
    std::strncpy(buffer, text, kBufferSize);
    // strncpy leaves no terminator when text has 256 or more characters, hence the explicit one;
    // it also zero-pads shorter text, so the truncation below writes only into zeroed or copied
    // bytes.
    buffer[kBufferSize] = '\0';
    // Keep at most seven digits after the point, so the parse is stable across platforms.
    if (char* dot = std::strchr(buffer, '.'); dot && dot - buffer < static_cast<std::ptrdiff_t>(kBufferSize - 8)) {
        dot[8] = '\0';
    }
    return std::atof(buffer);
}

} // namespace utils
} // namespace gale

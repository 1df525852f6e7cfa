// UTF-8 and UTF-16 text from files and the keyboard (ConvertUTF, StringUtils). Well-formed UTF-8
// must survive UTF-8 -> UTF-16 -> UTF-8 unchanged, and the validators must agree with the converters.
#include "core/ConvertUTF.h"
#include "core/StringUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string utf8(reinterpret_cast<const char*>(data), size);
    const std::uint8_t* cursor = data;
    const bool legal = gale::isLegalUTF8String(&cursor, data + size);
    if (cursor < data || cursor > data + size || (legal && cursor != data + size)) {
        std::abort();
    }

    std::u16string utf16;
    const bool converted = gale::StringUtils::UTF8ToUTF16(utf8, utf16);
    if (converted != legal) {
        std::abort();
    }
    if (converted) {
        // An embedded zero ends the result, so compare with the text up to it.
        std::string back;
        if (!gale::StringUtils::UTF16ToUTF8(utf16, back) || back != utf8.substr(0, std::strlen(utf8.c_str()))) {
            std::abort();
        }
    }

    // Every width of ConvertUTF8toWide into room for one unit per byte.
    for (const unsigned width : {1u, 2u, 4u}) {
        std::vector<char32_t> room(size + 1);
        char* result = reinterpret_cast<char*>(room.data());
        const std::uint8_t* error = nullptr;
        const bool ok = gale::ConvertUTF8toWide(width, utf8, result, error);
        if (ok != legal || (ok && result > reinterpret_cast<char*>(room.data()) + size * width)) {
            std::abort();
        }
    }

    // The same bytes as UTF-16 units, strict and lenient.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    std::string fromUnits;
    gale::StringUtils::UTF16ToUTF8(units, fromUnits);
    std::vector<std::uint8_t> out(units.size() * 3 + 1);
    const char16_t* source = units.data();
    std::uint8_t* target = out.data();
    gale::ConvertUTF16toUTF8(&source, units.data() + units.size(), &target, out.data() + out.size(),
                             gale::ConversionFlags::lenient);
    if (target > out.data() + out.size()) {
        std::abort();
    }

    std::vector<char16_t> vector(units.begin(), units.end());
    gale::StringUtils::trimUTF16Vector(vector);
    gale::StringUtils::getIndexOfLastNotChar16(vector, u' ');
    return 0;
}

// Label text: the decoding labels run on every text they are given must accept exactly what
// StringUtils::UTF8ToUTF16 accepts and produce the same units, into a reused string.
#include "core/StringUtils.h"
#include "scene/text/internal/Utf8Decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string utf8(reinterpret_cast<const char*>(data), size);
    std::u16string expected;
    const bool converted = gale::StringUtils::UTF8ToUTF16(utf8, expected);

    static std::u16string reused = u"left over from an earlier text";
    const bool decoded = gale::detail::decodeUTF8(utf8, reused);
    if (decoded != converted || (decoded && reused != expected)) {
        std::abort();
    }
    return 0;
}

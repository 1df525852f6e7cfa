// Base64 text (texture data embedded in property lists): the allocating decoder and the one that
// writes into a caller's buffer must agree, and the latter must keep within its capacity.
#include "core/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    const auto length = static_cast<unsigned int>(size);
    unsigned char* decoded = nullptr;
    const int decodedLength = gale::base64Decode(data, length, &decoded);
    if ((decoded == nullptr) != (decodedLength <= 0)) {
        std::abort();
    }

    const unsigned int capacity = (length / 4) * 3 + 3;
    std::vector<unsigned char> buffer(capacity);
    unsigned int written = 0;
    const int failed = gale::_base64Decode(data, length, buffer.data(), capacity, &written);
    if (written > capacity) {
        std::abort();
    }
    if (decoded && (failed || written != static_cast<unsigned int>(decodedLength) ||
                    std::memcmp(buffer.data(), decoded, written) != 0)) {
        std::abort();
    }
    std::free(decoded);

    // A buffer a byte short of what the text needs must be refused, not overrun.
    if (!failed && written > 0) {
        std::vector<unsigned char> small(written - 1);
        unsigned int smallWritten = 0;
        if (gale::_base64Decode(data, length, small.data(), written - 1, &smallWritten) == 0 ||
            smallWritten > written - 1) {
            std::abort();
        }
    }
    return 0;
}

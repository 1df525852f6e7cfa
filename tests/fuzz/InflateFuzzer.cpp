// zlib and gzip streams (ZipUtils::inflateMemory, also from a tiny starting buffer so it must grow)
// and CCZ containers (ZipUtils::inflateCCZBuffer). Each answer must match what it handed back.
#include "core/ZipUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void checkInflated(ssize_t length, unsigned char* out) {
    if ((out == nullptr) != (length <= 0) || length > gale::ZipUtils::kMaxInflatedSize) {
        std::abort();
    }
    if (out) {
        volatile unsigned char last = out[length - 1];
        (void)last;
    }
    std::free(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<ssize_t>(size);
    unsigned char* out = nullptr;
    checkInflated(gale::ZipUtils::inflateMemory(data, length, &out), out);
    out = nullptr;
    checkInflated(gale::ZipUtils::inflateMemoryWithHint(data, length, &out, 1), out);

    // The CCZ reader may decipher in place, so it gets its own copy.
    std::vector<unsigned char> copy(data, data + size);
    out = nullptr;
    const int cczLength = gale::ZipUtils::inflateCCZBuffer(copy.data(), length, &out);
    if (cczLength < 0) {
        if (out) {
            std::abort();
        }
    } else {
        checkInflated(cczLength, out);
    }
    return 0;
}

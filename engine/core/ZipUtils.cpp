#include "core/ZipUtils.h"

#include "core/Log.h"
#include "core/internal/CCZpKeystream.h"

#define ZLIB_CONST
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace gale {

namespace {

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using MallocBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

// Owns an inflate stream from a successful inflateInit2 until inflateEnd.
class InflateStream {
public:
    InflateStream() = default;
    ~InflateStream() {
        if (_open) {
            inflateEnd(&_stream);
        }
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    int open(int windowBits) {
        const int status = inflateInit2(&_stream, windowBits);
        _open = status == Z_OK;
        return status;
    }
    int close() {
        _open = false;
        return inflateEnd(&_stream);
    }
    z_stream& get() { return _stream; }

private:
    z_stream _stream{};
    bool _open = false;
};

std::uint32_t readBigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint16_t readBigEndian16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

constexpr ssize_t kCCZHeaderSize = 16;

} // namespace

int ZipUtils::inflateStream(const unsigned char* in, ssize_t inLength, unsigned char** out, ssize_t* outLength,
                            ssize_t bufferSize) {
    *out = nullptr;
    *outLength = 0;
    if (!in || inLength < 0 || static_cast<unsigned long long>(inLength) > UINT_MAX || bufferSize <= 0) {
        return Z_STREAM_ERROR;
    }
    // Room for one byte past the cap tells an output of exactly the cap from a larger one.
    constexpr ssize_t kLargestBuffer = kMaxInflatedSize + 1;
    if (bufferSize > kLargestBuffer) {
        bufferSize = kLargestBuffer;
    }
    MallocBuffer buffer(static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bufferSize))));
    if (!buffer) {
        return Z_MEM_ERROR;
    }
    InflateStream stream;
    z_stream& z = stream.get();
    z.next_in = in;
    z.avail_in = static_cast<uInt>(inLength);
    z.next_out = buffer.get();
    z.avail_out = static_cast<uInt>(bufferSize);
    // 15 + 32: a 32 KiB window, and a zlib or gzip header is recognised automatically.
    if (const int status = stream.open(15 + 32); status != Z_OK) {
        return status;
    }
    for (;;) {
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            break;
        }
        if (status == Z_NEED_DICT) {
            return Z_DATA_ERROR;
        }
        // Z_BUF_ERROR (no progress possible: the input ended early) and every other error end the
        // call; growing the buffer cannot help them.
        if (status != Z_OK) {
            return status;
        }
        if (z.avail_out > 0) {
            if (z.avail_in == 0) {
                return Z_BUF_ERROR; // all input used, output room left, and no end: truncated
            }
            continue;
        }
        if (bufferSize >= kLargestBuffer) {
            log("ZipUtils: inflated data exceeds %zd bytes, refused", static_cast<ssize_t>(kMaxInflatedSize));
            return Z_MEM_ERROR;
        }
        const ssize_t grown = bufferSize * 2 < kLargestBuffer ? bufferSize * 2 : kLargestBuffer;
        auto* bigger = static_cast<unsigned char*>(std::realloc(buffer.get(), static_cast<size_t>(grown)));
        if (!bigger) {
            return Z_MEM_ERROR;
        }
        (void)buffer.release();
        buffer.reset(bigger);
        z.next_out = bigger + bufferSize;
        z.avail_out = static_cast<uInt>(grown - bufferSize);
        bufferSize = grown;
    }
    const ssize_t produced = bufferSize - static_cast<ssize_t>(z.avail_out);
    if (produced > kMaxInflatedSize) {
        log("ZipUtils: inflated data exceeds %zd bytes, refused", static_cast<ssize_t>(kMaxInflatedSize));
        return Z_MEM_ERROR;
    }
    if (const int status = stream.close(); status != Z_OK) {
        return status;
    }
    if (produced == 0) {
        return Z_OK; // an empty result has no buffer
    }
    *outLength = produced;
    *out = buffer.release();
    return Z_OK;
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    if (!out) {
        return 0;
    }
    ssize_t outLength = 0;
    if (inflateStream(in, inLength, out, &outLength, outLengthHint) != Z_OK || !*out || outLength == 0) {
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return outLength;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultBufferSize);
}

bool ZipUtils::isCCZBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer && length >= kCCZHeaderSize &&
           (std::memcmp(buffer, "CCZ!", 4) == 0 || std::memcmp(buffer, "CCZp", 4) == 0);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length) {
    return buffer && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

int ZipUtils::inflateCCZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out) {
    // No operation of the engine sets a CCZp key, so there is no keystream and "CCZp" is refused.
    return detail::inflateCCZBuffer(buffer, length, out, nullptr);
}

namespace detail {

int inflateCCZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out, CCZpKeystream* keystream) {
    if (!buffer || !out || length < kCCZHeaderSize || buffer[0] != 'C' || buffer[1] != 'C') {
        return -1;
    }
    const std::uint16_t compressionType = readBigEndian16(buffer + 4);
    const std::uint16_t version = readBigEndian16(buffer + 6);
    if (buffer[2] == 'Z' && buffer[3] == '!') {
        if (version > 2 || compressionType != 0) {
            return -1;
        }
    } else if (buffer[2] == 'Z' && buffer[3] == 'p') {
        if (version != 0 || compressionType != 0) {
            return -1;
        }
        if (!keystream) {
            log("ZipUtils: CCZp data needs a key and none is set");
            return -1;
        }
        // The decompressed-length field is enciphered too, so it is read after this.
        keystream->apply(buffer + 12, static_cast<size_t>(length - 12));
    } else {
        return -1;
    }
    const std::uint32_t expected = readBigEndian32(buffer + 12);
    *out = nullptr;
    if (expected > static_cast<std::uint32_t>(ZipUtils::kMaxInflatedSize)) {
        log("ZipUtils: CCZ data claims %u bytes, over the %zd byte limit", expected,
            static_cast<ssize_t>(ZipUtils::kMaxInflatedSize));
        return -1;
    }
    MallocBuffer data(static_cast<unsigned char*>(std::malloc(expected > 0 ? expected : 1)));
    if (!data) {
        return -1;
    }
    uLongf produced = expected;
    const int status =
        uncompress(data.get(), &produced, buffer + kCCZHeaderSize, static_cast<uLong>(length - kCCZHeaderSize));
    // A payload that inflates to fewer bytes than the header claims would leave an uninitialised tail.
    if (status != Z_OK || produced != expected) {
        return -1;
    }
    if (expected == 0) {
        return 0; // an empty result has no buffer
    }
    *out = data.release();
    return static_cast<int>(expected);
}

} // namespace detail
} // namespace gale

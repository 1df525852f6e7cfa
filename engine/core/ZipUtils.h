// ZipUtils - turns compressed bytes into plain bytes: zlib and gzip streams of unknown size, and CCZ
// containers (a 16-byte header with the decompressed size around a zlib stream). Stateless apart
// from the CCZp keystream; depends on zlib, which stays inside ZipUtils.cpp.
// One rule for every operation here: an empty result is a null buffer with length 0.
#pragma once

#include <sys/types.h>

namespace gale {

class ZipUtils {
public:
    /// Largest output any operation here produces (128 MiB). Compressed input can claim any size, so
    /// a stream that inflates past this, or a CCZ header that claims more, is refused rather than
    /// allowed to take all memory. It holds a 4096 x 4096 RGBA texture twice over.
    static constexpr ssize_t kMaxInflatedSize = 128 * 1024 * 1024;

    /// Starting output size of inflateMemory; the buffer doubles from there as needed.
    static constexpr ssize_t kDefaultBufferSize = 256 * 1024;

    /// Inflates a zlib or gzip stream into a new buffer, which *out receives; the caller owns it and
    /// frees it with `free`. Returns the decompressed length; on any failure (damaged, truncated or
    /// dictionary-needing stream, output over kMaxInflatedSize, no memory) *out is null and the result 0.
    /// A stream that inflates to nothing is an empty result: *out null and 0, as for a failure.
    static ssize_t inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out);

    /// inflateMemory with a chosen starting buffer size.
    static ssize_t inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);

    /// Inflates with zlib's automatic zlib/gzip header detection, growing the output by doubling from
    /// `bufferSize`. Returns Z_OK with *out (caller-owned, `free`) and *outLength set; otherwise the
    /// failing zlib status (Z_DATA_ERROR also for a stream that needs a preset dictionary, Z_BUF_ERROR
    /// for a truncated stream, Z_MEM_ERROR for no memory or output over kMaxInflatedSize), with *out
    /// null and *outLength 0. A stream that inflates to nothing gives Z_OK with *out null and 0.
    static int inflateStream(const unsigned char* in, ssize_t inLength, unsigned char** out, ssize_t* outLength,
                             ssize_t bufferSize);

    /// True for at least 16 bytes starting "CCZ!" or "CCZp".
    static bool isCCZBuffer(const unsigned char* buffer, ssize_t length);

    /// True for at least 2 bytes starting 0x1F 0x8B.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t length);

    /// Unpacks a CCZ container into a new buffer, which *out receives (caller-owned, `free`); returns
    /// its length. Returns -1 with *out untouched when the header is rejected, and -1 with *out null
    /// when the payload does not inflate to exactly the header's length; a container of length 0 gives 0
    /// with *out null. No CCZp key is set in this engine, so enciphered ("CCZp") containers are refused
    /// with -1.
    static int inflateCCZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out);
};

} // namespace gale

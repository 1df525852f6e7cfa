/*
 * Tests ZipUtils' inflate helpers against streams built here with zlib: zlib and gzip streams at
 * several buffer hints, truncated, damaged and dictionary-needing input, the output cap, empty
 * results, container recognition and the CCZ header checks. The helpers make the inputs: noise and
 * pattern give incompressible and compressible data, deflateBytes and compressZlib compress it,
 * and makeCCZ wraps a payload in a 16-byte header. Output pointers are seeded with the non-null
 * value 1 so a test can tell whether a call wrote to them. The last tests cover the CCZp
 * keystream, which changes a fixed pattern of words and is undone by a second pass with the same
 * key.
 */
#include "core/ZipUtils.h"

#include "core/internal/CCZpKeystream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace gale {
namespace {

using Bytes = std::vector<unsigned char>;

// Mostly incompressible bytes, so the compressed form is about as long as the data.
Bytes noise(size_t length, unsigned seed) {
    // The same seed gives the same bytes on every run, each byte being the low 8 bits of one draw.
    std::mt19937 engine(seed);
    Bytes data(length);
    for (auto& b : data) {
        b = static_cast<unsigned char>(engine());
    }
    return data;
}

// Compressible bytes with some structure.
Bytes pattern(size_t length) {
    Bytes data(length);
    for (size_t i = 0; i < length; ++i) {
        // For example, i = 1000 gives 7000 ^ 1 = 0x1B59, whose low byte 0x59 is kept; the i >> 9
        // term changes every 512 bytes.
        data[i] = static_cast<unsigned char>((i * 7) ^ (i >> 9));
    }
    return data;
}

// The values are deflateInit2's windowBits: 15 asks for a zlib wrapper, and adding 16 asks for a
// gzip one.
enum class Wrapper { zlib = 15, gzip = 15 + 16 };

// Compresses `length` bytes (`data`, or zeros when it is null) in one deflate stream.
Bytes deflateBytes(const unsigned char* data, size_t length, Wrapper wrapper, const Bytes* dictionary = nullptr) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, static_cast<int>(wrapper), 8, Z_DEFAULT_STRATEGY), Z_OK);
    if (dictionary) {
        EXPECT_EQ(deflateSetDictionary(&z, dictionary->data(), static_cast<uInt>(dictionary->size())), Z_OK);
    }
    // One shared 1 MiB block of zeros is fed again and again when data is null, so a stream of any
    // length needs no buffer that long; a 2.5 MiB length is fed as 1 MiB, 1 MiB and 0.5 MiB.
    static const Bytes zeros(1 << 20, 0);
    Bytes out;
    unsigned char chunk[1 << 16];
    size_t fed = 0;
    int status = Z_OK;
    do {
        // New input is supplied only after deflate has consumed the previous block, and real data
        // is also handed over in steps of at most 1 MiB.
        if (z.avail_in == 0 && fed < length) {
            const size_t n = std::min(length - fed, zeros.size());
            z.next_in = const_cast<unsigned char*>(data ? data + fed : zeros.data());
            z.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        // Z_FINISH is passed only once every byte has been handed over and consumed; until then
        // Z_NO_FLUSH lets deflate hold back output.
        status = deflate(&z, fed == length && z.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    } while (status != Z_STREAM_END && status >= 0);
    deflateEnd(&z);
    EXPECT_EQ(status, Z_STREAM_END);
    return out;
}

Bytes deflateBytes(const Bytes& data, Wrapper wrapper) {
    return deflateBytes(data.data(), data.size(), wrapper);
}

// The length inflateMemoryWithHint returns and the buffer it sets, which the caller frees with
// std::free.
struct Inflated {
    ssize_t length;
    unsigned char* data;
};

Inflated inflate(const Bytes& in, ssize_t hint = ZipUtils::kDefaultBufferSize) {
    // Seeded with the non-null address 1, so a call that leaves the pointer alone can be told from
    // one that sets it to null.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const ssize_t length = ZipUtils::inflateMemoryWithHint(in.data(), static_cast<ssize_t>(in.size()), &out, hint);
    return {length, out};
}

// A failure must return length 0 and null the output; freeing null does nothing, so the free
// matters only if the check has already failed.
void expectFailure(const Bytes& in) {
    const Inflated r = inflate(in);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(r.data, nullptr);
    std::free(r.data);
}

TEST(ZipUtilsTest, InflatesZlibAndGzipStreams) {
    // 600 KiB is 614400 bytes, the length each inflate below must report.
    const Bytes data = pattern(600 * 1024);
    for (Wrapper wrapper : {Wrapper::zlib, Wrapper::gzip}) {
        SCOPED_TRACE(wrapper == Wrapper::zlib ? "zlib" : "gzip");
        const Bytes packed = deflateBytes(data, wrapper);
        EXPECT_EQ(ZipUtils::isGZipBuffer(packed.data(), static_cast<ssize_t>(packed.size())), wrapper == Wrapper::gzip);
        // The hints of 1 and 8 MiB lie far below and far above the 614400 bytes produced.
        for (ssize_t hint : {ZipUtils::kDefaultBufferSize, ssize_t{1}, ssize_t{8 << 20}}) {
            SCOPED_TRACE(hint);
            const Inflated r = inflate(packed, hint);
            ASSERT_EQ(r.length, 614400);
            ASSERT_NE(r.data, nullptr);
            EXPECT_EQ(std::memcmp(r.data, data.data(), data.size()), 0);
            std::free(r.data);
        }
    }
}

TEST(ZipUtilsTest, TruncatedOrDamagedStreamsFail) {
    // Noise keeps the compressed stream about as long as the data, so each cut below removes a
    // real share of the input.
    const Bytes data = noise(300 * 1024, 1);
    for (Wrapper wrapper : {Wrapper::zlib, Wrapper::gzip}) {
        SCOPED_TRACE(wrapper == Wrapper::zlib ? "zlib" : "gzip");
        const Bytes packed = deflateBytes(data, wrapper);
        // Prefixes of 0, 1 or 2 bytes, half the stream, or all but its last byte all end before
        // the stream does, so each must fail.
        for (size_t keep : {size_t{0}, size_t{1}, size_t{2}, packed.size() / 2, packed.size() - 1}) {
            SCOPED_TRACE(keep);
            expectFailure(Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(keep)));
        }
        for (size_t at : {size_t{0}, packed.size() / 2, packed.size() - 2}) {
            SCOPED_TRACE(at);
            Bytes damaged = packed;
            // The first byte lies in the header, the middle in the body, and the second-to-last
            // byte in the trailer, so damage to each part is checked.
            damaged[at] ^= 0x5A;
            expectFailure(damaged);
        }
    }
    // A buffer of repeated 0xAB bytes has no valid zlib or gzip header and must fail as well.
    expectFailure(Bytes(4096, 0xAB));
}

TEST(ZipUtilsTest, StreamNeedingAPresetDictionaryIsADataError) {
    const Bytes dictionary = pattern(512);
    const Bytes data = pattern(2048);
    // Because of the dictionary, the zlib header asks for a preset dictionary; the inflater is
    // given none, and the test expects Z_DATA_ERROR.
    const Bytes packed = deflateBytes(data.data(), data.size(), Wrapper::zlib, &dictionary);
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    // Seeded with 7 so the test sees the failing call write 0.
    ssize_t length = 7;
    EXPECT_EQ(ZipUtils::inflateStream(packed.data(), static_cast<ssize_t>(packed.size()), &out, &length, 1024),
              Z_DATA_ERROR);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0);
    expectFailure(packed);
}

TEST(ZipUtilsTest, OutputIsCappedAgainstDecompressionBombs) {
    const size_t cap = static_cast<size_t>(ZipUtils::kMaxInflatedSize);
    // Null data gives exactly kMaxInflatedSize zero bytes, which must still inflate in full.
    const Inflated atCap = inflate(deflateBytes(nullptr, cap, Wrapper::zlib));
    EXPECT_EQ(atCap.length, ZipUtils::kMaxInflatedSize);
    std::free(atCap.data);

    // One byte past the cap must be refused; the zeros compress so well that this input stays
    // under 1 MiB, as asserted next.
    const Bytes bomb = deflateBytes(nullptr, cap + 1, Wrapper::gzip);
    ASSERT_LT(bomb.size(), 1u << 20);
    expectFailure(bomb);
}

// A CCZ container: signature, compression type, version, reserved word, length, zlib payload.
Bytes makeCCZ(const char* signature, uint16_t type, uint16_t version, uint32_t length, const Bytes& payload) {
    // The 16-byte header holds a 4-byte signature, then big-endian 16-bit type and version, 4 zero
    // bytes and a big-endian 32-bit length; a length of 5000 is written as 00 00 13 88.
    Bytes out(signature, signature + 4);
    out.push_back(static_cast<unsigned char>(type >> 8));
    out.push_back(static_cast<unsigned char>(type));
    out.push_back(static_cast<unsigned char>(version >> 8));
    out.push_back(static_cast<unsigned char>(version));
    out.insert(out.end(), 4, 0);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(length >> shift));
    }
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes compressZlib(const Bytes& data) {
    // compressBound gives the worst-case size, and the buffer is then trimmed to what compress
    // actually wrote.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    out.resize(size);
    return out;
}

// An empty result is a null buffer with length 0, whichever way the input says "nothing".
TEST(ZipUtilsTest, EmptyResultsHaveNoBuffer) {
    // A gzip stream whose body inflates to nothing, with other bytes after it (a fuzzer's find).
    const Bytes gzipThenBytes = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0xf3, 0x00, 0x00, 0x02, 0x03, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x2a, 0xca, 0x2f,
                                 0xcf, 0x1f};
    const Bytes streams[] = {deflateBytes(Bytes{}, Wrapper::zlib), deflateBytes(Bytes{}, Wrapper::gzip),
                             gzipThenBytes};
    for (const Bytes& in : streams) {
        SCOPED_TRACE(in.size());
        for (ssize_t hint : {ZipUtils::kDefaultBufferSize, ssize_t{1}}) {
            const Inflated r = inflate(in, hint);
            EXPECT_EQ(r.length, 0);
            EXPECT_EQ(r.data, nullptr);
            std::free(r.data);
        }
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        ssize_t length = 7;
        // Called directly on the same inputs, inflateStream returns Z_OK, nulls the output and
        // writes length 0, so an empty result counts as success there.
        EXPECT_EQ(ZipUtils::inflateStream(in.data(), static_cast<ssize_t>(in.size()), &out, &length, 64), Z_OK);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(length, 0);
        std::free(out);
    }
    // A header claiming length 0 over a zlib stream of nothing must return 0 with a null buffer.
    Bytes emptyCCZ = makeCCZ("CCZ!", 0, 0, 0, compressZlib(Bytes{}));
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(ZipUtils::inflateCCZBuffer(emptyCCZ.data(), static_cast<ssize_t>(emptyCCZ.size()), &out), 0);
    EXPECT_EQ(out, nullptr);
    // Frees only a buffer the call actually set, never the sentinel.
    if (out != reinterpret_cast<unsigned char*>(1)) {
        std::free(out);
    }
}

TEST(ZipUtilsTest, RecognisesContainersByTheirFirstBytes) {
    Bytes ccz = makeCCZ("CCZ!", 0, 0, 0, {});
    // The check needs the whole 16-byte header: 15 bytes are refused even with a good signature.
    EXPECT_TRUE(ZipUtils::isCCZBuffer(ccz.data(), 16));
    EXPECT_FALSE(ZipUtils::isCCZBuffer(ccz.data(), 15));
    // The fourth signature byte may be '!' or 'p', and any other value is refused.
    ccz[3] = 'p';
    EXPECT_TRUE(ZipUtils::isCCZBuffer(ccz.data(), 16));
    ccz[3] = 'q';
    EXPECT_FALSE(ZipUtils::isCCZBuffer(ccz.data(), 16));
    const unsigned char gzip[] = {0x1F, 0x8B};
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gzip, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gzip, 1));
}

TEST(ZipUtilsTest, InflatesCCZAndRejectsBadContainers) {
    const Bytes data = pattern(5000);
    const Bytes payload = compressZlib(data);
    const uint32_t size = static_cast<uint32_t>(data.size());
    Bytes shortPayload = payload;
    // One byte in the middle of the compressed payload is changed, so inflating it fails.
    shortPayload[shortPayload.size() / 2] ^= 0x33;

    struct Case {
        const char* name;
        Bytes buffer;
        int result;
        bool outTouched; // a rejected header leaves *out alone; a failed payload nulls it
    };
    // A bare 16-byte header; dropping its last byte gives the 15-byte case below.
    const Bytes tooShort = makeCCZ("CCZ!", 0, 0, size, {});
    // Header rejections (version 3, type 1, CCZp with version 1 or without a key, wrong
    // signatures, short buffer) return -1 with the sentinel untouched. Payload failures, including
    // a claimed length above or below the data or over the cap, return -1 with a null output.
    const Case cases[] = {
        {"good", makeCCZ("CCZ!", 0, 0, size, payload), static_cast<int>(size), true},
        {"version 2", makeCCZ("CCZ!", 0, 2, size, payload), static_cast<int>(size), true},
        {"version 3", makeCCZ("CCZ!", 0, 3, size, payload), -1, false},
        {"compression type 1", makeCCZ("CCZ!", 1, 0, size, payload), -1, false},
        {"CCZp version 1", makeCCZ("CCZp", 0, 1, size, payload), -1, false},
        {"CCZp without a key", makeCCZ("CCZp", 0, 0, size, payload), -1, false},
        {"other signature", makeCCZ("CCX!", 0, 0, size, payload), -1, false},
        {"not CC", makeCCZ("XCZ!", 0, 0, size, payload), -1, false},
        {"header only, 15 bytes", Bytes(tooShort.begin(), tooShort.end() - 1), -1, false},
        {"damaged payload", makeCCZ("CCZ!", 0, 0, size, shortPayload), -1, true},
        {"payload cut short", makeCCZ("CCZ!", 0, 0, size, Bytes(payload.begin(), payload.end() - 9)), -1, true},
        {"header claims more than the data", makeCCZ("CCZ!", 0, 0, size + 100, payload), -1, true},
        {"header claims less than the data", makeCCZ("CCZ!", 0, 0, size - 1, payload), -1, true},
        {"header claims over the cap", makeCCZ("CCZ!", 0, 0, 0xFFFFFFF0u, payload), -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so nothing the call does to the buffer carries into the next
        // one.
        Bytes buffer = c.buffer;
        unsigned char* const sentinel = reinterpret_cast<unsigned char*>(1);
        unsigned char* out = sentinel;
        const int result = ZipUtils::inflateCCZBuffer(buffer.data(), static_cast<ssize_t>(buffer.size()), &out);
        EXPECT_EQ(result, c.result);
        if (result >= 0) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(std::memcmp(out, data.data(), data.size()), 0);
            std::free(out);
        } else {
            EXPECT_EQ(out, c.outTouched ? nullptr : sentinel);
        }
    }
}

constexpr std::array<std::uint32_t, 4> kTestKey = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};

TEST(CCZpKeystreamTest, EnciphersTheFirst512WordsThenEvery64th) {
    const size_t words = 1500;
    // 6003 bytes: 1500 whole words and 3 trailing bytes.
    Bytes data(words * 4 + 3, 0); // a partial word at the end stays plain
    detail::CCZpKeystream keystream(kTestKey);
    keystream.apply(data.data(), data.size());
    for (size_t i = 0; i < words; ++i) {
        uint32_t word;
        std::memcpy(&word, data.data() + i * 4, 4);
        // Over zero input a nonzero word marks one the keystream changed: words 0 to 511, then
        // 512, 576, 640 and so on.
        const bool enciphered = i < 512 || i % 64 == 0;
        EXPECT_EQ(word != 0, enciphered) << "word " << i;
    }
    EXPECT_EQ(data[words * 4], 0);

    // A second pass over the result restores all zeros.
    keystream.apply(data.data(), data.size());
    EXPECT_EQ(data, Bytes(data.size(), 0));

    Bytes other(64, 0);
    Bytes same(64, 0);
    // A different key must give different bytes over the first 64 bytes.
    detail::CCZpKeystream otherKey({1, 2, 3, 4});
    otherKey.apply(other.data(), other.size());
    detail::CCZpKeystream(kTestKey).apply(same.data(), same.size());
    EXPECT_NE(other, same);
}

TEST(CCZpKeystreamTest, EnciphersAndInflatesCCZpWithTheRightKey) {
    const Bytes data = noise(12000, 2); // a long payload reaches the every-64th-word part
    // With noise, the compressed payload stays over 4 KiB, so enciphering goes past the first 512
    // words into the every-64th part, as the assert checks.
    Bytes container = makeCCZ("CCZp", 0, 0, static_cast<uint32_t>(data.size()), compressZlib(data));
    ASSERT_GT(container.size(), 12u + 4 * 1024);
    // Enciphers everything after the first 12 bytes, leaving the signature, type, version and
    // reserved word plain.
    detail::CCZpKeystream(kTestKey).apply(container.data() + 12, container.size() - 12);
    const Bytes enciphered = container;

    // Each attempt starts from its own copy of the enciphered container.
    Bytes copy = enciphered;
    unsigned char* out = nullptr;
    detail::CCZpKeystream key(kTestKey);
    ASSERT_EQ(detail::inflateCCZBuffer(copy.data(), static_cast<ssize_t>(copy.size()), &out, &key),
              static_cast<int>(data.size()));
    EXPECT_EQ(Bytes(out, out + data.size()), data);
    std::free(out);

    copy = enciphered;
    out = nullptr;
    detail::CCZpKeystream wrongKey({1, 2, 3, 4});
    // The wrong key leaves bytes that do not inflate, so the result is -1 with a null output.
    EXPECT_EQ(detail::inflateCCZBuffer(copy.data(), static_cast<ssize_t>(copy.size()), &out, &wrongKey), -1);
    EXPECT_EQ(out, nullptr);
}

} // namespace
} // namespace gale

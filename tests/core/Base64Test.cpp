/*
 * Checks both decoders: _base64Decode writes into a caller-sized buffer and reports a status (0 on
 * success, 1 on failure) plus a byte count, and base64Decode returns the count and hands back a
 * buffer the caller releases with std::free. The tests cover group and padding handling, skipped
 * non-alphabet bytes, the order of the alphabet, capacity limits, error messages and a large
 * input.
 */
#include "core/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace gale {
namespace {

struct Decoded {
    int status;
    std::string bytes;
};

// Runs _base64Decode into a zero-filled buffer of `capacity` bytes and keeps only the first
// `length` bytes it reports; substr clamps a length above the capacity to the whole buffer.
Decoded decode(const std::string& input, unsigned int capacity = 64) {
    std::string output(capacity, '\0');
    // Sentinel: if the decoder left the length unset, the result would be the whole 64-byte buffer
    // and every case would fail, so each case also checks that the length is written, failures
    // included.
    unsigned int length = 12345;
    const int status =
        _base64Decode(reinterpret_cast<const unsigned char*>(input.data()), static_cast<unsigned int>(input.size()),
                      reinterpret_cast<unsigned char*>(output.data()), capacity, &length);
    return {status, output.substr(0, length)};
}

TEST(Base64Test, DecodesGroupsPaddingAndSkipsForeignBytes) {
    struct Case {
        const char* input;
        int status;
        std::string bytes;
    };
    // Failing cases still report the bytes of whole groups decoded before the fault, so "TWFuQ="
    // gives status 1 with "Man", and a lone "Q" carries 6 bits, too few for one byte.
    const Case cases[] = {
        {"", 0, ""},
        {"QQ==", 0, "A"},
        {"QQ", 0, ""}, // partial group without "=" is dropped
        {"TWFu", 0, "Man"},
        {"TWE=", 0, "Ma"},
        {"TWFuTQ==", 0, "ManM"},
        {"TW\nFu\r\n", 0, "Man"},
        {" T*W.F-u ", 0, "Man"},
        {"TWFu=TWFu", 0, "Man"}, // "=" ends the data
        {"TWFuTWFu=", 0, "ManMan"},
        {"Q=", 1, ""},
        {"TWFuQ=", 1, "Man"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const Decoded d = decode(c.input);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.bytes, c.bytes);
    }
}

// 64 characters make 16 groups of 4, so 48 bytes; character i must reappear as bits 6i to 6i+5.
// For i = 5, bit 30 lies in byte 3, the word is bytes 3 and 4, and the shift is 10 - 6 = 4,
// leaving bits 30 to 35 under the 0x3F mask.
TEST(Base64Test, AlphabetMapsToSixBitValuesInOrder) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const Decoded d = decode(alphabet);
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.bytes.size(), 48u);
    for (int i = 0; i < 64; ++i) {
        const int bit = i * 6;
        const unsigned word = (static_cast<unsigned char>(d.bytes[bit / 8]) << 8) |
                              (bit / 8 + 1 < 48 ? static_cast<unsigned char>(d.bytes[bit / 8 + 1]) : 0u);
        EXPECT_EQ((word >> (10 - bit % 8)) & 0x3F, static_cast<unsigned>(i)) << alphabet[i];
    }
}

TEST(Base64Test, ReportsTheMissingBitsOnStandardError) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(decode("Q=").status, 1);
    // The message must match exactly, with no trailing newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "base64Decode: encoding incomplete: at least 2 bits missing");
}

TEST(Base64Test, NeverWritesPastTheGivenCapacity) {
    // "TWFu" needs 3 bytes and "TWE=" needs 2, so one byte less fails, while an exact fit
    // succeeds.
    EXPECT_EQ(decode("TWFu", 2).status, 1);
    EXPECT_EQ(decode("TWE=", 1).status, 1);
    EXPECT_EQ(decode("TWFu", 3).bytes, "Man");
}

TEST(Base64Test, Base64DecodeOwnsItsBufferAndFailsCleanly) {
    // A non-null sentinel, so the failing and empty calls below prove that base64Decode sets the
    // pointer to nullptr itself.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const std::string good = "TWFuTWE=";
    ASSERT_EQ(base64Decode(reinterpret_cast<const unsigned char*>(good.data()), 8, &out), 5);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "ManMa");
    std::free(out);

    // The decoder's own stderr line is captured only to keep it out of the log, while base64Decode
    // adds its own line on stdout.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(base64Decode(reinterpret_cast<const unsigned char*>("Q="), 2, &out), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Base64Utils: error decoding");
    testing::internal::GetCapturedStderr();

    out = reinterpret_cast<unsigned char*>(1);
    EXPECT_EQ(base64Decode(reinterpret_cast<const unsigned char*>(""), 0, &out), 0);
    EXPECT_EQ(out, nullptr);
}

// A buffer sized in single-precision floating point comes out two bytes short for this length
// (2^26 + 4 characters, 50,331,651 bytes), so the last group would overflow it.
TEST(Base64Test, LargeInputGetsABufferForEveryByte) {
    const unsigned int length = (1u << 26) + 4;
    const std::string input(length, 'A');
    unsigned char* out = nullptr;
    const int decoded = base64Decode(reinterpret_cast<const unsigned char*>(input.data()), length, &out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(decoded, static_cast<int>(length / 4 * 3));
    // Every 'A' decodes to zero bits, so the last byte must be 0, and this read touches the final
    // position the buffer has to hold.
    EXPECT_EQ(out[decoded - 1], 0);
    std::free(out);
}

} // namespace
} // namespace gale

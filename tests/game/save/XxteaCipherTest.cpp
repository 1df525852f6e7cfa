/*
 * Checks the save cipher from the outside through its encrypt and decrypt calls and from the
 * inside through its block and word-packing helpers. Encrypt packs the bytes into little-endian
 * 32-bit words, appends the byte count as a last word and enciphers the words. Decrypt returns
 * nullopt whenever the result does not frame correctly. The tests cover output sizes, round trips,
 * rejected inputs, short keys and the word layout.
 */
#include "save/XxteaCipher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

XxteaCipher::Bytes bytes(const std::string& text) {
    return XxteaCipher::Bytes(text.begin(), text.end());
}

const XxteaCipher::Bytes kKey = bytes("0123456789abcdefXYZ"); // only the first 16 bytes count

TEST(XxteaCipherTest, FramingSizesAndRoundTrips) {
    struct Case {
        std::size_t length;
        std::size_t enciphered;
    };
    // Output sizes round the text up to whole 4-byte words and add one length word. So 5 bytes
    // fill two words and give 12, 13 fill four and give 20, and 200 give 204.
    constexpr Case kCases[] = {{0, 4}, {1, 8}, {4, 8}, {5, 12}, {8, 12}, {13, 20}, {200, 204}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.length);
        XxteaCipher::Bytes data(c.length);
        for (std::size_t i = 0; i < c.length; ++i) {
            data[i] = static_cast<std::uint8_t>(i * 37 + 11);
        }
        const XxteaCipher::Bytes out = XxteaCipher::encrypt(data, kKey);
        EXPECT_EQ(out.size(), c.enciphered);
        if (c.length == 0) {
            EXPECT_EQ(out, XxteaCipher::Bytes(4, 0)); // the length word alone, not enciphered
            continue;
        }
        // Only the first `length` bytes are compared, since the output is longer than the text;
        // the text must not come through unchanged.
        EXPECT_NE(XxteaCipher::Bytes(out.begin(), out.begin() + static_cast<long>(c.length)), data);
        EXPECT_EQ(XxteaCipher::decrypt(out, kKey), data);
    }
}

TEST(XxteaCipherTest, InputsThatDoNotFrameGiveNothing) {
    const XxteaCipher::Bytes sealed = XxteaCipher::encrypt(bytes("{\"coins\" : 120}\n"), kKey);
    XxteaCipher::Bytes flipped = sealed;
    // Changing one bit of the first word must make decrypt answer nullopt rather than return
    // altered bytes.
    flipped[3] ^= 0x01;
    struct Case {
        const char* name;
        XxteaCipher::Bytes data;
        XxteaCipher::Bytes key;
    };
    // The four zero bytes are exactly what encrypting nothing produces, yet decrypt rejects them,
    // so an empty text never round-trips.
    const Case cases[] = {
        {"empty", {}, kKey},
        {"four zero bytes", XxteaCipher::Bytes(4, 0), kKey},
        {"one word", bytes("abcd"), kKey},
        {"truncated", XxteaCipher::Bytes(sealed.begin(), sealed.end() - 4), kKey},
        {"not a whole word", XxteaCipher::Bytes(sealed.begin(), sealed.end() - 1), kKey},
        {"one bit flipped", flipped, kKey},
        {"another key", sealed, bytes("0123456789abcdeF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XxteaCipher::decrypt(c.data, c.key), std::nullopt);
    }
}

TEST(XxteaCipherTest, PublishedVectorAllZeroKeyAndBlock) {
    // Corrected block TEA, 128-bit zero key, two zero words.
    XxteaCipher::Words block = {0, 0};
    XxteaCipher::encipherBlock(block, XxteaCipher::Key{});
    EXPECT_EQ(block, (XxteaCipher::Words{0x053704abu, 0x575d8c80u}));
    XxteaCipher::decipherBlock(block, XxteaCipher::Key{});
    EXPECT_EQ(block, (XxteaCipher::Words{0, 0}));
}

TEST(XxteaCipherTest, AShortKeyIsItsZeroPaddedForm) {
    const XxteaCipher::Bytes data = bytes("the same text either way");
    XxteaCipher::Bytes padded = bytes("short");
    padded.resize(16, 0);
    // A 5-byte key must act as that key followed by eleven zero bytes.
    EXPECT_EQ(XxteaCipher::encrypt(data, bytes("short")), XxteaCipher::encrypt(data, padded));
    EXPECT_NE(XxteaCipher::encrypt(data, bytes("short")), XxteaCipher::encrypt(data, bytes("shorT")));
}

TEST(XxteaCipherTest, WordsAreLittleEndianWithTheLengthLast) {
    const XxteaCipher::Words words = XxteaCipher::bytesToWords(bytes("ABCDE"), true);
    // 'A' to 'D' fill the first word low byte first, 'E' sits alone in the second word's low byte,
    // and 5 ends the list.
    EXPECT_EQ(words, (XxteaCipher::Words{0x44434241u, 0x45u, 5u}));
    EXPECT_EQ(XxteaCipher::wordsToBytes(words, true), bytes("ABCDE"));
    // The stored length must leave at most three bytes of the last text word unused.
    EXPECT_EQ(XxteaCipher::wordsToBytes(XxteaCipher::Words{1, 2, 3}, true), std::nullopt);
    // 9 is more than the 8 bytes two words can hold.
    EXPECT_EQ(XxteaCipher::wordsToBytes(XxteaCipher::Words{1, 2, 9}, true), std::nullopt);
}

} // namespace

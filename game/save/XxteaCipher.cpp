/*
 * Enciphers and deciphers a whole buffer with XXTEA as one block. Bytes are packed into
 * little-endian words with the byte length added as a last word. The words are mixed in place for
 * 6 + 52/n cycles, then unpacked. Deciphering checks the stored length against the word count and
 * trims the zero padding by it. The public calls prepare the 16-byte key and chain these helpers,
 * and encryptInto reuses buffers the caller keeps.
 */
#include "save/XxteaCipher.h"

#include <algorithm>

namespace {

// Added to sum once per cycle. Deciphering starts from cycles times this value and subtracts it,
// so it meets the same sums in reverse order.
constexpr std::uint32_t kDelta = 0x9E3779B9u;

// The round function for one word. It combines the next word y, the previous word z (already
// updated), the running sum, and one of the four key words chosen by position p and by e.
std::uint32_t mix(std::uint32_t y, std::uint32_t z, std::uint32_t sum, std::size_t p, std::uint32_t e,
                  const XxteaCipher::Key& key) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// Short blocks get more cycles: 2 words get 6 + 26 = 32 and 3 words get 23. From 27 words on the
// count stays at 6. The callers return before this when there are fewer than 2 words, so n is
// never zero here.
std::uint32_t cyclesFor(std::size_t n) {
    return 6 + static_cast<std::uint32_t>(52 / n);
}

} // namespace

XxteaCipher::Key XxteaCipher::prepareKey(std::span<const std::uint8_t> key) {
    std::array<std::uint8_t, 16> padded{};
    // Bytes past the 16th are ignored, and missing ones stay zero.
    std::copy_n(key.begin(), std::min<std::size_t>(key.size(), padded.size()), padded.begin());
    Key words{};
    for (std::size_t i = 0; i < padded.size(); ++i) {
        // Little-endian: byte i goes into word i/4 at bit 8·(i%4), so byte 0 is the lowest byte of
        // key word 0.
        words[i / 4] |= static_cast<std::uint32_t>(padded[i]) << (8 * (i % 4));
    }
    return words;
}

void XxteaCipher::encipherBlock(std::span<std::uint32_t> v, const Key& key) {
    const std::size_t n = v.size();
    // A single word is left unchanged, so an empty text's lone length word comes out as four zero
    // bytes.
    if (n < 2) {
        return;
    }
    std::uint32_t sum = 0;
    std::uint32_t z = v[n - 1];
    for (std::uint32_t cycles = cyclesFor(n); cycles > 0; --cycles) {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = 0;
        // Each word but the last is updated from its right neighbour and from z, the word just
        // updated to its left. For p = 0, z is the last word from the previous cycle.
        for (; p < n - 1; ++p) {
            const std::uint32_t y = v[p + 1];
            z = v[p] += mix(y, z, sum, p, e, key);
        }
        // The last word wraps round: its right neighbour is word 0, already updated in this cycle.
        z = v[n - 1] += mix(v[0], z, sum, p, e, key);
    }
}

void XxteaCipher::decipherBlock(std::span<std::uint32_t> v, const Key& key) {
    const std::size_t n = v.size();
    if (n < 2) {
        return;
    }
    std::uint32_t sum = cyclesFor(n) * kDelta;
    std::uint32_t y = v[0];
    // kDelta is odd, so sum reaches zero only after exactly cyclesFor(n) subtractions, the same
    // count the encipher ran.
    while (sum != 0) {
        const std::uint32_t e = (sum >> 2) & 3;
        std::size_t p = n - 1;
        // Restores the words in reverse order, from the last down to the second. y is the restored
        // word to the right, and z the still-enciphered word to the left.
        for (; p > 0; --p) {
            const std::uint32_t z = v[p - 1];
            y = v[p] -= mix(y, z, sum, p, e, key);
        }
        // Word 0 is restored last, with the last word as its left neighbour, mirroring the wrap in
        // encipherBlock.
        y = v[0] -= mix(y, v[n - 1], sum, p, e, key);
        sum -= kDelta;
    }
}

XxteaCipher::Words XxteaCipher::bytesToWords(std::span<const std::uint8_t> bytes, bool appendLength) {
    Words words;
    bytesToWords(bytes, appendLength, words);
    return words;
}

void XxteaCipher::bytesToWords(std::span<const std::uint8_t> bytes, bool appendLength, Words& words) {
    // 5 bytes with the length give (5+3)/4 + 1 = 3 words. The fifth byte is the low byte of word
    // 1, and word 2 holds 5.
    words.assign((bytes.size() + 3) / 4 + (appendLength ? 1 : 0), 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        words[i / 4] |= static_cast<std::uint32_t>(bytes[i]) << (8 * (i % 4));
    }
    if (appendLength) {
        words.back() = static_cast<std::uint32_t>(bytes.size());
    }
}

std::optional<XxteaCipher::Bytes> XxteaCipher::wordsToBytes(std::span<const std::uint32_t> words, bool checkLength) {
    const std::uint32_t total = static_cast<std::uint32_t>(words.size()) * 4;
    std::uint32_t length = total;
    if (checkLength) {
        // The unsigned differences wrap for one word, so no stored length passes then.
        const std::uint32_t m = words.empty() ? 0 : words.back();
        // With 3 words the total is 12, so only lengths 5 to 8 pass, the ones that fill exactly
        // two text words; any other stored length is refused.
        if (words.empty() || m < total - 7 || m > total - 4) {
            return std::nullopt;
        }
        length = m;
    }
    Bytes bytes(length);
    for (std::uint32_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    }
    return bytes;
}

XxteaCipher::Bytes XxteaCipher::encryptWords(std::span<const std::uint8_t> data, const Key& key) {
    Words words = bytesToWords(data, true);
    encipherBlock(words, key);
    // Unpacking without the length check always returns a value, so the dereference holds.
    return *wordsToBytes(words, false);
}

void XxteaCipher::encryptInto(std::span<const std::uint8_t> data, const Key& key, Words& words, std::string& out) {
    bytesToWords(data, true, words);
    encipherBlock(words, key);
    // The same little-endian unpacking as wordsToBytes, written into out so its capacity is
    // reused.
    out.resize(words.size() * 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<char>(static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4))));
    }
}

std::optional<XxteaCipher::Bytes> XxteaCipher::decryptWords(std::span<const std::uint8_t> data, const Key& key) {
    // Empty input would give no words to check, so it is refused first.
    if (data.empty()) {
        return std::nullopt;
    }
    Words words = bytesToWords(data, false);
    decipherBlock(words, key);
    return wordsToBytes(words, true);
}

XxteaCipher::Bytes XxteaCipher::encrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key) {
    return encryptWords(data, prepareKey(key));
}

std::optional<XxteaCipher::Bytes> XxteaCipher::decrypt(std::span<const std::uint8_t> data,
                                                       std::span<const std::uint8_t> key) {
    return decryptWords(data, prepareKey(key));
}

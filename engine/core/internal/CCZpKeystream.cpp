/*
 * Runs XXTEA once over the zero-initialised stream array to make the keystream, then XORs it word
 * by word into a buffer. The first 512 whole words each get one keystream word, then every 64th
 * word does, with the stream index wrapping after kWords. Bytes past the last whole word are left
 * alone.
 */
#include "core/internal/CCZpKeystream.h"

namespace gale::detail {

void xxteaEncrypt(std::uint32_t* words, std::size_t count, const std::array<std::uint32_t, 4>& key) {
    if (count < 2) {
        return;
    }
    constexpr std::uint32_t kDelta = 0x9E3779B9;
    // For the 1024-word stream, 52 / 1024 is 0, so six rounds run.
    std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(count);
    std::uint32_t sum = 0;
    std::uint32_t z = words[count - 1];
    do {
        sum += kDelta;
        const std::uint32_t e = (sum >> 2) & 3;
        for (std::size_t p = 0; p < count; ++p) {
            const std::uint32_t y = words[(p + 1) % count];
            const std::uint32_t mx =
                (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
            words[p] += mx;
            z = words[p];
        }
    } while (--rounds);
}

void CCZpKeystream::apply(unsigned char* data, std::size_t length) {
    // call_once enciphers the stream in place only on the first apply, so later calls reuse the
    // same keystream.
    std::call_once(_prepared, [this] { xxteaEncrypt(_stream.data(), _stream.size(), _key); });

    constexpr std::size_t kEveryWordUntil = 512;
    constexpr std::size_t kStrideAfter = 64;
    const std::size_t wordCount = length / 4;
    std::size_t streamIndex = 0;
    auto xorWord = [&](std::size_t i) {
        unsigned char* p = data + i * 4;
        const std::uint32_t k = _stream[streamIndex];
        streamIndex = (streamIndex + 1) % kWords;
        for (int b = 0; b < 4; ++b) {
            p[b] = static_cast<unsigned char>(p[b] ^ (k >> (8 * b))); // little-endian word order
        }
    };
    std::size_t i = 0;
    for (; i < wordCount && i < kEveryWordUntil; ++i) {
        xorWord(i);
    }
    // This restarts at 512, not at i, so for 512 or fewer words it does nothing. For 1000 words,
    // words 512, 576, ..., 960 take stream words 512 to 519.
    for (i = kEveryWordUntil; i < wordCount; i += kStrideAfter) {
        xorWord(i);
    }
}

} // namespace gale::detail

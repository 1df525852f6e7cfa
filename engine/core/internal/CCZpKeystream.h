// CCZpKeystream - the keystream that deciphers "CCZp" containers: 1024 words of XXTEA output under a
// 128-bit key, prepared once on first use. Used only by ZipUtils (and its tests).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <sys/types.h>

namespace gale::detail {

/// XXTEA (corrected block TEA) encryption of `count` words in place; blocks under two words are left alone.
void xxteaEncrypt(std::uint32_t* words, std::size_t count, const std::array<std::uint32_t, 4>& key);

class CCZpKeystream {
public:
    static constexpr std::size_t kWords = 1024;

    explicit CCZpKeystream(const std::array<std::uint32_t, 4>& key) : _key(key) {}

    /// XORs the whole little-endian words of `data` in place: the first 512 words each, then every
    /// 64th word, with successive keystream words from the start of the stream. Applying it twice
    /// restores the data. Preparing the stream is thread-safe.
    void apply(unsigned char* data, std::size_t length);

private:
    std::array<std::uint32_t, 4> _key;
    std::array<std::uint32_t, kWords> _stream{};
    std::once_flag _prepared;
};

/// ZipUtils::inflateCCZBuffer with the keystream for "CCZp" containers given; null refuses them.
int inflateCCZBuffer(unsigned char* buffer, ssize_t length, unsigned char** out, CCZpKeystream* keystream);

} // namespace gale::detail

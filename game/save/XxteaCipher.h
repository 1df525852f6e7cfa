// XxteaCipher - the save file's cipher: XXTEA (corrected block TEA) over the whole text as one block,
// with the text's byte length appended as a last word so that decryption can check and cut it.
// Words are little-endian. Pure functions with no state; depends on the standard library only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class XxteaCipher {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Words = std::vector<std::uint32_t>;
    using Key = std::array<std::uint32_t, 4>;

    /// Enciphers data: ceil(length / 4) text words plus the length word, 4 bytes each. Empty data
    /// gives the single length word 0, not enciphered (four zero bytes). A key shorter than 16 bytes
    /// is padded with zero bytes; only the first 16 bytes of a longer one are read.
    static Bytes encrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);
    /// Deciphers what `encrypt` made with the same key. Nullopt when the data is empty or the stored
    /// length does not fit the data's size (a damaged file, a wrong key, or 1 to 4 bytes).
    static std::optional<Bytes> decrypt(std::span<const std::uint8_t> data, std::span<const std::uint8_t> key);

    /// `encrypt` with a prepared key.
    static Bytes encryptWords(std::span<const std::uint8_t> data, const Key& key);
    /// `encryptWords` into buffers the caller keeps: `words` for the work, `out` for the result (both
    /// replaced), so that once they have grown it allocates nothing.
    static void encryptInto(std::span<const std::uint8_t> data, const Key& key, Words& words, std::string& out);
    /// `decrypt` with a prepared key.
    static std::optional<Bytes> decryptWords(std::span<const std::uint8_t> data, const Key& key);

    /// ceil(length / 4) little-endian words, the last zero-filled; with `appendLength` one more word
    /// holding the byte length.
    static Words bytesToWords(std::span<const std::uint8_t> bytes, bool appendLength);
    /// `bytesToWords` into words (replaced).
    static void bytesToWords(std::span<const std::uint8_t> bytes, bool appendLength, Words& words);
    /// The words as 4·count bytes; with `checkLength` only the first m bytes, m being the last word,
    /// and nullopt unless 4·count − 7 ≤ m ≤ 4·count − 4 (so one word never passes).
    static std::optional<Bytes> wordsToBytes(std::span<const std::uint32_t> words, bool checkLength);

    /// The four key words from the first 16 key bytes, zero-padded when there are fewer.
    static Key prepareKey(std::span<const std::uint8_t> key);

    /// XXTEA in place on n ≥ 2 words; fewer are left as they are.
    static void encipherBlock(std::span<std::uint32_t> words, const Key& key);
    static void decipherBlock(std::span<std::uint32_t> words, const Key& key);
};

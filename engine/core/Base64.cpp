/*
 * Decodes base64 text through a compile-time lookup table. _base64Decode packs each four alphabet
 * characters into 24 bits and writes three bytes into a caller's buffer of fixed capacity.
 * base64Decode sizes and mallocs that buffer, runs the decoder and hands the buffer over only when
 * decoding succeeded with at least one byte.
 */
#include "core/Base64.h"

#include "core/Log.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace gale {

namespace {

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<std::int8_t, 256> table{};
    for (auto& value : table) {
        value = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr std::array<std::int8_t, 256> kDecodeTable = makeDecodeTable();

} // namespace

int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int outputCapacity, unsigned int* outputLength) {
    unsigned int written = 0;
    std::uint32_t group = 0;
    int count = 0;
    bool closed = false;
    // Writes the low eight bits of its argument, so group >> 8 yields only the middle byte; false
    // once capacity is reached.
    auto put = [&](std::uint32_t byte) {
        if (written >= outputCapacity) {
            return false;
        }
        output[written++] = static_cast<unsigned char>(byte & 0xFF);
        return true;
    };
    bool fits = true;
    for (unsigned int i = 0; i < inputLength && fits; ++i) {
        if (input[i] == '=') {
            closed = true;
            break;
        }
        const int value = kDecodeTable[input[i]];
        if (value < 0) {
            continue;
        }
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            fits = put(group >> 16) && put(group >> 8) && put(group);
            group = 0;
            count = 0;
        }
    }
    if (fits && closed) {
        // A closed partial group keeps only whole bytes: three characters hold 18 bits, read as
        // group >> 10 and group >> 2; two hold 12 bits, read as group >> 4; one holds 6 bits, too
        // few for a byte.
        if (count == 3) {
            fits = put(group >> 10) && put(group >> 2);
        } else if (count == 2) {
            fits = put(group >> 4);
        } else if (count == 1) {
            std::fputs("base64Decode: encoding incomplete: at least 2 bits missing", stderr);
            *outputLength = written;
            return 1;
        }
    }
    *outputLength = written;
    if (!fits) {
        log("base64Decode: output buffer of %u bytes too small", outputCapacity);
        return 1;
    }
    return 0;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (!out) {
        return 0;
    }
    *out = nullptr;
    if (!in && inLength > 0) {
        return 0;
    }
    // Four characters make three bytes; a closed partial group makes at most two more.
    const unsigned int capacity = (inLength / 4) * 3 + 3;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer) {
        return 0;
    }
    unsigned int length = 0;
    if (_base64Decode(in, inLength, buffer, capacity, &length) != 0) {
        std::fputs("Base64Utils: error decoding", stdout);
        std::free(buffer);
        return 0;
    }
    // An empty result is reported like a failure, with *out null, so a caller gets a buffer only
    // with a positive length.
    if (length == 0) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(length);
}

} // namespace gale

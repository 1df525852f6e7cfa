// GSSoundFile - sound files to PCM for OpenAL buffers, through libsndfile, and the resolution of
// relative sound paths in the resource folder. A ".wav" file (or one with no extension) is taken as it
// stands: little-endian linear PCM of 8 or 16 bits; any other extension is converted to 16-bit PCM.
// Mono or stereo only. Depends on core's file utilities and log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// Largest decoded effect accepted, in bytes: OpenAL takes a signed 32-bit size, and an effect is short.
constexpr std::int64_t kGSMaxDecodedBytes = 64LL * 1024 * 1024;

/// PCM data as OpenAL takes it. `format` is an AL_FORMAT_* value; 0 means nothing was decoded.
struct GSDecodedSound {
    std::vector<std::uint8_t> pcm;
    int format = 0;
    int sampleRate = 0; // Hz, the file's rate truncated
    bool ok() const { return format != 0; }
};

/// Chooses the decoder by the path's extension. A missing, empty, unreadable or unsupported file, or
/// one that decodes to more than `maxBytes`, gives an empty result and one log line.
GSDecodedSound GSDecodeSoundFile(const std::string& path, std::int64_t maxBytes = kGSMaxDecodedBytes);
/// Linear PCM as it stands in the file: WAV, little-endian, unsigned 8 or signed 16 bits, 1 or 2 channels.
GSDecodedSound GSDecodeWithAudioFile(const std::string& path, std::int64_t maxBytes = kGSMaxDecodedBytes);
/// Any readable file (WAV, AIFF, CAF, FLAC, OGG, MP3) converted to 16-bit signed native-endian PCM,
/// 1 or 2 channels, read to its real end (an MP3's frame count is only an estimate).
GSDecodedSound GSDecodeWithExtAudioFile(const std::string& path, std::int64_t maxBytes = kGSMaxDecodedBytes);

namespace GSUtilities {
/// A path starting with "/" as it stands; a relative one as the file utilities find it in the resource
/// folder, or unchanged when they do not.
std::string fullPathFromRelativePath(const std::string& path);
} // namespace GSUtilities

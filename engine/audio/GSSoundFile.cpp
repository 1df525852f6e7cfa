/*
 * Decodes a sound file into PCM for an OpenAL buffer through libsndfile, choosing by extension
 * between a raw copy of little-endian 8- or 16-bit WAV PCM and a conversion to 16-bit samples read
 * in chunks to the file's real end. Both paths share the opening and the mono-or-stereo check,
 * enforce the byte cap, and on failure log one line and return an empty result.
 */
#include "audio/GSSoundFile.h"
#include "audio/SoundLibraries.h"

#include "core/FileUtils.h"
#include "core/Log.h"

#include <AL/al.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const { gale::sndfile().sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Zeroed first: libsndfile expects a zero format when opening for reading.
SndfilePtr openForReading(const std::string& path, SF_INFO& info) {
    info = {};
    const char* why = "";
    SndfilePtr file(gale::openSoundFile(path.c_str(), &info, &why));
    if (!file) {
        gale::log("Audio: cannot read sound file [%s]: %s", path.c_str(), why);
    }
    return file;
}

bool checkLayout(const std::string& path, const SF_INFO& info) {
    if (info.channels < 1 || info.channels > 2) {
        gale::log("Audio: [%s] has %d channels; only mono and stereo play", path.c_str(), info.channels);
        return false;
    }
    if (info.samplerate <= 0) {
        gale::log("Audio: [%s] has no sample rate", path.c_str());
        return false;
    }
    return true;
}

// Only the last path component counts: "sfx/boom.WAV" is "wav" once lowered, "a.b/boom" has no dot
// and "boom." has an empty extension, so all three are true.
bool isWavOrBare(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) {
        return true;
    }
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext.empty() || ext == "wav";
}

} // namespace

GSDecodedSound GSDecodeSoundFile(const std::string& path, std::int64_t maxBytes) {
    return isWavOrBare(path) ? GSDecodeWithAudioFile(path, maxBytes) : GSDecodeWithExtAudioFile(path, maxBytes);
}

GSDecodedSound GSDecodeWithAudioFile(const std::string& path, std::int64_t maxBytes) {
    SF_INFO info;
    SndfilePtr file = openForReading(path, info);
    if (!file || !checkLayout(path, info)) {
        return {};
    }
    // Only WAV or WAVEX holding unsigned 8-bit or 16-bit PCM, and not big-endian, can go to OpenAL
    // as raw bytes.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int sub = info.format & SF_FORMAT_SUBMASK;
    const int endian = info.format & SF_FORMAT_ENDMASK;
    const bool wav = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
    int bytesPerSample = sub == SF_FORMAT_PCM_16 ? 2 : sub == SF_FORMAT_PCM_U8 ? 1 : 0;
    if (!wav || endian == SF_ENDIAN_BIG || bytesPerSample == 0) {
        gale::log("Audio: [%s] is not little-endian 8- or 16-bit linear PCM", path.c_str());
        return {};
    }
    const std::int64_t frameBytes = std::int64_t{bytesPerSample} * info.channels;
    // Checked from the header before allocating: 22050 stereo 16-bit frames claim 22050 × 4 =
    // 88200 bytes.
    const std::int64_t claimed = std::int64_t{info.frames} * frameBytes;
    if (claimed > maxBytes) {
        gale::log("Audio: [%s] is too long (%lld bytes of PCM)", path.c_str(), static_cast<long long>(claimed));
        return {};
    }
    GSDecodedSound sound;
    sound.pcm.resize(static_cast<std::size_t>(claimed));
    sf_count_t read = claimed > 0 ? gale::sndfile().sf_read_raw(file.get(), sound.pcm.data(), claimed) : 0;
    // A short read is cut to whole frames, so 10 bytes of 4-byte frames keep 8; an error count
    // ends at zero or below and is rejected.
    read -= read % frameBytes;
    if (read <= 0) {
        gale::log("Audio: [%s] holds no sound", path.c_str());
        return {};
    }
    sound.pcm.resize(static_cast<std::size_t>(read));
    if (bytesPerSample == 2) {
        sound.format = info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    } else {
        sound.format = info.channels == 2 ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    }
    sound.sampleRate = info.samplerate;
    return sound;
}

GSDecodedSound GSDecodeWithExtAudioFile(const std::string& path, std::int64_t maxBytes) {
    SF_INFO info;
    SndfilePtr file = openForReading(path, info);
    if (!file || !checkLayout(path, info)) {
        return {};
    }
    // Converted samples are shorts, two bytes per channel: 64 MiB in stereo allows 16777216
    // frames.
    const std::int64_t frameBytes = 2 * std::int64_t{info.channels};
    const std::int64_t maxFrames = maxBytes / frameBytes;
    // The header's frame count is only a hint (an estimate for MP3): read to the real end, in chunks.
    GSDecodedSound sound;
    // Clamped only for the reservation, so a bogus header count cannot over-allocate.
    sound.pcm.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(info.frames, 0, maxFrames) * frameBytes));
    constexpr std::int64_t kChunkFrames = 8192;
    std::int64_t frames = 0;
    for (;;) {
        // Asking for one frame past the cap tells an exactly-full file from a longer one: at
        // maxFrames the last request is 1 and gets 0, which passes; a longer file reaches
        // maxFrames + 1, the next want is 0 and the check below rejects it.
        std::int64_t want = std::min(kChunkFrames, maxFrames - frames + 1); // one over the cap shows it
        if (want <= 0) {
            break;
        }
        sound.pcm.resize(static_cast<std::size_t>((frames + want) * frameBytes));
        auto* at = reinterpret_cast<short*>(sound.pcm.data() + frames * frameBytes);
        sf_count_t got = gale::sndfile().sf_readf_short(file.get(), at, want);
        frames += std::max<sf_count_t>(got, 0);
        // A short count means the end of the file; a negative (error) count adds nothing and also
        // ends the loop.
        if (got < want) {
            break;
        }
    }
    if (frames > maxFrames) {
        gale::log("Audio: [%s] is too long (over %lld bytes of PCM)", path.c_str(), static_cast<long long>(maxBytes));
        return {};
    }
    if (frames == 0) {
        gale::log("Audio: [%s] holds no sound", path.c_str());
        return {};
    }
    sound.pcm.resize(static_cast<std::size_t>(frames * frameBytes));
    sound.format = info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    sound.sampleRate = info.samplerate;
    return sound;
}

std::string GSUtilities::fullPathFromRelativePath(const std::string& path) {
    // A relative path falls back to itself when there is no file-utilities instance or it finds
    // nothing.
    if (path.empty() || path[0] == '/') {
        return path;
    }
    gale::FileUtils* files = gale::FileUtils::getInstance();
    std::string full = files ? files->fullPathForFilename(path) : std::string();
    return full.empty() ? path : full;
}

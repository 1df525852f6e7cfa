// The video module: each video decoded with FFmpeg on a thread of its own, a few pictures ahead of the
// player's clock, with its sound; the player takes both through the plain C interface in
// platform/views/VideoModule.h. Links no engine library.
#include "platform/ffmpeg/DecoderLog.h"
#include "platform/ffmpeg/MovieDecoder.h"
#include "platform/views/VideoModule.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using gale::MovieDecoder;

// Pictures decoded ahead of the clock: enough to ride out a short hiccup, few enough to stay small.
constexpr std::size_t kMaxFrames = 8;
// Sound the player has not taken is kept up to this many seconds (it takes it every frame it plays).
constexpr std::size_t kMaxAudioSamples = static_cast<std::size_t>(10 * GALE_VIDEO_AUDIO_RATE) * 2;
// Time stamps times the time base are not exact; a picture due within this counts as due.
constexpr double kTimeSlack = 1e-6;

struct Picture {
    std::vector<std::uint8_t> pixels;
    double time = 0.0;
};

} // namespace

struct GaleVideo {
    std::string url;
    bool network = false;
    std::atomic<bool> abort{false};
    std::thread thread;

    std::mutex mutex; // guards everything below, shared with the thread
    std::condition_variable wake;
    int status = GALE_VIDEO_OPENING;
    GaleVideoInfo info{};
    std::deque<Picture> frames;
    std::deque<std::int16_t> audio;
    double audioStart = 0.0;
    bool seekPending = false;
    double seekTarget = 0.0;

    Picture current; // the caller's; outside the lock

    void run();
    void pushLocked(bool got, MovieDecoder& decoder, std::vector<std::int16_t>& sound, double soundStart,
                    double droppedBefore);
};

void GaleVideo::run() {
    auto decoder = MovieDecoder::open(url, network ? MovieDecoder::Source::NETWORK : MovieDecoder::Source::FILE,
                                      &abort);
    {
        std::lock_guard lock(mutex);
        if (!decoder) {
            status = GALE_VIDEO_FAILED;
            return;
        }
        info.width = decoder->width();
        info.height = decoder->height();
        info.duration = decoder->duration();
        info.hasAudio = decoder->hasAudio() ? 1 : 0;
        status = GALE_VIDEO_READY;
    }
    std::vector<std::int16_t> sound;
    while (true) {
        double target = -1.0;
        {
            std::unique_lock lock(mutex);
            // Decode while the queue has room (or is empty: sound far ahead of pictures never stops it).
            wake.wait(lock, [this] {
                return abort || seekPending || (status == GALE_VIDEO_READY && frames.size() < kMaxFrames);
            });
            if (abort) {
                return;
            }
            if (seekPending) {
                seekPending = false;
                target = seekTarget;
                frames.clear();
                audio.clear();
                status = GALE_VIDEO_READY;
            }
        }
        const bool got = target >= 0.0 ? decoder->seek(target) : decoder->readFrame();
        const double soundStart = decoder->takeAudio(sound);
        std::lock_guard lock(mutex);
        if (seekPending || abort) {
            continue; // decoded for a position that no longer counts
        }
        pushLocked(got, *decoder, sound, soundStart, target);
    }
}

void GaleVideo::pushLocked(bool got, MovieDecoder& decoder, std::vector<std::int16_t>& sound, double soundStart,
                           double droppedBefore) {
    if (got && !decoder.pixels().empty()) {
        frames.push_back(Picture{decoder.pixels(), decoder.frameTime()});
    }
    std::size_t skip = 0;
    if (droppedBefore > soundStart) {
        // After a seek the sound starts at the new position, as the pictures do.
        skip = std::min(sound.size(), static_cast<std::size_t>((droppedBefore - soundStart) * GALE_VIDEO_AUDIO_RATE) * 2);
        soundStart += static_cast<double>(skip / 2) / GALE_VIDEO_AUDIO_RATE;
    }
    if (audio.empty()) {
        audioStart = soundStart;
    }
    audio.insert(audio.end(), sound.begin() + static_cast<std::ptrdiff_t>(skip), sound.end());
    if (audio.size() > kMaxAudioSamples) {
        const std::size_t drop = audio.size() - kMaxAudioSamples;
        audio.erase(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(drop));
        audioStart += static_cast<double>(drop / 2) / GALE_VIDEO_AUDIO_RATE;
    }
    if (!got && droppedBefore < 0.0) {
        status = decoder.endedEarly() ? GALE_VIDEO_FAILED : GALE_VIDEO_ENDED;
    }
}

namespace {

GaleVideo* videoOpen(const char* url, int network, void (*log)(const char* line)) {
    gale::setDecoderLogSink(log);
    auto* video = new (std::nothrow) GaleVideo();
    if (!video) {
        return nullptr;
    }
    video->url = url ? url : "";
    video->network = network != 0;
    video->thread = std::thread([video] { video->run(); });
    return video;
}

void videoClose(GaleVideo* video) {
    if (!video) {
        return;
    }
    {
        std::lock_guard lock(video->mutex);
        video->abort = true;
    }
    video->wake.notify_all();
    video->thread.join();
    delete video;
}

int videoStatus(GaleVideo* video, GaleVideoInfo* info) {
    std::lock_guard lock(video->mutex);
    if (info && (video->status == GALE_VIDEO_READY || video->status == GALE_VIDEO_ENDED)) {
        *info = video->info;
    }
    return video->status;
}

const std::uint8_t* videoFrame(GaleVideo* video, double seconds, double* frameTime) {
    bool taken = false;
    {
        std::lock_guard lock(video->mutex);
        while (!video->frames.empty() && video->frames.front().time <= seconds + kTimeSlack) {
            video->current = std::move(video->frames.front());
            video->frames.pop_front();
            taken = true;
        }
    }
    if (!taken) {
        return nullptr;
    }
    video->wake.notify_all();
    if (frameTime) {
        *frameTime = video->current.time;
    }
    return video->current.pixels.data();
}

int videoHasFrameAfter(GaleVideo* video, double seconds) {
    std::lock_guard lock(video->mutex);
    return !video->frames.empty() && video->frames.back().time > seconds + kTimeSlack ? 1 : 0;
}

int videoQueuedFrames(GaleVideo* video) {
    std::lock_guard lock(video->mutex);
    return static_cast<int>(video->frames.size());
}

std::size_t videoAudio(GaleVideo* video, std::int16_t* samples, std::size_t maxFrames, double* startTime) {
    std::lock_guard lock(video->mutex);
    const std::size_t frames = std::min(maxFrames, video->audio.size() / 2);
    if (startTime) {
        *startTime = video->audioStart;
    }
    std::copy_n(video->audio.begin(), frames * 2, samples);
    video->audio.erase(video->audio.begin(), video->audio.begin() + static_cast<std::ptrdiff_t>(frames * 2));
    video->audioStart += static_cast<double>(frames) / GALE_VIDEO_AUDIO_RATE;
    return frames;
}

void videoSeek(GaleVideo* video, double seconds) {
    {
        std::lock_guard lock(video->mutex);
        video->seekPending = true;
        video->seekTarget = std::max(0.0, seconds);
        // An ended (or cut) video plays on from the new position: the caller must not see the old end.
        if (video->status == GALE_VIDEO_ENDED || (video->status == GALE_VIDEO_FAILED && video->info.width > 0)) {
            video->status = GALE_VIDEO_READY;
        }
        video->frames.clear();
        video->audio.clear();
    }
    video->wake.notify_all();
}

constexpr GaleVideoModule kModule = {GALE_VIDEO_MODULE_VERSION, videoOpen, videoClose, videoStatus, videoFrame,
                                     videoHasFrameAfter, videoQueuedFrames, videoAudio, videoSeek};

} // namespace

extern "C" __attribute__((visibility("default"))) const GaleVideoModule* gale_video_module(void) { return &kModule; }

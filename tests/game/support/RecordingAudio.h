// RecordingAudio - an audio facade that plays nothing and writes down every call, as "verb file" lines
// ("effect sfx/jump.mp3", "music bg.mp3 loop", "stop music", "volume 0.5", ...).
#pragma once

#include "audio/SimpleAudioEngine.h"

#include <string>
#include <vector>

namespace game::test {

class RecordingAudio : public galesound::SimpleAudioEngine {
public:
    RecordingAudio() = default;

    void preloadEffect(const char* file) override { calls.push_back(std::string("preload ") + file); }
    unsigned int playEffect(const char* file, bool loop, float, float, float) override {
        calls.push_back(std::string("effect ") + file + (loop ? " loop" : ""));
        return static_cast<unsigned int>(calls.size());
    }
    void playBackgroundMusic(const char* file, bool loop) override {
        calls.push_back(std::string("music ") + file + (loop ? " loop" : ""));
    }
    void stopBackgroundMusic(bool releaseData) override {
        calls.push_back(releaseData ? "stop music release" : "stop music");
    }
    void pauseBackgroundMusic() override { calls.push_back("pause music"); }
    void resumeBackgroundMusic() override { calls.push_back("resume music"); }
    void pauseAllEffects() override { calls.push_back("pause effects"); }
    void resumeAllEffects() override { calls.push_back("resume effects"); }
    void setBackgroundMusicVolume(float volume) override {
        calls.push_back("volume " + std::to_string(volume).substr(0, 3));
    }

    /// The calls that start with `prefix`, in order.
    std::vector<std::string> callsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& call : calls) {
            if (call.rfind(prefix, 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }

    std::vector<std::string> calls;
};

} // namespace game::test

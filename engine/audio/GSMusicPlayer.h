// GSMusicPlayer - the music player: streams one compressed file, decoded by libsndfile, through its own
// OpenAL device and context, so the effects' listener gain and mute never reach it. Plays, pauses,
// stops, seeks, loops a number of times or endlessly, has a volume and reports the end of playback.
// A streaming thread keeps the queue full on a real device; on a device its owner renders (loopback),
// pump() does. Public calls are main thread; the finished callback runs there too, from pump().
#pragma once

#include "audio/GSAudioOutput.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class GSMusicPlayer {
public:
    /// Opens the file for streaming; null, with one log line, when it cannot be read, is not mono or
    /// stereo, or no music output can be opened.
    static std::unique_ptr<GSMusicPlayer> create(const std::string& path);
    ~GSMusicPlayer();
    GSMusicPlayer(const GSMusicPlayer&) = delete;
    GSMusicPlayer& operator=(const GSMusicPlayer&) = delete;

    /// The device and context the next music output opens (default: GSAudioOutput::systemDefault()).
    static void setOutput(GSAudioOutput output);
    /// Lets go of the shared music output; it closes when the last player goes.
    static void releaseOutput();
    /// The open music device, null when none is open (a loopback owner renders it).
    static ALCdevice* outputDevice();
    /// pump() on every live player.
    static void pumpAll();

    /// Fills the queue so that play starts at once.
    bool prepareToPlay();
    /// Plays from the current position.
    bool play();
    /// Pauses at the current position.
    void pause();
    /// Stops; the position stays, as a pause.
    void stop();
    bool isPlaying() const;
    /// Seconds from the start of the file (within the current repeat).
    double currentTime() const;
    /// Seeks; a playing player goes on playing from there.
    void setCurrentTime(double seconds);
    double duration() const;
    float volume() const { return _volume; }
    void setVolume(float volume);
    /// Repeats after the first play; -1 repeats without end.
    std::int64_t numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(std::int64_t loops);

    /// Called on the main thread (from pump) once playback reaches its end.
    void setFinishedCallback(std::function<void()> callback) { _onFinished = std::move(callback); }
    /// Called when an interruption that paused this player ends.
    void setInterruptionEndCallback(std::function<void()> callback) { _onInterruptionEnd = std::move(callback); }

    /// Refills the queue when the output is rendered by its owner, and delivers a pending end of
    /// playback. Main thread.
    void pump();

    /// Implementation state shared with the streaming thread.
    struct Output;
    struct Stream;

private:
    GSMusicPlayer() = default;
    void onInterruption(bool began);

    std::shared_ptr<Output> _output;
    std::unique_ptr<Stream> _stream;
    float _volume = 1.0f;
    std::int64_t _numberOfLoops = 0;
    std::function<void()> _onFinished;
    std::function<void()> _onInterruptionEnd;
    std::uint64_t _interruptionToken = 0;
    bool _interruptedWhilePlaying = false;
};

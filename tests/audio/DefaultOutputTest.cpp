#include "audio/GSAudioOutput.h"
#include "audio/GSMusicPlayer.h"
#include "audio/GSSoundEngine.h"
#include "core/Log.h"

#include "AudioTestSupport.h"

#include <AL/alc.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace gale::test {
namespace {

// Runs in a fresh process (OpenAL Soft picks its backend once per process): the system's output opens,
// or, with no output device, the null backend does and the log says so once. Music streams on its own
// thread there and its end reaches the main thread through pumpAll.
TEST(DefaultOutputTest, OpensTheSystemOutputOrTheNullBackend) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool driversGiven = std::getenv("ALSOFT_DRIVERS") != nullptr;
            int fallbackLines = 0;
            gale::detail::setLogObserver([&fallbackLines](std::string_view line) {
                fallbackLines += line.find("null backend") != std::string_view::npos;
            });
            GSSoundEngine::setOutput(GSAudioOutput::systemDefault());
            GSMusicPlayer::setOutput(GSAudioOutput::systemDefault());
            auto engine = GSSoundEngine::create();
            if (!engine->functioning() || engine->sourceTotal() != 32) {
                _exit(2);
            }
            auto player = GSMusicPlayer::create(audioFixture("music_short.wav"));
            if (!player) {
                _exit(3);
            }
            int finished = 0;
            player->setFinishedCallback([&finished] { ++finished; });
            player->play();
            for (int i = 0; i < 300 && finished == 0; ++i) { // the device plays in real time
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                GSMusicPlayer::pumpAll();
            }
            if (finished != 1 || player->isPlaying()) {
                _exit(4);
            }
            const char* drivers = std::getenv("ALSOFT_DRIVERS");
            const bool fellBack = !driversGiven && drivers && std::string(drivers) == "null";
            _exit(fallbackLines == (fellBack ? 1 : 0) ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

// A process that ignores SIGCHLD has its children reaped unseen: asking a child whether the output
// opens must still come back (the alarm ends a hang).
TEST(DefaultOutputTest, OpensWithChildSignalsIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("ALSOFT_DRIVERS");
            std::signal(SIGCHLD, SIG_IGN);
            ::alarm(60);
            GSAudioOutput output = GSAudioOutput::systemDefault();
            if (ALCdevice* device = output.openDevice()) {
                alcCloseDevice(device);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace gale::test

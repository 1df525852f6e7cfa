// A program that plays music, run the way the program runs: the audio engine is made at launch with
// the director's scheduler, music ends reach the main thread through it, and the director's end takes
// the audio engine (its streaming thread and devices) with it, so the process exits cleanly.
#include "audio/GSAudioManager.h"
#include "audio/GSMusicPlayer.h"
#include "audio/PlatformAudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "core/FileUtils.h"
#include "core/Ref.h"
#include "renderer/HeadlessGLContext.h"
#include "scene/Director.h"
#include "support/GLTestContext.h"
#include "support/SceneServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace gale::test {
namespace {

// The child exits through exit(), so the OpenAL library's destructor runs: a music thread still
// calling OpenAL then would abort the process (status 134) instead of letting it end with 0.
TEST(MusicAtExitTest, AProgramThatPlayedMusicExitsWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "null", 1); // no sound device, as on a build machine
            std::unique_ptr<HeadlessGLContext> gl = HeadlessGLContext::create();
            if (!gl || !gl->makeCurrent()) {
                std::exit(requireGL() ? 2 : 0);
            }
            Director* director = makeDirector();
            PlatformAudioEngine* audio = PlatformAudioEngine::sharedEngine();
            audio->setFrameScheduler(director->getScheduler());
            FileUtils::getInstance()->setSearchPaths({fixturePath("audio")});
            int finished = 0;
            audio->audioManager()->setBackgroundMusicCompletionListener([&finished] { ++finished; });
            galesound::SimpleAudioEngine::getInstance()->playBackgroundMusic("music_short.wav", false);
            if (!galesound::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying()) {
                std::exit(3);
            }
            // The null backend plays in real time; the frames deliver the end.
            for (int i = 0; i < 300 && finished == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                director->mainLoop();
            }
            if (finished != 1) {
                std::exit(4);
            }
            // Playing again, then the director's end.
            galesound::SimpleAudioEngine::getInstance()->playBackgroundMusic("music_short.wav", true);
            director->end();
            director->mainLoop();
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
            if (PlatformAudioEngine::liveEngine() || GSMusicPlayer::outputDevice()) {
                std::exit(5);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace gale::test

// The music player's streaming thread against the main thread, also run under ThreadSanitizer: the
// thread refills the queue while the main thread mixes the device and works the player, the end of
// playback reaches the main thread through pumpAll, and a player or output that goes while the
// thread runs is taken out of its walk first.
#include "audio/GSMusicPlayer.h"

#include "AudioTestSupport.h"

#include <chrono>
#include <thread>

namespace gale::test {
namespace {

class MusicPlayerThreadTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // A loopback device this test mixes itself, but refilled by the streaming thread as a real
        // device would be.
        GSAudioOutput output = loopbackOutput();
        output.renderedByCaller = false;
        GSMusicPlayer::setOutput(output);
    }
    void TearDown() override {
        GSMusicPlayer::releaseOutput();
        AudioTest::TearDown();
    }
};

TEST_F(MusicPlayerThreadTest, TheThreadRefillsWhileTheMainThreadMixesAndDeliversTheEnd) {
    std::unique_ptr<GSMusicPlayer> player = GSMusicPlayer::create(audioFixture("music_short.wav"));
    ASSERT_TRUE(player);
    int finished = 0;
    std::thread::id finishedOn;
    player->setFinishedCallback([&] {
        ++finished;
        finishedOn = std::this_thread::get_id();
    });
    player->setNumberOfLoops(1); // 0.4 s in all
    ASSERT_TRUE(player->play());
    int audible = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finished == 0 && std::chrono::steady_clock::now() < limit) {
        audible += render(GSMusicPlayer::outputDevice(), 512).audibleFrames();
        player->setVolume(1.0f);
        EXPECT_GE(player->currentTime(), 0.0);
        GSMusicPlayer::pumpAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(finishedOn, std::this_thread::get_id());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_GT(audible, framesOf(0.3)); // both plays of the file were streamed
}

TEST_F(MusicPlayerThreadTest, PlayersAndTheOutputGoWhileTheThreadRuns) {
    for (int round = 0; round < 5; ++round) {
        std::unique_ptr<GSMusicPlayer> first = GSMusicPlayer::create(audioFixture("music.flac"));
        std::unique_ptr<GSMusicPlayer> second = GSMusicPlayer::create(audioFixture("music_short.wav"));
        ASSERT_TRUE(first && second);
        first->setNumberOfLoops(-1);
        first->play();
        second->play();
        render(GSMusicPlayer::outputDevice(), 4096);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        first->pause();
        first->setCurrentTime(0.5);
        first->play();
        second.reset();
        render(GSMusicPlayer::outputDevice(), 4096);
        GSMusicPlayer::releaseOutput(); // the player still holds it
        first.reset();                  // the last holder: the thread is joined here
        EXPECT_EQ(GSMusicPlayer::outputDevice(), nullptr);
    }
}

} // namespace
} // namespace gale::test

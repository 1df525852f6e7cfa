// The audio manager's initialiser thread against the main thread, also run under ThreadSanitizer:
// made in the background, the main thread's first use waits for it and gets the same manager, and an
// end while it runs joins it first.
#include "audio/GSAudioManager.h"

#include "audio/GSNotificationCenter.h"
#include "audio/GSSoundEngine.h"

#include "AudioTestSupport.h"

#include <atomic>

namespace gale::test {
namespace {

class AudioManagerThreadTest : public AudioTest {};

TEST_F(AudioManagerThreadTest, TheMainThreadsFirstUseWaitsForTheInitialiser) {
    std::atomic<int> posts = 0;
    const auto token =
        GSNotificationCenter::defaultCenter().addObserver(kGSN_AudioManagerInitialised, [&posts] { ++posts; });
    GSAudioManager::initAsynchronously(3);
    GSAudioManager* manager = GSAudioManager::sharedManager(); // may run while the thread makes it
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(GSAudioManager::sharedManagerState(), 2);
    EXPECT_EQ(GSAudioManager::sharedManager(), manager);
    EXPECT_TRUE(manager->soundEngine()->functioning());
    GSAudioManager::end();
    EXPECT_EQ(posts, 1); // one manager was made
    GSNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(AudioManagerThreadTest, AnEndWhileTheInitialiserRunsJoinsIt) {
    for (int round = 0; round < 5; ++round) {
        GSAudioManager::initAsynchronously(1);
        GSAudioManager::end();
        EXPECT_EQ(GSAudioManager::sharedManagerState(), 0);
    }
}

} // namespace
} // namespace gale::test

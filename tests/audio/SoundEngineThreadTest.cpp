// The effects engine's background loader against the main thread, also run under ThreadSanitizer:
// buffers load while the main thread plays another one and reads the progress, and an engine that
// goes in the middle of a load joins its loader first.
#include "audio/GSSoundEngine.h"

#include "audio/GSBufferManager.h"
#include "audio/GSNotificationCenter.h"

#include "AudioTestSupport.h"

#include <atomic>
#include <thread>

namespace gale::test {
namespace {

class SoundEngineThreadTest : public AudioTest {};

TEST_F(SoundEngineThreadTest, BuffersLoadWhileTheMainThreadPlays) {
    std::shared_ptr<GSSoundEngine> engine = GSSoundEngine::create();
    ASSERT_TRUE(engine->loadBuffer(0, audioFixture("tone_mono16.wav")));
    std::atomic<int> posts = 0;
    const auto token =
        GSNotificationCenter::defaultCenter().addObserver(kGSN_AsynchLoadComplete, [&posts] { ++posts; });
    std::vector<GSBufferLoadRequest> requests;
    for (int id = 1; id <= 8; ++id) {
        requests.push_back({audioFixture(id % 2 ? "tone_stereo16.wav" : "tone.ogg"), id});
    }
    engine->loadBuffersAsynchronously(std::move(requests));
    float lastProgress = 0.0f;
    int plays = 0;
    while (posts == 0) {
        EXPECT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kGSPlayRefused);
        ++plays;
        const float progress = engine->asynchLoadProgress();
        EXPECT_GE(progress + 1e-6f, lastProgress > 0.99f ? 0.0f : lastProgress); // a new load starts at 0
        lastProgress = progress;
        render(engine->openALDevice(), 256);
    }
    EXPECT_GT(plays, 0);
    for (int id = 1; id <= 8; ++id) {
        EXPECT_TRUE(engine->validateBufferId(id)) << id;
    }
    GSNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(SoundEngineThreadTest, AnEngineEndedDuringALoadJoinsItsLoader) {
    for (int round = 0; round < 5; ++round) {
        std::shared_ptr<GSSoundEngine> engine = GSSoundEngine::create();
        engine->loadBuffersAsynchronously({{audioFixture("tone.mp3"), 0}, {audioFixture("tone.flac"), 70}});
        engine.reset(); // the loader may be at any step here
    }
}

} // namespace
} // namespace gale::test

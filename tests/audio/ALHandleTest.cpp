#include "audio/ALHandle.h"

#include "Loopback.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <gtest/gtest.h>

#include <utility>

namespace gale::test {
namespace {

TEST(ALHandleTest, OwnersDeleteOnceMoveAndRefuseToDropAQueuedBuffer) {
    GSAudioOutput output = loopbackOutput();
    detail::ALDevice device(output.openDevice());
    ASSERT_TRUE(device);
    detail::ALContext context(output.createContext(device.get(), kMixRate));
    ASSERT_TRUE(context);
    alcMakeContextCurrent(context.get());

    ALuint sourceName = 0;
    {
        detail::ALSource source = detail::makeALSource();
        sourceName = source.get();
        ASSERT_TRUE(alIsSource(sourceName));
        detail::ALSource moved = std::move(source);
        EXPECT_EQ(source.get(), 0u);
        EXPECT_EQ(moved.get(), sourceName);

        // A buffer queued on a source cannot be deleted: the owner keeps it until it is free.
        detail::ALBuffer buffer = detail::makeALBuffer();
        const short silence[64] = {};
        alBufferData(buffer.get(), AL_FORMAT_MONO16, silence, sizeof silence, kMixRate);
        const ALuint bufferName = buffer.get();
        alSourceQueueBuffers(moved.get(), 1, &bufferName);
        EXPECT_FALSE(buffer.reset());
        EXPECT_EQ(buffer.get(), bufferName);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        alSourcei(moved.get(), AL_BUFFER, 0);
        EXPECT_TRUE(buffer.reset());
        EXPECT_FALSE(alIsBuffer(bufferName));
    }
    EXPECT_FALSE(alIsSource(sourceName));
    // The context owner makes no context current before destroying the current one.
    context.reset();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

} // namespace
} // namespace gale::test

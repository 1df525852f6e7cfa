// Textures from system-font text on the headless GL context, through the platform's Device
// services: sizes at content scale 1 and 2, the premultiplied flag, and the GPU's side limit.
#include "platform/linux/LinuxDevice.h"

#include "core/Ref.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgramCache.h"
#include "renderer/Texture2D.h"
#include "support/RendererGLTest.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

class TextTextureTest : public test::RendererGLTest {
protected:
    void SetUp() override {
        RendererGLTest::SetUp();
        GLProgramCache::makeInstance(); // the textures take their program from it; the fixture ends it
        Device::setBackend(&_device);
    }
    void TearDown() override {
        Device::setBackend(nullptr);
        RendererGLTest::TearDown();
    }

    // A texture of `text` at content scale `scale`, or null when initWithString refused it.
    RefPtr<Texture2D> textTexture(const char* text, const FontDefinition& definition, float scale) {
        auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
        texture->setContentScaleFactor(scale);
        if (!texture->initWithString(text, definition)) {
            return nullptr;
        }
        return texture;
    }

    LinuxDevice _device;
};

TEST_F(TextTextureTest, TextureSizeFollowsTheContentScale) {
    FontDefinition definition;
    definition._fontName = "Helvetica";
    definition._fontSize = 20;
    const RefPtr<Texture2D> one = textTexture("AV", definition, 1.0f);
    const RefPtr<Texture2D> two = textTexture("AV", definition, 2.0f);
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(one->hasPremultipliedAlpha());
    EXPECT_EQ(one->getPixelsHigh(), one->getContentSize().height);
    // Hinted advances and kerning round per size, so twice the size is about twice the pixels.
    EXPECT_NEAR(two->getPixelsWide(), 2 * one->getPixelsWide(), 4);
    EXPECT_NEAR(two->getPixelsHigh(), 2 * one->getPixelsHigh(), 2);
    EXPECT_NEAR(two->getContentSize().width, one->getContentSize().width, 2);

    // A box in points is a box of twice the pixels at scale 2.
    definition._dimensions = Size(50, 40);
    const RefPtr<Texture2D> boxed = textTexture("AV", definition, 2.0f);
    ASSERT_TRUE(boxed);
    EXPECT_EQ(boxed->getPixelsWide(), 100);
    EXPECT_EQ(boxed->getPixelsHigh(), 80);
    EXPECT_EQ(boxed->getContentSize(), Size(50, 40));
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(TextTextureTest, ATextWiderThanTheGPUAllowsIsCutToTheLimit) {
    const int limit = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(limit, 0);
    FontDefinition definition;
    definition._fontSize = 10;
    definition._dimensions = Size(static_cast<float>(limit) + 3000, 0);
    const RefPtr<Texture2D> texture = textTexture("wide", definition, 1.0f);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelsWide(), limit);
    EXPECT_TRUE(expectNoGLError());
}

} // namespace
} // namespace gale

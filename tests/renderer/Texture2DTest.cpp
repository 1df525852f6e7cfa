/*
 * Tests pixel-format conversion on byte buffers, the format table, and Texture2D's uploads,
 * filtering and updates on the headless GL fixture. Conversion cases go through convert, which
 * copies out whatever buffer the converter returns and frees it when it is not the input. GL cases
 * count calls with GLRecorder, draw textures full screen through drawFullScreen and read pixels
 * back. Two tests change process-wide state, the Configuration's GPU facts and the default alpha
 * pixel format, and set it back before they end.
 */
#include "renderer/Texture2D.h"

#include "support/GLRecorder.h"
#include "support/RendererGLTest.h"
#include "TextureDraw.h"

#include "core/Mat4.h"
#include "renderer/Image.h"
#include "renderer/internal/GPUFacts.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gale {
namespace {

using Bytes = std::vector<unsigned char>;
using PF = PixelFormat;

// The converter returns the output buffer and its length through out and outLen. On pass-through,
// out points at the input itself, which must not be freed, so only a distinct buffer is released
// after copying.
Bytes convert(const Bytes& in, PF from, PF to, PF* result) {
    unsigned char* out = nullptr;
    std::int64_t outLen = 0;
    *result = Texture2D::convertDataToFormat(in.data(), static_cast<std::int64_t>(in.size()), from, to, &out, &outLen);
    Bytes bytes(out, out + outLen);
    if (out != in.data()) {
        std::free(out);
    }
    return bytes;
}

// A 16-bit pixel as two bytes, low byte first.
Bytes le16(std::uint16_t v) { return {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>(v >> 8)}; }

TEST(Texture2DConversion, EveryConverterAndPassThrough) {
    const Bytes rgba = {255, 128, 0, 255};
    const Bytes rgb = {255, 128, 0};
    const Bytes i8 = {200};
    const Bytes ai88 = {200, 100};
    struct Case {
        const char* name;
        const Bytes& in;
        PF from, to, expectedFormat;
        Bytes expected;
    };
    // Traced from rgba 255,128,0,255: 565 keeps 31, 32 and 0, so 31<<11 | 32<<5 = 0xFC00. 4444
    // keeps 15, 8, 0 and 15, giving 0xF80F, and 5A1 keeps 31, 16, 0 with alpha 1, giving 0xFC01.
    // Grey 151 equals 0.299 x 255 + 0.587 x 128 ≈ 151.4. I8 200 gives 12 (0xC) in each 4444 colour
    // nibble and 25 in each 5-bit field.
    const Case cases[] = {
        {"rgba->4444", rgba, PF::RGBA8888, PF::RGBA4444, PF::RGBA4444, le16(0xF80F)},
        {"rgba->5a1", rgba, PF::RGBA8888, PF::RGB5A1, PF::RGB5A1, le16(0xFC01)},
        {"rgba->565", rgba, PF::RGBA8888, PF::RGB565, PF::RGB565, le16(0xFC00)},
        {"rgba->i8", rgba, PF::RGBA8888, PF::I8, PF::I8, {151}},
        {"rgba->ai88", rgba, PF::RGBA8888, PF::AI88, PF::AI88, {151, 255}},
        {"rgba->rgb", rgba, PF::RGBA8888, PF::RGB888, PF::RGB888, {255, 128, 0}},
        {"rgba->a8", rgba, PF::RGBA8888, PF::A8, PF::A8, {255}},
        {"rgb->rgba", rgb, PF::RGB888, PF::RGBA8888, PF::RGBA8888, {255, 128, 0, 255}},
        {"rgb->565", rgb, PF::RGB888, PF::RGB565, PF::RGB565, le16(0xFC00)},
        {"rgb->i8", rgb, PF::RGB888, PF::I8, PF::I8, {151}},
        {"rgb->ai88", rgb, PF::RGB888, PF::AI88, PF::AI88, {151, 255}},
        {"rgb->4444", rgb, PF::RGB888, PF::RGBA4444, PF::RGBA4444, le16(0xF80F)},
        {"rgb->5a1", rgb, PF::RGB888, PF::RGB5A1, PF::RGB5A1, le16(0xFC01)},
        {"i8->rgba", i8, PF::I8, PF::RGBA8888, PF::RGBA8888, {200, 200, 200, 255}},
        {"i8->rgb", i8, PF::I8, PF::RGB888, PF::RGB888, {200, 200, 200}},
        {"i8->565", i8, PF::I8, PF::RGB565, PF::RGB565, le16((200 >> 3) << 11 | (200 >> 2) << 5 | (200 >> 3))},
        {"i8->ai88", i8, PF::I8, PF::AI88, PF::AI88, {200, 255}},
        {"i8->4444", i8, PF::I8, PF::RGBA4444, PF::RGBA4444, le16(0xCCCF)},
        {"i8->5a1", i8, PF::I8, PF::RGB5A1, PF::RGB5A1, le16(25 << 11 | 25 << 6 | 25 << 1 | 1)},
        {"ai88->rgba", ai88, PF::AI88, PF::RGBA8888, PF::RGBA8888, {200, 200, 200, 100}},
        {"ai88->rgb", ai88, PF::AI88, PF::RGB888, PF::RGB888, {200, 200, 200}},
        {"ai88->a8", ai88, PF::AI88, PF::A8, PF::A8, {100}},
        {"ai88->i8", ai88, PF::AI88, PF::I8, PF::I8, {200}},
        {"ai88->4444", ai88, PF::AI88, PF::RGBA4444, PF::RGBA4444, le16(0xCCC6)},
        {"ai88->5a1", ai88, PF::AI88, PF::RGB5A1, PF::RGB5A1, le16(25 << 11 | 25 << 6 | 25 << 1 | 0)},
        // Pairs without a converter keep the source bytes and format.
        {"rgb->a8", rgb, PF::RGB888, PF::A8, PF::RGB888, rgb},
        {"i8->a8", i8, PF::I8, PF::A8, PF::I8, i8},
        {"rgba->bgra", rgba, PF::RGBA8888, PF::BGRA8888, PF::RGBA8888, rgba},
        {"rgba->auto", rgba, PF::RGBA8888, PF::AUTO, PF::RGBA8888, rgba},
        {"rgba->rgba", rgba, PF::RGBA8888, PF::RGBA8888, PF::RGBA8888, rgba},
        {"565 source", le16(0xFC00), PF::RGB565, PF::RGBA8888, PF::RGB565, le16(0xFC00)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set to NONE first, so a converter that never writes the result shows up as a mismatch.
        PF result = PF::NONE;
        EXPECT_EQ(convert(c.in, c.from, c.to, &result), c.expected);
        EXPECT_EQ(result, c.expectedFormat);
    }
}

TEST(Texture2DConversion, ConvertsEveryWholePixel) {
    // Seven bytes hold two whole RGB pixels; the stray byte is dropped, not padded into a third
    // pixel.
    const Bytes rgb = {10, 20, 30, 40, 50, 60, 99}; // two pixels and a stray byte
    PF result = PF::NONE;
    EXPECT_EQ(convert(rgb, PF::RGB888, PF::RGBA8888, &result), (Bytes{10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST(Texture2DFormats, TableHoldsTheThirteenFormats) {
    const auto& table = Texture2D::getPixelFormatInfoMap();
    // Thirteen entries, with compressed formats such as ETC and S3TC DXT1 absent. AUTO has no bit
    // size.
    EXPECT_EQ(table.size(), 13u);
    EXPECT_EQ(table.count(PF::ETC), 0u);
    EXPECT_EQ(table.count(PF::S3TC_DXT1), 0u);
    EXPECT_EQ(table.at(PF::A8).alpha, false);
    EXPECT_EQ(table.at(PF::RGB5A1).type, static_cast<std::uint32_t>(GL_UNSIGNED_SHORT_5_5_5_1));
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::AUTO), 0u);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PF::RGB888), 24u);
}

class Texture2DTest : public test::RendererGLTest {
protected:
    // The caller owns the returned image and releases it. EXPECT_TRUE records a failed init
    // without stopping the test.
    static Image* rawImage(const Bytes& rgba, int w, int h, bool premultiplied = false) {
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<std::int64_t>(rgba.size()), w, h, 8, premultiplied));
        return image;
    }
};

TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowLength) {
    struct Case {
        const char* name;
        PF format;
        int w, h, bytesPerPixel, alignment;
    };
    // The expected alignment is the largest of 8, 4, 2 and 1 that divides the row's bytes. 3 x 3 =
    // 9 gives 1, 2 x 2 = 4 gives 4, 2 x 4 = 8 gives 8, and 1 x 2 = 2 gives 2.
    const Case cases[] = {{"3x3 rgb888", PF::RGB888, 3, 3, 3, 1},
                          {"2x2 rgb565", PF::RGB565, 2, 2, 2, 4},
                          {"2x2 rgba8888", PF::RGBA8888, 2, 2, 4, 8},
                          {"1x1 ai88", PF::AI88, 1, 1, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data(static_cast<size_t>(c.w * c.h * c.bytesPerPixel), 0x7F);
        test::GLRecorder recorder(true);
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(data.data(), static_cast<std::int64_t>(data.size()), c.format, c.w, c.h,
                                          Size::ZERO));
        // Exactly one pixelStorei with that alignment is issued during the upload.
        EXPECT_EQ(recorder.count("pixelStorei " + std::to_string(GL_UNPACK_ALIGNMENT) + " " +
                                 std::to_string(c.alignment)),
                  1);
        texture->release();
    }
    expectNoGLError();
}

// Each format is made from the same 2 x 2 RGBA image, drawn with nearest filtering and read back.
TEST_F(Texture2DTest, EachFormatDrawsItsTexels) {
    // The texels are opaque red, green at alpha 128, blue at alpha 0, and opaque white.
    const Bytes rgba = {255, 0, 0, 255, /**/ 0, 255, 0, 128, /**/ 0, 0, 255, 0, /**/ 255, 255, 255, 255};
    struct Case {
        const char* name;
        PF format;
        test::Rgba expected[4]; // top-left, top-right, bottom-left, bottom-right
    };
    // RGBA4444 keeps alpha 128 as 8 of 15, read back as 8 x 17 = 136. RGB5A1 turns alpha 128 into
    // 1 (255) and 0 into 0. Formats without alpha read 255. A8 reads black carrying the alpha. I8
    // and AI88 turn red, green and blue into greys of 76, 150 and 29.
    const Case cases[] = {
        {"rgba8888", PF::RGBA8888, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {255, 255, 255, 255}}},
        {"rgb888", PF::RGB888, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
        {"rgb565", PF::RGB565, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}},
        {"rgba4444", PF::RGBA4444, {{255, 0, 0, 255}, {0, 255, 0, 136}, {0, 0, 255, 0}, {255, 255, 255, 255}}},
        {"rgb5a1", PF::RGB5A1, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 0}, {255, 255, 255, 255}}},
        {"a8", PF::A8, {{0, 0, 0, 255}, {0, 0, 0, 128}, {0, 0, 0, 0}, {0, 0, 0, 255}}},
        {"i8", PF::I8, {{76, 76, 76, 255}, {150, 150, 150, 255}, {29, 29, 29, 255}, {255, 255, 255, 255}}},
        {"ai88", PF::AI88, {{76, 76, 76, 255}, {150, 150, 150, 128}, {29, 29, 29, 0}, {255, 255, 255, 255}}},
    };
    // One image serves every case. Each texture is released at the end of its case, and the image
    // after the loop.
    Image* image = rawImage(rgba, 2, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* texture = new Texture2D();
        ASSERT_TRUE(texture->initWithImage(image, c.format));
        EXPECT_EQ(texture->getPixelFormat(), c.format);
        test::drawFullScreen(texture);
        const test::Rgba got[4] = {pixel(16, 16), pixel(48, 16), pixel(16, 48), pixel(48, 48)};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            // A tolerance of 2 absorbs the rounding of reduced channel widths on readback.
            EXPECT_NEAR(got[i].r, c.expected[i].r, 2);
            EXPECT_NEAR(got[i].g, c.expected[i].g, 2);
            EXPECT_NEAR(got[i].b, c.expected[i].b, 2);
            EXPECT_NEAR(got[i].a, c.expected[i].a, 2);
        }
        texture->release();
    }
    image->release();
    expectNoGLError();
}

TEST_F(Texture2DTest, SizesFlagsAndDescription) {
    Bytes npot(3 * 5 * 4, 0xFF);
    // 3 x 5 is not a power of two. The image is marked premultiplied, which the texture then
    // reports.
    Image* image = rawImage(npot, 3, 5, true);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(image, PF::AUTO));
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelsHigh(), 5);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    EXPECT_FALSE(texture->hasMipmaps());
    // AUTO on this 8-bit RGBA image keeps 32 bits per pixel.
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 32u);
    EXPECT_NE(texture->getGLProgram(), nullptr);
    // Coordinates of 1.00 show the texture spans exactly the 3 x 5 image.
    EXPECT_EQ(texture->getDescription(), "<Texture2D | Name = " + std::to_string(texture->getName()) +
                                             " | Dimensions = 3 x 5 | Coordinates = (1.00, 1.00)>");
    texture->release();
    image->release();

    auto* big = new Texture2D();
    // Null data with length 0 still makes the 200 x 100 texture.
    ASSERT_TRUE(big->initWithData(nullptr, 0, PF::RGBA8888, 200, 100, Size::ZERO));
    EXPECT_EQ(big->getContentSize(), Size(200, 100));
    // Content size is the size in pixels divided by the scale factor: 200 x 100 at 2 gives 100 x
    // 50, while the size in pixels stays 200 x 100.
    big->setContentScaleFactor(2.0f);
    EXPECT_EQ(big->getContentSize(), Size(100, 50));
    EXPECT_EQ(big->getContentSizeInPixels(), Size(200, 100));
    big->setContentScaleFactor(0.0f); // refused
    EXPECT_EQ(big->getContentSize(), Size(100, 50));
    big->release();

    Bytes i8(4, 9);
    auto* intensity = new Texture2D();
    ASSERT_TRUE(intensity->initWithData(i8.data(), 4, PF::I8, 2, 2, Size::ZERO));
    EXPECT_EQ(intensity->getBitsPerPixelForFormat(), 8u);
    intensity->release();
}

TEST_F(Texture2DTest, FilteringFollowsTheAliasFlag) {
    // glBindTexture is called directly, bypassing the GL:: state cache, so the cache is
    // invalidated afterwards. Otherwise a later wrapped bind could take the old binding as current
    // and skip its call.
    auto filters = [](const Texture2D* texture) {
        GLint minFilter = 0, magFilter = 0;
        glBindTexture(GL_TEXTURE_2D, texture->getName());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        GL::invalidateStateCache();
        return std::pair<GLint, GLint>(minFilter, magFilter);
    };
    Bytes level0(4 * 4 * 4, 1), level1(2 * 2 * 4, 2), level2(4, 3);
    auto* single = new Texture2D();
    single->setAliasTexParameters(); // before any upload: recorded for the upload
    ASSERT_TRUE(single->initWithData(level0.data(), 64, PF::RGBA8888, 4, 4, Size::ZERO));
    EXPECT_EQ(filters(single), std::make_pair(GL_NEAREST, GL_NEAREST));
    {
        test::GLRecorder recorder(true);
        // With aliasing already set, a second call sends no texParameteri.
        single->setAliasTexParameters();
        EXPECT_EQ(recorder.count("texParameteri"), 0);
    }
    single->setAntiAliasTexParameters();
    EXPECT_EQ(filters(single), std::make_pair(GL_LINEAR, GL_LINEAR));
    single->release();

    // The levels are 4 x 4, 2 x 2 and 1 x 1 RGBA: 64, 16 and 4 bytes.
    Texture2D::MipmapInfo levels[3] = {{level0.data(), 64}, {level1.data(), 16}, {level2.data(), 4}};
    auto* mipmapped = new Texture2D();
    ASSERT_TRUE(mipmapped->initWithMipmaps(levels, 3, PF::RGBA8888, 4, 4));
    EXPECT_TRUE(mipmapped->hasMipmaps());
    // With mipmaps, the min filter takes the nearest level, linear within it by default and
    // nearest once aliased. The mag filter follows the same flag.
    EXPECT_EQ(filters(mipmapped), std::make_pair(GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR));
    mipmapped->setAliasTexParameters();
    EXPECT_EQ(filters(mipmapped), std::make_pair(GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST));
    mipmapped->release();
    expectNoGLError();
}

TEST_F(Texture2DTest, RefusedUploadsLeaveTheTextureAsItWas) {
    Bytes rgba(2 * 2 * 4, 0x80);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(rgba.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    const std::uint32_t name = texture->getName();
    // Taken from the real GPU info. The "GL refuses the size" case asks for one more than this.
    const int maxSize = Configuration::getInstance()->getMaxTextureSize();
    ASSERT_GT(maxSize, 0);

    {
        SCOPED_TRACE("short buffer");
        // 15 bytes are one short of 2 x 2 x 4.
        EXPECT_FALSE(texture->initWithData(rgba.data(), 15, PF::RGBA8888, 2, 2, Size::ZERO));
    }
    {
        SCOPED_TRACE("format without a GL form");
        EXPECT_FALSE(texture->initWithData(rgba.data(), 16, PF::ETC, 2, 2, Size::ZERO));
        EXPECT_FALSE(texture->initWithData(rgba.data(), 16, PF::NONE, 2, 2, Size::ZERO));
    }
    {
        SCOPED_TRACE("no level");
        EXPECT_FALSE(texture->initWithMipmaps(nullptr, 0, PF::RGBA8888, 2, 2));
    }
    {
        SCOPED_TRACE("GL refuses the size: the new name is deleted again");
        test::GLRecorder recorder(true);
        // One texture name is deleted: the one made for the refused attempt, not the texture's
        // existing name.
        EXPECT_FALSE(texture->initWithData(nullptr, 0, PF::RGBA8888, maxSize + 1, 1, Size::ZERO));
        EXPECT_EQ(recorder.count("deleteTextures 1 " + std::to_string(name)), 0);
        EXPECT_EQ(recorder.count("deleteTextures"), 1);
    }
    {
        SCOPED_TRACE("image over the maximum texture size: no GL texture is made");
        detail::GPUFacts facts;
        facts.extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        // Only the limit changes, to 8, and the real extensions are kept. The 9-pixel-wide image
        // is therefore refused before any texture is generated, and gatherGPUInfo then restores
        // the real facts for later tests.
        facts.maxTextureSize = 8;
        detail::recordGPUInfo(*Configuration::getInstance(), facts);
        Bytes wide(9 * 4, 0xFF);
        Image* image = rawImage(wide, 9, 1);
        test::GLRecorder recorder(true);
        EXPECT_FALSE(texture->initWithImage(image));
        EXPECT_EQ(recorder.count("genTextures"), 0);
        image->release();
        Configuration::getInstance()->gatherGPUInfo();
    }
    {
        SCOPED_TRACE("null image");
        EXPECT_FALSE(texture->initWithImage(nullptr));
    }
    // After every refusal, the texture keeps its first name, size and format.
    EXPECT_EQ(texture->getName(), name);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA8888);
    // Pending GL errors, such as one from the size GL refused, are cleared before the texture is
    // released.
    glErrorsClear();
    texture->release();
}

TEST_F(Texture2DTest, StaleGLErrorDoesNotFailAnUpload) {
    glEnable(0xFFFF); // leaves GL_INVALID_ENUM pending
    Bytes rgba(4, 0xFF);
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithData(rgba.data(), 4, PF::RGBA8888, 1, 1, Size::ZERO));
    texture->release();
}

TEST_F(Texture2DTest, UpdateWithDataReplacesARectangle) {
    Bytes red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    auto* texture = new Texture2D();
    EXPECT_FALSE(texture->updateWithData(red.data(), 0, 0, 1, 1)); // no GL texture yet
    ASSERT_TRUE(texture->initWithData(red.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    const Bytes blue = {0, 0, 255, 255};
    // Replaces the single texel at offset (1, 1) with blue. The probe at (48, 48) reads it, while
    // (16, 16) still reads the original red.
    ASSERT_TRUE(texture->updateWithData(blue.data(), 1, 1, 1, 1));
    test::drawFullScreen(texture);
    EXPECT_EQ(pixel(16, 16), (test::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(48, 48), (test::Rgba{0, 0, 255, 255}));
    texture->release();
    expectNoGLError();
}

TEST_F(Texture2DTest, DefaultAlphaPixelFormatAppliesToInitWithImage) {
    const Bytes rgba = {255, 128, 0, 255};
    Image* image = rawImage(rgba, 1, 1);
    // The default is process-wide. The test checks that it starts at AUTO and puts AUTO back, so
    // later tests see the same.
    ASSERT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PF::AUTO);
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    auto* texture = new Texture2D();
    // Called without a format, initWithImage takes the default set above, so the texture comes out
    // RGBA4444.
    ASSERT_TRUE(texture->initWithImage(image));
    EXPECT_EQ(texture->getPixelFormat(), PF::RGBA4444);
    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    texture->release();
    image->release();
}

} // namespace
} // namespace gale

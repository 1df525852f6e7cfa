/*
 * Checks that the director's texture cache loads images off the frame, hands each result to its
 * callback during a frame step, reports a file that cannot be loaded with a null texture, and does
 * not survive the director ending. A small PNG is written to a temporary directory first. Frames
 * are then driven until both callbacks have fired, and a fresh director is built to show its cache
 * starts empty.
 */
#include "scene/Director.h"

#include "core/FileUtils.h"
#include "renderer/Configuration.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/FrameDriver.h"
#include "support/DirectorGLTest.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace gale {
namespace {

class DirectorTextureCacheTest : public test::DirectorGLTest {};

TEST_F(DirectorTextureCacheTest, AsyncLoadIsDeliveredOnAFrameAndThePurgeDropsTheCache) {
    test::TempDir dir;
    // A 4×4 image at four bytes per pixel gives this 64-byte buffer, whose size is passed as the
    // data length below.
    const std::vector<unsigned char> rgba(4 * 4 * 4, 0x80);
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(rgba.data(), 64, 4, 4, 8));
    ASSERT_TRUE(image->saveToFile(dir.file("tile.png"), false));
    image->release();

    test::FrameDriver driver;
    TextureCache* cache = Director::getInstance()->getTextureCache();
    ASSERT_NE(cache, nullptr);
    Texture2D* delivered = nullptr;
    bool called = false;
    bool failedCalled = false;
    cache->addImageAsync(dir.file("tile.png"), [&](Texture2D* texture) {
        delivered = texture;
        called = true;
    });
    cache->addImageAsync(dir.file("none.png"), [&](Texture2D* texture) {
        EXPECT_EQ(texture, nullptr);
        failedCalled = true;
    });
    // Callbacks arrive only from a frame step, so frames are driven until both have fired. The
    // bound of 5000 steps with a 1 ms sleep each keeps a lost delivery from hanging the test.
    for (int i = 0; i < 5000 && !(called && failedCalled); ++i) {
        driver.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(called);
    EXPECT_TRUE(failedCalled);
    ASSERT_NE(delivered, nullptr);
    EXPECT_EQ(delivered->getPixelsWide(), 4);
    EXPECT_EQ(cache->getTextureForKey(dir.file("tile.png")), delivered);

    // A purge with a request still pending stops the loader; the next director has an empty cache.
    cache->addImageAsync(dir.file("tile2.png"), [](Texture2D*) { ADD_FAILURE() << "delivered after the purge"; });
    // A step follows end so that it takes effect before a new director is made, and the callback
    // for tile2.png must not run during it.
    Director::getInstance()->end();
    driver.step();
    TextureCache* fresh = test::makeDirector()->getTextureCache();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getTextureForKey(dir.file("tile.png")), nullptr);
}

} // namespace
} // namespace gale

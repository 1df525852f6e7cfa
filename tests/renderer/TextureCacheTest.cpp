#include "renderer/TextureCache.h"

#include "support/RendererGLTest.h"

#include "core/FileIO.h"
#include "core/FileUtils.h"
#include "core/Scheduler.h"
#include "renderer/Image.h"
#include "renderer/ImagePrefetch.h"
#include "renderer/Texture2D.h"
#include "renderer/internal/GPUFacts.h"
#include "support/TestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gale {
namespace {

// Files in a temporary search path: a.png and b.png (2 x 2 RGBA), broken.png (not an image).
class TextureCacheTest : public test::RendererGLTest {
protected:
    void SetUp() override {
        test::RendererGLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        writePng("a.png");
        writePng("b.png");
        std::ofstream(_dir.file("broken.png"), std::ios::binary) << "\x89PNG not really";
        FileUtils::getInstance()->setSearchPaths({_dir.path().string() + "/"});
        _scheduler = new Scheduler();
        _cache = new TextureCache(_scheduler);
    }
    void TearDown() override {
        if (_cache) {
            _cache->release();
            _scheduler->release();
        }
        FileUtils::destroyInstance();
        test::RendererGLTest::TearDown();
    }

    void writePng(const std::string& name) {
        const std::vector<unsigned char> rgba(2 * 2 * 4, 0xC0);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(rgba.data(), 16, 2, 2, 8));
        ASSERT_TRUE(image->saveToFile(_dir.file(name), false));
        image->release();
    }

    /// Runs scheduler frames until `done` or a generous limit (the loader thread needs real time).
    template <class Pred> int stepUntil(Pred done) {
        int frame = 0;
        for (; frame < 5000 && !done(); ++frame) {
            _scheduler->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return frame;
    }

    test::TempDir _dir;
    Scheduler* _scheduler = nullptr;
    TextureCache* _cache = nullptr;
};

TEST_F(TextureCacheTest, SharesTexturesByFullPath) {
    Texture2D* first = _cache->addImage("a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(_cache->addImage("a.png"), first);
    EXPECT_EQ(_cache->addImage(_dir.file("a.png")), first);
    EXPECT_EQ(_cache->getTextureForKey("a.png"), first);
    EXPECT_EQ(_cache->getTextureForKey(_dir.file("a.png")), first);
    EXPECT_EQ(first->getReferenceCount(), 1u); // the cache's reference only
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 1>");

    _cache->removeTextureForKey("nothing.png");
    EXPECT_EQ(_cache->getTextureForKey("a.png"), first);
    _cache->removeTextureForKey("a.png");
    EXPECT_EQ(_cache->getTextureForKey("a.png"), nullptr);

    ASSERT_NE(_cache->addImage("a.png"), nullptr);
    ASSERT_NE(_cache->addImage("b.png"), nullptr);
    _cache->removeAllTextures();
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, FailedLoadsCacheNothing) {
    EXPECT_EQ(_cache->addImage("missing.png"), nullptr);
    EXPECT_EQ(_cache->addImage(""), nullptr);
    EXPECT_EQ(_cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(_cache->addImage(nullptr, "key"), nullptr);

    // An image the GPU cannot hold: the upload fails and the key stays free.
    detail::GPUFacts facts;
    facts.extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    facts.maxTextureSize = 8;
    detail::recordGPUInfo(*Configuration::getInstance(), facts);
    const std::vector<unsigned char> row(9 * 4, 0xFF);
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(row.data(), static_cast<std::int64_t>(row.size()), 9, 1, 8));
    EXPECT_EQ(_cache->addImage(image, "wide"), nullptr);
    EXPECT_EQ(_cache->getTextureForKey("wide"), nullptr);
    Configuration::getInstance()->gatherGPUInfo();
    const std::vector<unsigned char> one(4, 0xFF);
    auto* small = new Image();
    ASSERT_TRUE(small->initWithRawData(one.data(), 4, 1, 1, 8));
    EXPECT_EQ(_cache->getDescription(), "<TextureCache | Number of textures = 0>");

    Texture2D* keyed = _cache->addImage(small, "key");
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(_cache->addImage(image, "key"), keyed); // a known key ignores the image
    EXPECT_EQ(keyed->getPixelsWide(), 1);
    image->release();
    small->release();
}

TEST_F(TextureCacheTest, TakesEachPrefetchedImageOnceAndReadsTheRestItself) {
    int reads = 0;
    auto* cache = new TextureCache(_scheduler, [&reads](const std::string& fullPath) {
        ++reads;
        return readFileData(fullPath);
    });
    {
        ImagePrefetch prefetch;
        prefetch.start({"a.png", "broken.png", "missing.png", "b.png", "a.png"});
        ImagePrefetch::install(&prefetch);
        Texture2D* a = cache->addImage("a.png");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->getPixelsWide(), 2);
        EXPECT_EQ(reads, 0); // decoded ahead
        EXPECT_EQ(cache->addImage("broken.png"), nullptr);
        EXPECT_EQ(reads, 0); // failed ahead: not read again
        EXPECT_EQ(cache->addImage("missing.png"), nullptr);
        cache->removeTextureForKey("a.png");
        ASSERT_NE(cache->addImage("a.png"), nullptr);
        EXPECT_EQ(reads, 1); // handed over once only
        ImagePrefetch::install(nullptr);
    } // b.png, never taken, is released with the prefetch
    ASSERT_NE(cache->addImage("b.png"), nullptr);
    EXPECT_EQ(reads, 2);
    cache->release();
}

TEST_F(TextureCacheTest, ReportsEachTextureAndTheTotal) {
    const std::vector<unsigned char> rgba(256 * 256 * 4, 0x10);
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<std::int64_t>(rgba.size()), 256, 256, 8));
    Texture2D* texture = _cache->addImage(image, "big");
    ASSERT_NE(texture, nullptr);
    image->release();
    EXPECT_EQ(_cache->getCachedTextureInfo(),
              "\"big\" rc=1 id=" + std::to_string(texture->getName()) +
                  " 256 x 256 @ 32 bpp => 256 KB\n"
                  "TextureCache dumpDebugInfo: 1 textures, for 256 KB (0.25 MB)\n");
}

// The cache gives its content scale to the textures it holds and to those it makes later.
TEST_F(TextureCacheTest, ContentScaleGoesToEveryCachedTexture) {
    Texture2D* before = _cache->addImage("a.png");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->getContentSize(), Size(2, 2));
    _cache->setContentScaleFactor(2.0f);
    EXPECT_EQ(before->getContentSize(), Size(1, 1));
    Texture2D* after = _cache->addImage("b.png");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->getContentSize(), Size(1, 1));
    EXPECT_EQ(after->getContentSizeInPixels(), Size(2, 2));
    _cache->setContentScaleFactor(-1.0f); // refused
    EXPECT_EQ(_cache->getContentScaleFactor(), 2.0f);
}

// The loader thread's suite: ./test.sh runs it under ThreadSanitizer too.
class TextureCacheThreadTest : public TextureCacheTest {};

TEST_F(TextureCacheThreadTest, AsyncLoadsArriveOnTheSchedulerInRequestOrder) {
    std::vector<std::pair<std::string, Texture2D*>> delivered;
    const auto mainThread = std::this_thread::get_id();
    auto record = [&](const std::string& tag) {
        return [&, tag](Texture2D* texture) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            delivered.emplace_back(tag, texture);
        };
    };
    _cache->addImageAsync("a.png", record("a1"));
    _cache->addImageAsync("a.png", record("a2"));
    _cache->addImageAsync("broken.png", record("broken"));
    _cache->addImageAsync("missing.png", record("missing"));
    EXPECT_TRUE(delivered.empty()); // nothing before a frame runs
    stepUntil([&] { return delivered.size() == 4; });

    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered[0].first, "a1");
    EXPECT_EQ(delivered[1].first, "a2");
    EXPECT_NE(delivered[0].second, nullptr);
    EXPECT_EQ(delivered[1].second, delivered[0].second); // decoded once, one texture
    EXPECT_EQ(delivered[2], std::make_pair(std::string("broken"), static_cast<Texture2D*>(nullptr)));
    EXPECT_EQ(delivered[3], std::make_pair(std::string("missing"), static_cast<Texture2D*>(nullptr)));
    EXPECT_EQ(_cache->getTextureForKey("a.png"), delivered[0].second);
    EXPECT_EQ(_cache->getTextureForKey("broken.png"), nullptr);

    // Every request delivered: the per-frame delivery is unscheduled, and a cached file calls back at once.
    Texture2D* immediate = nullptr;
    _cache->addImageAsync("a.png", [&](Texture2D* texture) { immediate = texture; });
    EXPECT_EQ(immediate, delivered[0].second);
}

TEST_F(TextureCacheThreadTest, AsyncLoadOfAFileCachedMeanwhileHandsOverTheCachedTexture) {
    Texture2D* delivered = nullptr;
    bool called = false;
    _cache->addImageAsync("b.png", [&](Texture2D* texture) {
        delivered = texture;
        called = true;
    });
    Texture2D* sync = _cache->addImage("b.png");
    ASSERT_NE(sync, nullptr);
    stepUntil([&] { return called; });
    EXPECT_EQ(delivered, sync);
    EXPECT_EQ(sync->getReferenceCount(), 1u);
}

// The second request shares the first one's decode; removing the texture in between must not turn a
// good file into a null delivery.
TEST_F(TextureCacheThreadTest, AsyncLoadSharingARemovedTextureStillDelivers) {
    std::vector<Texture2D*> delivered;
    _cache->addImageAsync("a.png", [&](Texture2D* texture) {
        delivered.push_back(texture);
        _cache->removeTextureForKey("a.png");
    });
    _cache->addImageAsync("a.png", [&](Texture2D* texture) { delivered.push_back(texture); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // both requests reach the loader first
    stepUntil([&] { return delivered.size() == 2; });
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_NE(delivered[1], nullptr);
    EXPECT_EQ(_cache->getTextureForKey("a.png"), delivered[1]);
}

TEST_F(TextureCacheThreadTest, UnbindAllKeepsTheTextureButDropsTheCallback) {
    bool called = false;
    _cache->addImageAsync("a.png", [&](Texture2D*) { called = true; });
    // Give the loader ample time to decode (no frame runs meanwhile), unbinding what it has queued.
    for (int i = 0; i < 1000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        _cache->unbindAllImageAsync();
    }
    stepUntil([&] { return _cache->getTextureForKey("a.png") != nullptr; });
    EXPECT_NE(_cache->getTextureForKey("a.png"), nullptr);
    EXPECT_FALSE(called);
}

TEST_F(TextureCacheThreadTest, DestroyingWithPendingRequestsJoinsTheLoader) {
    for (int i = 0; i < 20; ++i) {
        _cache->addImageAsync(i % 2 ? "a.png" : "b.png", [](Texture2D*) { ADD_FAILURE() << "delivered after quit"; });
    }
    _cache->release();
    _cache = new TextureCache(_scheduler);
    _scheduler->update(1.0f / 60.0f); // nothing left scheduled for the old cache
}

// Names are resolved once on the main thread; the given reader then gets the full path, on the main
// thread for a synchronous load and on the loader thread for an asynchronous one.
TEST_F(TextureCacheThreadTest, EveryReadGoesThroughTheGivenReaderWithTheFullPath) {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> reads;
    bool failReads = false; // written before any request that reads it
    auto* cache = new TextureCache(_scheduler, [&](const std::string& fullPath) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            reads.emplace_back(fullPath, std::this_thread::get_id());
        }
        return failReads ? Data() : readFileData(fullPath);
    });
    const auto mainThread = std::this_thread::get_id();
    ASSERT_NE(cache->addImage("a.png"), nullptr);
    std::vector<Texture2D*> delivered;
    cache->addImageAsync("b.png", [&](Texture2D* texture) { delivered.push_back(texture); });
    stepUntil([&] { return delivered.size() == 1; });
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_NE(delivered[0], nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[0], std::make_pair(_dir.file("a.png"), mainThread));
        EXPECT_EQ(reads[1].first, _dir.file("b.png"));
        EXPECT_NE(reads[1].second, mainThread);
    }

    // A reader that cannot read: nothing is cached and the asynchronous load delivers null.
    cache->removeAllTextures();
    failReads = true;
    EXPECT_EQ(cache->addImage("a.png"), nullptr);
    cache->addImageAsync("a.png", [&](Texture2D* texture) { delivered.push_back(texture); });
    stepUntil([&] { return delivered.size() == 2; });
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1], nullptr);
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    cache->release();
}

} // namespace
} // namespace gale

// A screen capture as the game makes one: a render texture of the 540 x 960 window is created, the
// scene's content (1,000 turned sprites of a patterned texture covering the window) is visited between
// begin and end, and the frame is drawn by the director on the headless GLES2 context. Measured three
// ways: the frame alone, the frame with the capture read back into an image, and the frame with the
// capture saved as a PNG under the writable folder. Wall time: the read-back waits for llvmpipe's
// drawing threads.
#include "core/FileUtils.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "renderer/Image.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "scene/draw/RenderTexture.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"
#include "BenchSurface.h"
#include "CountingNew.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace gale;

constexpr int kWidth = 540; // window, frame buffer and capture, in points and pixels
constexpr int kHeight = 960;
constexpr int kSprites = 1000;
constexpr int kTextureSide = 64;

enum Mode { FRAME_ONLY = 0, READ_BACK = 1, PNG_FILE = 2 };

// A texture with a colour ramp and a fine pattern, so the PNG encoder has real work.
Texture2D* patternTexture() {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(kTextureSide * kTextureSide * 4);
    for (int y = 0; y < kTextureSide; ++y) {
        for (int x = 0; x < kTextureSide; ++x) {
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4),
                                     static_cast<std::uint8_t>((x ^ y) * 8), 255});
        }
    }
    return test::textureFromPixels("capture-pattern", kTextureSide, kTextureSide, rgba);
}

void BM_RenderTextureCapture(benchmark::State& state) {
    const auto mode = static_cast<Mode>(state.range(0));
    bench::BenchSurface surface(state, kWidth, kHeight);
    if (!surface.ok()) {
        return;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error) / "gale-capture-bench";
    std::filesystem::create_directories(folder, error);
    {
        test::FrameDriver driver;
        Director* director = test::startDirectorWithGLView(Size(kWidth, kHeight));
        FileUtils::getInstance()->setWritablePath(folder.string() + "/");
        Scene* scene = Scene::create();
        Node* content = test::GroupNode::create();
        scene->addChild(content);
        Texture2D* texture = patternTexture();
        for (int i = 0; i < kSprites; ++i) { // 25 columns by 40 rows, overlapping, over the whole window
            Sprite* sprite = Sprite::createWithTexture(texture);
            sprite->setPosition(static_cast<float>(i % 25) * kWidth / 25.0f + 10.0f,
                                static_cast<float>(i / 25) * kHeight / 40.0f + 12.0f);
            sprite->setRotation(static_cast<float>(i % 7) * 13.0f);
            content->addChild(sprite);
        }
        director->runWithScene(scene);
        driver.step();

        std::int64_t savedBytes = 0;
        std::int64_t allocations = 0;
        for (auto _ : state) {
            const long before = gAllocations.load(std::memory_order_relaxed);
            RefPtr<RenderTexture> capture;
            if (mode != FRAME_ONLY) {
                capture = RenderTexture::create(kWidth, kHeight);
                capture->beginWithClear(0, 0, 0, 1);
                content->visit();
                capture->end();
            }
            if (mode == PNG_FILE) {
                capture->saveToFile("capture.png", false, [&](RenderTexture*, const std::string& path) {
                    savedBytes += static_cast<std::int64_t>(std::filesystem::file_size(path, error));
                });
            }
            driver.step();
            if (mode == READ_BACK) {
                Image* image = capture->newImage();
                benchmark::DoNotOptimize(image->getData());
                image->release();
            }
            glFinish();
            allocations += gAllocations.load(std::memory_order_relaxed) - before;
        }
        const auto iterations = static_cast<double>(state.iterations());
        state.counters["allocs_per_capture"] = benchmark::Counter(static_cast<double>(allocations) / iterations);
        if (mode == PNG_FILE) {
            state.counters["png_bytes"] = benchmark::Counter(static_cast<double>(savedBytes) / iterations);
        }
        test::purgeDirector();
    }
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_RenderTextureCapture)
    ->ArgName("mode")
    ->Arg(FRAME_ONLY)
    ->Arg(READ_BACK)
    ->Arg(PNG_FILE)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();

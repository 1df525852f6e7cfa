// CPU cost of a director frame with 10,000 moving sprites of one texture on the headless GLES2
// context: the per-frame update moves every sprite, then the scene is visited, sorted, batched and
// drawn into a frame buffer object. Run self-rendered (one quad command each, merged by the
// renderer) and under a sprite batch node (one atlas, one batch command).
#include "core/Ref.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "support/FrameDriver.h"
#include "support/SpriteScenes.h"
#include "BenchSurface.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace gale;

constexpr int kSprites = 10000;
constexpr int kSide = 256; // window and frame buffer, in points and pixels

// Moves every sprite of the group a little each frame, wrapping inside the window.
class Mover : public Node {
public:
    static Mover* create(Node* group) {
        auto* mover = new Mover();
        mover->init();
        mover->_group = group;
        mover->autorelease();
        return mover;
    }
    void update(float dt) override {
        for (Node* child : _group->getChildren()) {
            Vec2 p = child->getPosition() + Vec2(40.0f * dt, 25.0f * dt);
            if (p.x > kSide) {
                p.x -= kSide;
            }
            if (p.y > kSide) {
                p.y -= kSide;
            }
            child->setPosition(p);
        }
    }

private:
    Node* _group = nullptr; // borrowed: a sibling in the same scene
};

void BM_SpriteFrame(benchmark::State& state) {
    const bool batched = state.range(0) != 0;
    bench::BenchSurface surface(state, kSide, kSide);
    if (!surface.ok()) {
        return;
    }
    {
        test::FrameDriver driver;
        Director* director = test::startDirectorWithGLView(Size(kSide, kSide));
        // A 16 x 16 sheet of four 8 x 8 frames; each sprite shows one of them.
        std::vector<std::uint8_t> pixels(16 * 16 * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>(i * 7);
        }
        Texture2D* sheet = test::textureFromPixels("bench-sheet", 16, 16, pixels);
        Scene* scene = Scene::create();
        Node* group = test::addSpriteGrid(scene, sheet, Rect(0, 0, 8, 8), kSprites, Size(kSide, kSide), batched);
        for (std::ptrdiff_t i = 0; i < group->getChildrenCount(); ++i) {
            const float x = static_cast<float>(i % 2) * 8;
            const float y = static_cast<float>((i / 2) % 2) * 8;
            static_cast<Sprite*>(group->getChildren().at(i))->setTextureRect(Rect(x, y, 8, 8));
        }
        Mover* mover = Mover::create(group);
        scene->addChild(mover);
        mover->scheduleUpdate();
        director->runWithScene(scene);
        driver.step(2); // the scene enters; the first frame builds the atlas

        std::int64_t drawCalls = 0;
        for (auto _ : state) {
            driver.step();
            drawCalls += director->getRenderer()->getDrawnBatches();
        }
        glFinish();
        state.SetItemsProcessed(state.iterations() * kSprites);
        state.counters["draw_calls_per_frame"] =
            benchmark::Counter(static_cast<double>(drawCalls) / static_cast<double>(state.iterations()));
        state.counters["sprites"] = kSprites;
        test::purgeDirector();
    }
}
BENCHMARK(BM_SpriteFrame)->ArgName("batched")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The skeleton runtime's per-frame and load costs on a generated figure: 64 bones in a tree, three IK
// constraints (one one-bone, two two-bone), 40 slots (38 regions, a 100-vertex mesh and a 100-vertex
// skinned mesh) and three animations keying rotation, translation and scale of every bone with Bezier
// curves. A counting operator new (which the runtime's allocation hooks go through) checks that a frame
// allocates nothing. Textures are stand-ins: no GL is involved.
#include "skeleton/Animation.h"
#include "skeleton/AnimationState.h"
#include "skeleton/Atlas.h"
#include "skeleton/Bone.h"
#include "skeleton/Json.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonJson.h"
#include "BriefRun.h"
#include "CountingNew.h"
#include "SkeletonFigure.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

// The replacements pair malloc with free themselves; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"


namespace {

using namespace skel;
using namespace skel::bench;

int gTexture;
void createTexture(skAtlasPage* page, const char*) {
    page->rendererObject = &gTexture;
    page->width = 256;
    page->height = 256;
}
void disposeTexture(skAtlasPage*) {}

// The figure loaded once per key count, with one skeleton and a state playing a0, a1, a2 on tracks 0-2.
struct Figure {
    skAtlas* atlas = nullptr;
    skSkeletonData* data = nullptr;
    skSkeleton* skeleton = nullptr;
    skAnimationStateData* stateData = nullptr;
    skAnimationState* state = nullptr;

    Figure(int keysPerTimeline, int tracks) {
        static const skTextureHooks hooks{createTexture, disposeTexture};
        skAtlas_setTextureHooks(&hooks);
        std::string atlasText = figureAtlas();
        atlas = skAtlas_create(atlasText.data(), static_cast<int>(atlasText.size()), "", nullptr);
        skSkeletonJson* json = skSkeletonJson_create(atlas);
        data = skSkeletonJson_readSkeletonData(json, figureJson(keysPerTimeline).c_str());
        if (!data) std::fprintf(stderr, "figure: %s\n", json->error);
        skSkeletonJson_dispose(json);
        skeleton = skSkeleton_create(data);
        stateData = skAnimationStateData_create(data);
        state = skAnimationState_create(stateData);
        for (int t = 0; t < tracks; ++t) skAnimationState_setAnimation(state, t, data->animations[t], 1);
    }
    ~Figure() {
        skAnimationState_dispose(state);
        skAnimationStateData_dispose(stateData);
        skSkeleton_dispose(skeleton);
        skSkeletonData_dispose(data);
        skAtlas_dispose(atlas);
    }
};

void reportAllocations(benchmark::State& state, long before) {
    state.counters["allocs_per_frame"] = static_cast<double>(gAllocations - before) /
                                         static_cast<double>(state.iterations());
}

void BM_WorldTransform(benchmark::State& state) {
    Figure figure(10, 0);
    long before = gAllocations;
    for (auto _ : state) {
        skSkeleton_updateWorldTransform(figure.skeleton);
        benchmark::DoNotOptimize(figure.skeleton->bones[kBones - 1]->worldX);
    }
    reportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_WorldTransform);

// Three tracks, each keying every bone's rotation, translation and scale (576 timelines a frame).
void BM_AnimationApply(benchmark::State& state) {
    Figure figure(static_cast<int>(state.range(0)), 3);
    long before = gAllocations;
    for (auto _ : state) {
        skAnimationState_update(figure.state, 1 / 60.0f);
        skAnimationState_apply(figure.state, figure.skeleton);
    }
    reportAllocations(state, before);
    state.SetItemsProcessed(state.iterations() * 3 * kBones * 3);
}
BENCHMARK(BM_AnimationApply)->ArgsProduct({gale::bench::sizes({10, 100, 1000})});

// A whole figure frame: clock, animation state and world transform, with one or three tracks.
void BM_FigureFrame(benchmark::State& state) {
    Figure figure(10, static_cast<int>(state.range(0)));
    long before = gAllocations;
    for (auto _ : state) {
        skSkeleton_update(figure.skeleton, 1 / 60.0f);
        skAnimationState_update(figure.state, 1 / 60.0f);
        skAnimationState_apply(figure.state, figure.skeleton);
        skSkeleton_updateWorldTransform(figure.skeleton);
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_FigureFrame)->Arg(1)->Arg(3);

// Reading the figure (10 keys per timeline) and its atlas, as a restart does.
void BM_LoadFigure(benchmark::State& state) {
    static const skTextureHooks hooks{createTexture, disposeTexture};
    skAtlas_setTextureHooks(&hooks);
    const std::string atlasText = figureAtlas();
    const std::string json = figureJson(10);
    for (auto _ : state) {
        skAtlas* atlas = skAtlas_create(atlasText.data(), static_cast<int>(atlasText.size()), "", nullptr);
        skSkeletonJson* reader = skSkeletonJson_create(atlas);
        skSkeletonData* data = skSkeletonJson_readSkeletonData(reader, json.c_str());
        benchmark::DoNotOptimize(data);
        skSkeletonData_dispose(data);
        skSkeletonJson_dispose(reader);
        skAtlas_dispose(atlas);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(json.size() + atlasText.size()));
    state.counters["json_bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_LoadFigure)->Unit(benchmark::kMillisecond);

void BM_JsonParse(benchmark::State& state) {
    const std::string json = figureJson(100);
    for (auto _ : state) {
        Json* root = Json_create(json.c_str());
        benchmark::DoNotOptimize(root);
        Json_dispose(root);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(json.size()));
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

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
#include "CountingNew.h"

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

constexpr int kBones = 64;
constexpr int kSlots = 40;
constexpr int kRegions = 8;
constexpr int kMeshVertices = 100;

std::string number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Bone i hangs under (i - 1) / 2; the last three are IK targets under the root.
int parentOf(int bone) {
    return bone >= kBones - 3 ? 0 : (bone - 1) / 2;
}

std::string figureAtlas() {
    std::string text = "figure.png\nsize: 256,256\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (int i = 0; i < kRegions; ++i) {
        text += "r" + std::to_string(i) + "\n  rotate: " + (i % 2 ? "true" : "false") + "\n  xy: " +
                std::to_string(i * 32) + ", 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n";
    }
    return text;
}

std::string keys(int count, const char* value, int salt) {
    std::string text = "[";
    for (int k = 0; k < count; ++k) {
        float time = static_cast<float>(k) / static_cast<float>(count > 1 ? count - 1 : 1);
        float v = static_cast<float>((k * 7 + salt) % 11) - 5;
        if (k) text += ",";
        text += "{\"time\":" + number(time);
        if (std::string(value) == "angle") text += ",\"angle\":" + number(v * 10);
        else text += ",\"x\":" + number(1 + v / 20) + ",\"y\":" + number(1 - v / 30);
        text += ",\"curve\":[0.25,0,0.75,1]}";
    }
    return text + "]";
}

std::string figureJson(int keysPerTimeline) {
    std::string json = "{\"skeleton\":{\"width\":100,\"height\":200},\"bones\":[";
    for (int i = 0; i < kBones; ++i) {
        if (i) json += ",";
        json += "{\"name\":\"b" + std::to_string(i) + "\"";
        if (i) json += ",\"parent\":\"b" + std::to_string(parentOf(i)) + "\",\"x\":" + number(3 + i % 5) +
                       ",\"y\":" + number(i % 3) + ",\"rotation\":" + number(static_cast<float>(i * 13 % 90));
        json += ",\"length\":8}";
    }
    json += "],\"ik\":[{\"name\":\"k0\",\"bones\":[\"b3\",\"b7\"],\"target\":\"b61\"},"
            "{\"name\":\"k1\",\"bones\":[\"b4\",\"b9\"],\"target\":\"b62\",\"bendPositive\":false},"
            "{\"name\":\"k2\",\"bones\":[\"b5\"],\"target\":\"b63\",\"mix\":0.5}],\"slots\":[";
    for (int i = 0; i < kSlots; ++i) {
        if (i) json += ",";
        std::string attachment = i == 38 ? "mesh" : i == 39 ? "skinned" : "r" + std::to_string(i % kRegions);
        json += "{\"name\":\"s" + std::to_string(i) + "\",\"bone\":\"b" + std::to_string(i) +
                "\",\"attachment\":\"" + attachment + "\"}";
    }
    json += "],\"skins\":{\"default\":{";
    for (int i = 0; i < 38; ++i) {
        std::string name = "r" + std::to_string(i % kRegions);
        json += "\"s" + std::to_string(i) + "\":{\"" + name + "\":{\"width\":16,\"height\":16}},";
    }
    std::string vertices, uvs, triangles, weighted;
    for (int v = 0; v < kMeshVertices; ++v) {
        float x = static_cast<float>(v % 10), y = static_cast<float>(v / 10);
        vertices += (v ? "," : "") + number(x) + "," + number(y);
        uvs += (v ? "," : "") + number(x / 10) + "," + number(y / 10);
        weighted += std::string(v ? "," : "") + "2,1," + number(x) + "," + number(y) + ",0.5,2," + number(x) + "," +
                    number(y) + ",0.5";
    }
    for (int t = 0; t < kMeshVertices - 2; ++t)
        triangles += (t ? "," : "") + std::to_string(t) + "," + std::to_string(t + 1) + "," + std::to_string(t + 2);
    json += "\"s38\":{\"mesh\":{\"type\":\"mesh\",\"path\":\"r0\",\"vertices\":[" + vertices + "],\"uvs\":[" + uvs +
            "],\"triangles\":[" + triangles + "]}},";
    json += "\"s39\":{\"skinned\":{\"type\":\"skinnedmesh\",\"path\":\"r1\",\"vertices\":[" + weighted +
            "],\"uvs\":[" + uvs + "],\"triangles\":[" + triangles + "]}}}},";
    json += "\"events\":{\"step\":{}},\"animations\":{";
    for (int a = 0; a < 3; ++a) {
        if (a) json += ",";
        json += "\"a" + std::to_string(a) + "\":{\"bones\":{";
        for (int b = 0; b < kBones; ++b) {
            if (b) json += ",";
            json += "\"b" + std::to_string(b) + "\":{\"rotate\":" + keys(keysPerTimeline, "angle", a + b) +
                    ",\"translate\":" + keys(keysPerTimeline, "xy", a * 3 + b) +
                    ",\"scale\":" + keys(keysPerTimeline, "xy", a * 5 + b) + "}";
        }
        json += "},\"events\":[{\"time\":0.25,\"name\":\"step\"},{\"time\":0.75,\"name\":\"step\"}]}";
    }
    return json + "}}";
}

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
BENCHMARK(BM_AnimationApply)->Arg(10)->Arg(100)->Arg(1000);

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

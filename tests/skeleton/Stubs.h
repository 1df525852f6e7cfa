// Test doubles for the skeleton runtime: page textures without GL (a fixed size per page name).
#pragma once

#include "skeleton/Atlas.h"

#include <map>
#include <string>

namespace skel {
struct skSkeleton;
struct skSkeletonData;
} // namespace skel

namespace skel::test {

/// Installs texture hooks for its lifetime: each page gets a fake texture of the size given for its
/// file name (64x64 by default), or none for a name mapped to 0x0. Counts live textures.
class StubTextures {
public:
    explicit StubTextures(std::map<std::string, std::pair<int, int>> sizes = {});
    ~StubTextures();
    StubTextures(const StubTextures&) = delete;
    StubTextures& operator=(const StubTextures&) = delete;

    int live() const { return _live; }

private:
    static void create(skAtlasPage* page, const char* path);
    static void dispose(skAtlasPage* page);
    static StubTextures* s_current;
    std::map<std::string, std::pair<int, int>> _sizes;
    int _live = 0;
};

/// The fixture skeleton loaded with stub textures: atlas, data and one instance, disposed together.
struct FixtureSkeleton {
    FixtureSkeleton();
    ~FixtureSkeleton();
    FixtureSkeleton(const FixtureSkeleton&) = delete;
    FixtureSkeleton& operator=(const FixtureSkeleton&) = delete;

    StubTextures textures{{{"fixture.png", {64, 64}}, {"fixture2.png", {16, 16}}}};
    skAtlas* atlas = nullptr;
    skSkeletonData* data = nullptr;
    skSkeleton* skeleton = nullptr;
};

/// Full path of a file under tests/fixtures/skeleton.
std::string skeletonFixture(const std::string& name);
/// The whole file as text ("" when it cannot be read).
std::string readText(const std::string& path);

} // namespace skel::test

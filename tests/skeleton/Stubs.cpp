/*
 * Gives the atlas page textures a size without GL, and loads the fixture skeleton. Because the
 * create and dispose hooks are static, they reach the active StubTextures through s_current, so
 * one instance at a time serves the hooks. FixtureSkeleton's textures member is built before its
 * constructor body runs, so the hooks are in place when the atlas loads.
 */
#include "Stubs.h"

#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonJson.h"

#include "support/TestSupport.h"

#include <fstream>
#include <sstream>

namespace skel::test {

// Set and cleared by the StubTextures constructor and destructor; the static hooks read sizes and
// counts through it.
StubTextures* StubTextures::s_current = nullptr;

StubTextures::StubTextures(std::map<std::string, std::pair<int, int>> sizes) : _sizes(std::move(sizes)) {
    s_current = this;
    skTextureHooks hooks{create, dispose};
    skAtlas_setTextureHooks(&hooks);
}

StubTextures::~StubTextures() {
    skAtlas_setTextureHooks(nullptr);
    s_current = nullptr;
}

void StubTextures::create(skAtlasPage* page, const char* path) {
    std::string name = path;
    std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    // A name not in the map gets 64x64, and "fixture2.png" gets 16x16; a 0 width leaves the page
    // untouched and uncounted.
    std::pair<int, int> size{64, 64};
    auto it = s_current->_sizes.find(name);
    if (it != s_current->_sizes.end()) size = it->second;
    if (size.first == 0) return;
    page->rendererObject = s_current;
    page->width = size.first;
    page->height = size.second;
    ++s_current->_live;
}

void StubTextures::dispose(skAtlasPage* page) {
    // Only pages this instance marked are counted down, so pages skipped for a 0 width leave
    // live() unchanged.
    if (page->rendererObject == s_current) --s_current->_live;
}

FixtureSkeleton::FixtureSkeleton() {
    atlas = skAtlas_createFromFile(skeletonFixture("fixture.atlas").c_str(), nullptr);
    skSkeletonJson* json = skSkeletonJson_create(atlas);
    data = skSkeletonJson_readSkeletonDataFile(json, skeletonFixture("fixture.json").c_str());
    skSkeletonJson_dispose(json);
    if (data) skeleton = skSkeleton_create(data);
}

FixtureSkeleton::~FixtureSkeleton() {
    skSkeleton_dispose(skeleton);
    skSkeletonData_dispose(data);
    skAtlas_dispose(atlas);
}

std::string skeletonFixture(const std::string& name) {
    return gale::test::fixturePath("skeleton/" + name);
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace skel::test

// The catalogue against the shipped resources: every character's skeleton, atlas and pictures under
// the paths the catalogue gives, and the scenery sheet switch on the sprite-frame cache.
#include "model/ThemeManager.h"

#include "../save/SaveTestSupport.h"

#include "core/FileUtils.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "skeleton/Atlas.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonJson.h"
#include "support/DirectorGLTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// GALE_RESOURCE_DIR comes from the build and points at the shipped resources; every path below is
// built from it.
const std::string kRoot = GALE_RESOURCE_DIR "/";

// Returns the key names of the sheet's "frames" dictionary. If that entry is missing or is not a
// map, the set is empty.
std::set<std::string> framesOf(const std::string& plist) {
    std::set<std::string> names;
    const gale::ValueMap sheet = gale::FileUtils::getInstance()->getValueMapFromFile(kRoot + plist);
    if (const auto frames = sheet.find("frames");
        frames != sheet.end() && frames->second.getType() == gale::Value::Type::MAP) {
        for (const auto& entry : frames->second.asValueMap()) {
            names.insert(entry.first);
        }
    }
    return names;
}

// SetUp stops early when the base test was skipped and otherwise searches the resource root.
// _folder is declared before _store, so it exists when _store is opened. The fixed seed makes the
// ThemeManager's random choices the same on every run.
class CharacterResourcesTest : public gale::test::DirectorGLTest {
protected:
    void SetUp() override {
        gale::test::DirectorGLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        gale::FileUtils::getInstance()->setSearchPaths({kRoot});
    }
    savetest::SaveFolder _folder;
    std::unique_ptr<savetest::CountingStore> _store = _folder.open();
    std::mt19937 _engine{5};
};

// Every theme needs its chooser picture in theme.plist and a locked picture only from id 2 up.
// Each atlas page file must exist under heros/, and the skeleton must load with all seven
// animations; id 7 also needs "with_hat".
TEST_F(CharacterResourcesTest, EveryCharacterHasItsSkeletonAnimationsAndPictures) {
    ThemeManager themes(*_store, _engine);
    const std::set<std::string> chooserFrames = framesOf("theme.plist");
    const char* animations[] = {"normal_walk", "eyes_open", "eyes_close", "jump", "falling", "elec", "rush"};
    for (ThemeType id = 0; id < ThemeManager::kThemeCount; ++id) {
        const Theme& theme = themes.getTheme(id);
        SCOPED_TRACE(theme.key);
        EXPECT_EQ(chooserFrames.count(theme.getImagePath()), 1u);
        if (id >= 2) {
            EXPECT_EQ(chooserFrames.count(theme.getLockedImagePath()), 1u);
        }
        skel::skAtlas* atlas = skel::skAtlas_createFromFile((kRoot + theme.getAtlasPath()).c_str(), nullptr);
        ASSERT_NE(atlas, nullptr);
        for (skel::skAtlasPage* page = atlas->pages; page; page = page->next) {
            EXPECT_TRUE(std::filesystem::is_regular_file(kRoot + "heros/" + page->name)) << page->name;
        }
        skel::skSkeletonJson* json = skel::skSkeletonJson_create(atlas);
        skel::skSkeletonData* data =
            skel::skSkeletonJson_readSkeletonDataFile(json, (kRoot + theme.getSkeletonJsonPath()).c_str());
        // On a failed load, the reader's error text, when present, is printed with the failure.
        ASSERT_NE(data, nullptr) << (json->error ? json->error : "");
        for (const char* name : animations) {
            EXPECT_NE(skel::skSkeletonData_findAnimation(data, name), nullptr) << name;
        }
        if (id == 7) {
            EXPECT_NE(skel::skSkeletonData_findAnimation(data, "with_hat"), nullptr);
        }
        // The skeleton data is freed before the reader, and the reader before the atlas it was
        // created with.
        skel::skSkeletonData_dispose(data);
        skel::skSkeletonJson_dispose(json);
        skel::skAtlas_dispose(atlas);
    }
}

TEST_F(CharacterResourcesTest, TheScenerySheetReplacesEveryOtherThemesFrames) {
    gale::SpriteFrameCache* cache = gale::SpriteFrameCache::getInstance();
    ThemeManager themes(*_store, _engine);
    // A frame that only one sheet has, for each sheet that has one, and a frame every sheet has.
    std::map<std::string, std::string> onlyIn;
    // common begins as sheet 0's frames and is narrowed to the names that every sheet has. onlyIn
    // keeps, for each sheet, the first frame that no other sheet has.
    std::set<std::string> common = framesOf(ThemeManager::mapThemeSheet(0));
    for (MapThemeType type = 0; type < ThemeManager::kMapThemeCount; ++type) {
        const std::string sheet = ThemeManager::mapThemeSheet(type);
        const std::set<std::string> frames = framesOf(sheet);
        std::erase_if(common, [&](const std::string& frame) { return frames.count(frame) == 0; });
        for (const std::string& frame : frames) {
            bool unique = true;
            for (MapThemeType other = 0; other < ThemeManager::kMapThemeCount; ++other) {
                const std::string otherSheet = ThemeManager::mapThemeSheet(other);
                unique = unique && (otherSheet == sheet || framesOf(otherSheet).count(frame) == 0);
            }
            if (unique) {
                onlyIn[sheet] = frame;
                break;
            }
        }
    }
    // At least four sheets need a frame of their own, and at least one frame must be shared by all
    // of them.
    ASSERT_GE(onlyIn.size(), 4u);
    ASSERT_FALSE(common.empty());
    const std::string shared = *common.begin();
    std::set<gale::Texture2D*> sharedPages;

    // Lucas (night), then the astronaut (universe), then the pirate (the default sheet again).
    for (ThemeType id : {7, 17, 15}) {
        SCOPED_TRACE(id);
        themes.setCurrentTheme(id);
        themes.loadMapThemeSpriteSheet(*cache);
        const std::string current = ThemeManager::mapThemeSheet(themes.getCurrentMapThemeType());
        for (const auto& [sheet, frame] : onlyIn) {
            // A sheet's own frame must be in the cache exactly when that sheet is current, so
            // loading a sheet removes the frames of the others.
            EXPECT_EQ(cache->getSpriteFrameByName(frame) != nullptr, sheet == current) << frame;
        }
        // A name every sheet has comes from the current sheet's page, not the first one loaded.
        gale::SpriteFrame* frame = cache->getSpriteFrameByName(shared);
        ASSERT_NE(frame, nullptr);
        sharedPages.insert(frame->getTexture());
    }
    // Three different textures for the shared name show that each load replaced its frame with the
    // new sheet's page.
    EXPECT_EQ(sharedPages.size(), 3u);
}

} // namespace

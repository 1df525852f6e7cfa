// The game's resources as the engine's own loaders read them: every sheet with every frame the game
// names, the batch pages, the loose images, the skeletons with their animations and atlas regions,
// the particle systems, the sounds and the course archive.
#include "Inventory.h"
#include "CourseArchive.h"

#include "audio/GSSoundFile.h"
#include "core/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/particles/ParticleSystemQuad.h"
#include "skeleton/Animation.h"
#include "skeleton/Atlas.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonJson.h"
#include "support/DirectorGLTest.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace gale {
namespace {

// The macro is pasted next to a string literal, so it must itself be a string literal. Every path
// below is this root joined to a name relative to it.
const std::string kRoot = GALE_RESOURCE_DIR "/";

// Fixture for the tests that need the renderer's loaders. Bare names such as "particle/x.plist" or
// a sheet's plist resolve against the resource root.
class ResourceLintTest : public test::DirectorGLTest {
protected:
    // The base setup runs first. If it skipped the test, the search paths are left alone and the
    // test body does not run.
    void SetUp() override {
        test::DirectorGLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        FileUtils::getInstance()->setSearchPaths({kRoot});
    }
};

// Returns the key set of the plist's "frames" dictionary. If that entry is absent or is not a map,
// the set is empty, and a caller comparing it with an inventory then sees every expected frame as
// missing.
std::set<std::string> frameNamesInPlist(const std::string& plist) {
    std::set<std::string> names;
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(plist);
    auto frames = dict.find("frames");
    if (frames != dict.end() && frames->second.getType() == Value::Type::MAP) {
        for (const auto& entry : frames->second.asValueMap()) {
            names.insert(entry.first);
        }
    }
    return names;
}

// For each sheet in the inventory, the plist's frame names must equal the inventory's list, with
// no extras and no gaps. Each frame must resolve through the cache to one shared texture page and
// fit inside it, and the frames listed as batched must sit on the batch key frame's page.
TEST_F(ResourceLintTest, EverySheetHoldsExactlyItsFramesOnOnePageWithTheBatchesTogether) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    for (const test::SheetInventory& sheet : test::sheetInventory()) {
        SCOPED_TRACE(sheet.plist);
        const std::set<std::string> expected(sheet.frames.begin(), sheet.frames.end());
        EXPECT_EQ(frameNamesInPlist(sheet.plist), expected);

        // Loading through the cache reads the sheet the way the game does. The check above reads
        // the raw plist only.
        cache->addSpriteFramesWithFile(sheet.plist);
        Texture2D* page = nullptr;
        for (const std::string& name : sheet.frames) {
            SpriteFrame* frame = cache->getSpriteFrameByName(name);
            ASSERT_NE(frame, nullptr) << name;
            ASSERT_NE(frame->getTexture(), nullptr) << name;
            // The first frame's texture becomes the sheet's page, and every later frame is
            // compared against it.
            if (!page) page = frame->getTexture();
            EXPECT_EQ(frame->getTexture(), page) << name << " is not on the sheet's one page";
            Rect r = frame->getRect();
            // A rotated frame's rect keeps its unrotated size, so its footprint on the page is
            // swapped. A 20×50 rect that is rotated takes 50 pixels across and 20 down, so
            // origin.x + 50 must not pass the page width.
            float w = frame->isRotated() ? r.size.height : r.size.width;
            float h = frame->isRotated() ? r.size.width : r.size.height;
            EXPECT_GE(r.origin.x, 0) << name;
            EXPECT_GE(r.origin.y, 0) << name;
            EXPECT_LE(r.origin.x + w, page->getPixelsWide()) << name;
            EXPECT_LE(r.origin.y + h, page->getPixelsHigh()) << name;
            // The untrimmed height has to be at least 4 pixels for every named frame.
            EXPECT_GE(frame->getOriginalSize().height, 4) << name;
        }
        // Sheets with an empty batch key have no batching rule to check.
        if (!sheet.batchKey.empty()) {
            // The batch key frame's texture is the reference page for every name in `batched`.
            Texture2D* batchPage = cache->getSpriteFrameByName(sheet.batchKey)->getTexture();
            for (const std::string& name : sheet.batched) {
                EXPECT_EQ(cache->getSpriteFrameByName(name)->getTexture(), batchPage)
                    << name << " must share the page of " << sheet.batchKey;
            }
        }
        // Unloading here keeps one sheet's frames from answering a later sheet's lookups. Without
        // it, a name missing from a later sheet could still find a stale frame left by an earlier
        // one.
        cache->removeSpriteFramesFromFile(sheet.plist);
    }
}

// Every frame name in every sheet that can be loaded at the same time is recorded with the sheet
// that first held it. A second sheet holding the same name fails and names both sheets.
TEST_F(ResourceLintTest, SheetsLoadedTogetherShareNoFrameName) {
    // One of each small/big pair and one map theme are loaded at a time, so only they may repeat names.
    std::map<std::string, std::string> owner;
    for (const test::SheetInventory& sheet : test::sheetInventory()) {
        const std::string& p = sheet.plist;
        // `rfind(prefix, 0) == 0` tests for a prefix. Every "theme_" sheet except the default is
        // skipped, along with the small title and UI sheets, so only the default theme and the big
        // variants take part.
        if (p == "title_small.plist" || p == "ui_small.plist" ||
            (p.rfind("theme_", 0) == 0 && p != "theme_default.plist")) {
            continue;
        }
        for (const std::string& name : frameNamesInPlist(p)) {
            // `emplace` leaves an existing entry in place and returns false. `it->second` is then
            // the sheet that claimed the name first.
            auto [it, fresh] = owner.emplace(name, p);
            EXPECT_TRUE(fresh) << name << " is in both " << it->second << " and " << p;
        }
    }
}

// Each loose image is decoded from its full path and must be at least its inventory size in both
// dimensions.
TEST_F(ResourceLintTest, EveryLooseImageDecodes) {
    for (const test::LooseImage& loose : test::looseImages()) {
        Image image;
        ASSERT_TRUE(image.initWithImageFile(kRoot + loose.file)) << loose.file;
        EXPECT_GE(image.getWidth(), loose.minWidth) << loose.file;
        EXPECT_GE(image.getHeight(), loose.minHeight) << loose.file;
    }
}

// Each listed particle plist must build a system with a texture and a positive duration of at most
// 3 seconds.
TEST_F(ResourceLintTest, EveryParticleSystemMakesAnEmitterThatEnds) {
    const char* names[] = {"rush_effect", "elec_smoke", "box_knock", "fireworks_1",
                           "fireworks_2", "fireworks_3", "fireworks_4", "new_hero"};
    for (const char* name : names) {
        std::string path = std::string("particle/") + name + ".plist";
        ParticleSystemQuad* system = ParticleSystemQuad::create(path);
        ASSERT_NE(system, nullptr) << path;
        EXPECT_NE(system->getTexture(), nullptr) << path;
        EXPECT_GT(system->getDuration(), 0) << path;
        EXPECT_LE(system->getDuration(), 3) << path; // auto-removed systems must stop emitting
    }
}

// ---------------------------------------------------------------- skeletons

struct PageLoader {
    // Texture hook for atlas pages: the page image is decoded into an Image, which becomes the
    // page's rendererObject and supplies its size. When decoding fails, the Image is released and
    // rendererObject stays empty, which loadSkeleton reports as a missing page image.
    static void create(skel::skAtlasPage* page, const char* path) {
        auto* image = new Image();
        if (!image->initWithImageFile(path)) {
            image->release();
            return;
        }
        page->rendererObject = image;
        page->width = image->getWidth();
        page->height = image->getHeight();
    }
    // Releases only the pages whose image decoded.
    static void dispose(skel::skAtlasPage* page) {
        if (page->rendererObject) static_cast<Image*>(page->rendererObject)->release();
    }
};

// Owns one loaded skeleton's atlas and data, and frees both when it goes out of scope. The data is
// disposed before the atlas it was read against.
struct LoadedSkeleton {
    skel::skAtlas* atlas = nullptr;
    skel::skSkeletonData* data = nullptr;
    std::string error;
    ~LoadedSkeleton() {
        if (data) skel::skSkeletonData_dispose(data);
        if (atlas) skel::skAtlas_dispose(atlas);
    }
};

// Reads `<stem>.atlas`, then `<stem>.json` against that atlas, and fills `out`. Errors overwrite
// one another, so a JSON error replaces a page error, and among several missing pages only the
// last is named. `data` can be non-null even with an error set, so callers check both.
void loadSkeleton(const std::string& stem, LoadedSkeleton& out) {
    out.atlas = skel::skAtlas_createFromFile((kRoot + stem + ".atlas").c_str(), nullptr);
    if (!out.atlas) {
        out.error = "atlas unreadable";
        return;
    }
    // Each page's image was decoded by the texture hook while the atlas loaded, so an empty
    // rendererObject marks a page whose image failed.
    for (skel::skAtlasPage* page = out.atlas->pages; page; page = page->next) {
        if (!page->rendererObject) out.error = std::string("page image missing: ") + page->name;
    }
    skel::skSkeletonJson* json = skel::skSkeletonJson_create(out.atlas);
    out.data = skel::skSkeletonJson_readSkeletonDataFile(json, (kRoot + stem + ".json").c_str());
    if (json->error) out.error = json->error;
    skel::skSkeletonJson_dispose(json);
}

// Installs the page hooks before each test and clears them after, so atlases read here decode
// their pages into Images. Atlases loaded outside these tests are left unaffected.
class SkeletonLintTest : public ::testing::Test {
protected:
    void SetUp() override {
        skel::skTextureHooks hooks{PageLoader::create, PageLoader::dispose};
        skel::skAtlas_setTextureHooks(&hooks);
    }
    void TearDown() override { skel::skAtlas_setTextureHooks(nullptr); }
};

// Each character's skeleton must parse cleanly and hold the required animations. Only the two eye
// animations may key the "eyes" slot. "jump" must last from 0.8 to 1.0 seconds, and the "pole"
// bone must stay in place while walking.
TEST_F(SkeletonLintTest, EveryCharacterParsesWithTheGamesAnimationsAndHoldsThePoleLevel) {
    const char* required[] = {"normal_walk", "eyes_open", "eyes_close", "jump", "falling", "elec", "rush"};
    for (const std::string& key : test::characterKeys()) {
        if (key == "night") continue; // wears luke's skeleton
        SCOPED_TRACE(key);
        LoadedSkeleton s;
        loadSkeleton("heros/" + key, s);
        ASSERT_NE(s.data, nullptr) << s.error;
        EXPECT_EQ(s.error, "");
        for (const char* name : required) {
            EXPECT_NE(skel::skSkeletonData_findAnimation(s.data, name), nullptr) << name;
        }
        // The eye animations play on the lowest track, so any other animation keying the eyes would hide them.
        const int eyes = skel::skSkeletonData_findSlotIndex(s.data, "eyes");
        ASSERT_GE(eyes, 0);
        for (int i = 0; i < s.data->animationsCount; ++i) {
            const skel::skAnimation* animation = s.data->animations[i];
            const std::string name = animation->name;
            if (name == "eyes_open" || name == "eyes_close") continue;
            for (int k = 0; k < animation->timelinesCount; ++k) {
                const skel::skTimeline* timeline = animation->timelines[k];
                // Any other timeline type keeps -1. Since `eyes` is at least 0, such a timeline
                // can never match it.
                int slot = -1;
                if (timeline->type == skel::SK_TIMELINE_ATTACHMENT) {
                    slot = reinterpret_cast<const skel::skAttachmentTimeline*>(timeline)->slotIndex;
                } else if (timeline->type == skel::SK_TIMELINE_COLOR) {
                    slot = reinterpret_cast<const skel::skColorTimeline*>(timeline)->boneIndex;
                }
                EXPECT_NE(slot, eyes) << name << " keys the eyes";
            }
        }
        skel::skAnimation* jump = skel::skSkeletonData_findAnimation(s.data, "jump");
        ASSERT_NE(jump, nullptr);
        EXPECT_GE(jump->duration, 0.8f);
        EXPECT_LE(jump->duration, 1.0f);

        // The hit tests assume the pole's middle at (0, 65), level, while walking.
        skel::skSkeleton* skeleton = skel::skSkeleton_create(s.data);
        skel::skAnimation* walk = skel::skSkeletonData_findAnimation(s.data, "normal_walk");
        // At each sample time the walk pose is applied fully (alpha 1, no event list) and world
        // transforms are recomputed. The pole must then sit within 0.01 of (0, 65), and its m10
        // entry must stay near 0.
        for (float t : {0.0f, 0.15f, 0.3f, 0.45f}) {
            skel::skAnimation_apply(walk, skeleton, t, t, 1, nullptr);
            skel::skSkeleton_updateWorldTransform(skeleton);
            skel::skBone* pole = skel::skSkeleton_findBone(skeleton, "pole");
            ASSERT_NE(pole, nullptr);
            EXPECT_NEAR(pole->worldX, 0, 0.01) << t;
            EXPECT_NEAR(pole->worldY, 65, 0.01) << t;
            EXPECT_NEAR(pole->m10, 0, 0.001) << t;
        }
        // The skeleton is freed here; its data is freed with `s` at the end of the loop body.
        skel::skSkeleton_dispose(skeleton);
    }
    // The loop skips "night", so luke's skeleton is loaded once more to check that it also carries
    // "with_hat".
    LoadedSkeleton luke;
    loadSkeleton("heros/luke", luke);
    ASSERT_NE(luke.data, nullptr);
    EXPECT_NE(skel::skSkeletonData_findAnimation(luke.data, "with_hat"), nullptr);
}

// Both skeletons need animations box1 to box5, each within its own length range: 7 to 8.5 seconds
// for the doll and 1.5 to 2 seconds for the gift.
TEST_F(SkeletonLintTest, PrizeMachineAndGiftBoxPlayEveryDraw) {
    struct Case {
        const char* stem;
        float minLength, maxLength;
    };
    for (const Case& c : {Case{"doll", 7.0f, 8.5f}, Case{"gift", 1.5f, 2.0f}}) {
        SCOPED_TRACE(c.stem);
        LoadedSkeleton s;
        loadSkeleton(c.stem, s);
        ASSERT_NE(s.data, nullptr) << s.error;
        EXPECT_EQ(s.error, "");
        for (int i = 1; i <= 5; ++i) {
            std::string name = "box" + std::to_string(i);
            skel::skAnimation* animation = skel::skSkeletonData_findAnimation(s.data, name.c_str());
            ASSERT_NE(animation, nullptr) << name;
            EXPECT_GE(animation->duration, c.minLength) << name;
            EXPECT_LE(animation->duration, c.maxLength) << name;
        }
    }
}

// ---------------------------------------------------------------- sounds

TEST(SoundLintTest, EverySoundDecodesAtAboutItsLength) {
    // The decoded length is worked out from the PCM size: bytes / (channels × bytes per sample ×
    // sample rate). For example, 88200 bytes of 16-bit stereo at 22050 Hz give 88200 / (2 × 2 ×
    // 22050) = 1.0 second.
    struct Case {
        const char* file;
        double minSeconds, maxSeconds;
    };
    const Case cases[] = {
        {"sfx/click.mp3", 0.02, 0.2},       {"sfx/elec.mp3", 0.7, 1.5},        {"sfx/almost_1.mp3", 0.3, 0.7},
        {"sfx/almost_2.mp3", 0.3, 0.7},     {"sfx/almost_3.mp3", 0.3, 0.7},    {"sfx/jump.mp3", 0.3, 0.6},
        {"sfx/hit.mp3", 0.1, 0.6},          {"sfx/dropping.mp3", 1.4, 2.2},    {"sfx/nb.mp3", 1.5, 2.5},
        {"sfx/coin.mp3", 0.1, 0.35},        {"sfx/rush.mp3", 0.7, 1.3},        {"sfx/doll_runing.mp3", 4.5, 5.5},
        {"sfx/openbox_wow.mp3", 0.7, 1.3},  {"sfx/coininput.mp3", 0.7, 1.3},   {"bg.mp3", 8, 60},
        {"select_hero.mp3", 8, 60},
    };
    for (const Case& c : cases) {
        GSDecodedSound sound = GSDecodeSoundFile(kRoot + c.file);
        ASSERT_TRUE(sound.ok()) << c.file;
        // Any format other than the two stereo ones counts as one channel, and any format other
        // than the two 8-bit ones counts as 2 bytes per sample.
        const int channels = (sound.format == AL_FORMAT_STEREO16 || sound.format == AL_FORMAT_STEREO8) ? 2 : 1;
        const int bytes = (sound.format == AL_FORMAT_MONO8 || sound.format == AL_FORMAT_STEREO8) ? 1 : 2;
        const double seconds = double(sound.pcm.size()) / (channels * bytes * sound.sampleRate);
        EXPECT_GE(seconds, c.minSeconds) << c.file;
        EXPECT_LE(seconds, c.maxSeconds) << c.file;
    }
}

// ---------------------------------------------------------------- course archive

void expectEveryEntryValidAndPassable(const std::string& path) {
    // Entries are read from the zip into a map from entry name to content.
    std::map<std::string, std::string> entries;
    ASSERT_TRUE(test::readZipEntries(path, entries)) << path;
    // All eight named entries must exist and pass both checks. Because ASSERT_NE returns from this
    // helper, the first missing entry ends the checks for the names after it.
    for (const char* name : {"all.json", "d1.json", "d2.json", "d3.json", "d4.json", "d5.json", "d6.json", "d7.json"}) {
        SCOPED_TRACE(name);
        auto it = entries.find(name);
        ASSERT_NE(it, entries.end());
        std::string why;
        // `why` carries the validator's reason into the failure message.
        EXPECT_TRUE(test::validCourseEntry(it->second, &why)) << why;
        EXPECT_TRUE(test::passableCourseEntry(it->second, &why)) << why;
    }
}

// The archive the game ships.
TEST(CourseArchiveLintTest, EveryEntryOfMapsDatIsValidAndPassable) {
    expectEveryEntryValidAndPassable(kRoot + "maps.dat");
}

// The archive docs/course_example.py writes from the course server's docs keeps the same rules.
TEST(CourseArchiveLintTest, TheDocsExampleCourseIsValidAndPassable) {
    // The path comes from a build macro.
    expectEveryEntryValidAndPassable(GALE_EXAMPLE_COURSE);
}

// `validCourseEntry` has to accept the good cases and reject each case that breaks one rule.
// `passableCourseEntry` has to reject the two close placements below.
TEST(CourseArchiveLintTest, TheValidationCatchesEachBrokenRule) {
    // A single well-formed pattern. Most cases below change one field from this shape.
    const std::string good = R"({"lvl":0,"weight":1,"name":"a","offset":600,"tail":100,"objects":[{"t":7,"offset":0,"l":true}]})";
    struct Case {
        const char* what;
        std::string json;
        bool valid;
    };
    const Case cases[] = {
        {"one good pattern", "[" + good + "]", true},
        {"not an array", "{}", false},
        {"empty", "[]", false},
        {"level 1 without level 0",
         R"([{"lvl":1,"weight":1,"name":"a","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]}])", false},
        {"level 0 only with weight 0",
         R"([{"lvl":0,"weight":0,"name":"a","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":true}]}])", false},
        {"type 8", R"([{"lvl":0,"weight":1,"name":"a","offset":0,"tail":500,"objects":[{"t":8,"offset":0,"l":true}]}])",
         false},
        {"no objects", R"([{"lvl":0,"weight":1,"name":"a","offset":0,"tail":500,"objects":[]}])", false},
        {"negative gap",
         R"([{"lvl":0,"weight":1,"name":"a","offset":0,"tail":500,"objects":[{"t":7,"offset":-5,"l":true}]}])", false},
        {"negative tail",
         R"([{"lvl":0,"weight":1,"name":"a","offset":0,"tail":-1,"objects":[{"t":7,"offset":0,"l":true}]}])", false},
        {"side not a bool",
         R"([{"lvl":0,"weight":1,"name":"a","offset":0,"tail":500,"objects":[{"t":7,"offset":0,"l":1}]}])", false},
        {"not JSON", "[{", false},
        {"two objects in 200",
         R"([{"lvl":0,"weight":1,"name":"a","offset":100,"tail":20,"objects":[{"t":7,"offset":50,"l":true},)"
         R"({"t":7,"offset":30,"l":true}]}])",
         true},
        {"one object in 62.5",
         R"([{"lvl":0,"weight":1,"name":"a","offset":62.5,"tail":0,"objects":[{"t":7,"offset":0,"l":true}]}])", true},
        {"one object in 62",
         R"([{"lvl":0,"weight":1,"name":"a","offset":62,"tail":0,"objects":[{"t":7,"offset":0,"l":true}]}])", false},
        {"9 coins within 500",
         R"([{"lvl":0,"weight":1,"name":"a","offset":600,"tail":0,"objects":[{"t":7,"offset":0,"l":true},)"
         R"({"t":7,"offset":62,"l":true},{"t":7,"offset":62,"l":true},{"t":7,"offset":62,"l":true},)"
         R"({"t":7,"offset":62,"l":true},{"t":7,"offset":62,"l":true},{"t":7,"offset":62,"l":true},)"
         R"({"t":7,"offset":62,"l":true},{"t":7,"offset":62,"l":true}]}])",
         false},
    };
    // Each case's label and the validator's reason are printed whenever the verdict differs from
    // `valid`.
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(test::validCourseEntry(c.json, &why), c.valid) << c.what << ": " << why;
    }
    std::string why;
    const std::string tooClose =
        R"([{"lvl":0,"weight":1,"name":"a","offset":600,"tail":100,"objects":[{"t":4,"offset":0,"l":true},{"t":5,"offset":100,"l":false}]}])";
    // A type 4 object and a type 5 object on opposite sides, 100 apart, must be judged impassable.
    EXPECT_FALSE(test::passableCourseEntry(tooClose, &why));
    const std::string ballsTooClose =
        R"([{"lvl":0,"weight":1,"name":"a","offset":600,"tail":100,"objects":[{"t":3,"offset":0,"l":false},{"t":3,"offset":200,"l":false}]}])";
    // Two type 3 objects on the same side, 200 apart, must also be judged impassable.
    EXPECT_FALSE(test::passableCourseEntry(ballsTooClose, &why));
}

} // namespace
} // namespace gale

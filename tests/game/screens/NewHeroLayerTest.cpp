// The new-character screen: the badge, play and back, the share buttons by language, the share card's
// picture fitted into 160 units, the "shareHero" event with and without a picture, and the particles
// (an unreadable particle file leaves them out and the screen still opens).
#include "screens/ChooserFixture.h"

#include "bridge/PlatformBridge.h"
#include "support/GameUtil.h"
#include "support/MenuShollowTouches.h"
#include "support/ScreenSheets.h"

#include "core/FileUtils.h"
#include "core/Value.h"
#include "renderer/Image.h"
#include "scene/sprites/Sprite.h"
#include "scene/sprites/SpriteFrame.h"
#include "scene/sprites/SpriteFrameCache.h"
#include "scene/particles/ParticleSystemQuad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace game::test {
namespace {

// The root view controller's shares, recorded.
class RecordingShares : public gale::bridge::BridgeViewController {
public:
    // One record per shareTo call, holding its four arguments exactly as passed.
    struct Share {
        int target;
        std::string text, url, image;
    };
    void showLeadboard() override {}
    void reportScore(long long) override {}
    void sendMailTo(const std::string&, const std::string&) override {}
    void showAd() override {}
    bool canShowRewardAd() override { return false; }
    void showRewardAd() override {}
    // Each share is appended, so a test can count the calls and read their target and image path.
    // Every other override does nothing, and canShowRewardAd always answers false.
    void shareTo(int target, const std::string& text, const std::string& url, const std::string& image) override {
        shares.push_back({target, text, url, image});
    }
    // Tests that tap more than once clear this before each tap, so a size of 1 means that tap
    // alone shared.
    std::vector<Share> shares;
};

class NewHeroLayerTest : public ChooserFixture {
protected:
    // When the base fixture skips, no view controller is installed, so nothing is left pointing at
    // _shares.
    void SetUp() override {
        ChooserFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        gale::bridge::PlatformBridge::setViewController(&_shares);
    }
    // The language goes back to 0 because some tests switch it to 1. The controller is unset after
    // the base teardown, so the bridge never keeps a pointer to _shares once the fixture is
    // destroyed.
    void TearDown() override {
        if (!IsSkipped()) {
            GameUtil::setLanguage(0);
        }
        ChooserFixture::TearDown();
        gale::bridge::PlatformBridge::setViewController(nullptr);
    }
    /// The screen of character 8 over the chooser, faded in.
    NewHeroLayer* showViking(bool isNew = false) {
        // Character 8 is unlocked first so that NewHeroLayer::show(8) has an owned character to
        // present over the chooser.
        ThemeManager::getInstance()->unlock(8);
        if (openChooser() == nullptr) {
            return nullptr;
        }
        NewHeroLayer* hero = NewHeroLayer::show(8);
        // markNew is applied right after show and before any frame runs, so the badge is present
        // when the layer first draws.
        if (hero != nullptr && isNew) {
            hero->markNew();
        }
        // The 0.2 s lets the fade-in finish, which the opacity checks rely on.
        stepSeconds(0.2f);
        return hero;
    }

    RecordingShares _shares;
};

// Each pass pops the chooser's scene and steps one frame, so the next pass opens a fresh chooser
// from the game.
TEST_F(NewHeroLayerTest, ShowsTheCardWithTheBadgeOnlyForANewCharacter) {
    for (const bool isNew : {false, true}) {
        SCOPED_TRACE(isNew);
        NewHeroLayer* hero = showViking(isNew);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->getParent(), running());
        EXPECT_EQ(hero->getTheme()->id, 8);
        // 153 is 60% of 255: the backdrop dims the chooser while the card itself is fully opaque.
        EXPECT_EQ(hero->getOpacity(), 153);
        EXPECT_EQ(hero->getCard()->getDisplayedOpacity(), 255);
        gale::Node* badge = hero->getCard()->getChildByTag(NewHeroLayer::kBadgeTag);
        // The badge must exist exactly when isNew is true.
        EXPECT_EQ(badge != nullptr, isNew);
        if (badge != nullptr) {
            EXPECT_EQ(badge->getContentSize(), gale::Size(220, 64));
            EXPECT_EQ(badge->getDisplayedOpacity(), 255);
        }
        gale::Director::getInstance()->popScene();
        step();
    }
}

// Back removes only the hero screen. The same chooser instance stays, and the stored theme stays
// at 1 because unlocking 8 does not select it.
TEST_F(NewHeroLayerTest, BackClosesOnlyTheScreen) {
    NewHeroLayer* hero = showViking();
    ASSERT_NE(hero, nullptr);
    ThemeChooser* c = chooser();
    tapItem(item(hero->getMenu(), NewHeroLayer::kBackTag));
    step();
    EXPECT_EQ(heroScreen(), nullptr);
    EXPECT_EQ(chooser(), c);
    EXPECT_EQ(ThemeManager::getInstance()->getStoredThemeType(), 1);
}

// Play needs two frames for the scene change. A new Game replaces the old one, and character 8
// becomes both the stored theme and the current skeleton.
TEST_F(NewHeroLayerTest, PlayRestartsTheGameWithTheCharacter) {
    NewHeroLayer* hero = showViking();
    ASSERT_NE(hero, nullptr);
    Game* before = game();
    tapItem(item(hero->getMenu(), NewHeroLayer::kPlayTag));
    step(2);
    EXPECT_EQ(chooser(), nullptr);
    ASSERT_NE(game(), nullptr);
    EXPECT_NE(game(), before);
    EXPECT_EQ(ThemeManager::getInstance()->getStoredThemeType(), 8);
    EXPECT_EQ(ThemeManager::getInstance()->getCurrentTheme().getSkeletonJsonPath(), "heros/viking.json");
}

// The hero screen must swallow touches. A long drag that would turn the chooser's page, and a tap
// 60 units in from the top-left corner, leave the page index unchanged and the screen open.
TEST_F(NewHeroLayerTest, ATapBesideTheButtonsReachesNothingBeneath) {
    NewHeroLayer* hero = showViking();
    ASSERT_NE(hero, nullptr);
    ThemeChooser* c = chooser();
    const int page = c->getCurrentIndex();
    // A drag that would move the chooser's pages, then a tap on the empty backdrop.
    drag(700, 100);
    tap(gale::Vec2(60, LayoutUtil::visibleHeight() - 60));
    step();
    EXPECT_EQ(c->getCurrentIndex(), page);
    EXPECT_EQ(heroScreen(), hero);
}

// Menu children are compared in insertion order. Tags 1 and 0 come first and 6 comes last, with
// the language choosing the middle pair: 2 and 3 for English, 4 and 5 for Chinese.
TEST_F(NewHeroLayerTest, ShareButtonsFollowTheLanguage) {
    struct Case {
        const char* name;
        int language;
        std::vector<int> tags; // in the order added
        int leftShare;         // the tag at (-88, -440)
    };
    const Case cases[] = {{"English", 0, {1, 0, 2, 3, 6}, 2}, {"Chinese", 1, {1, 0, 4, 5, 6}, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GameUtil::setLanguage(k.language);
        NewHeroLayer* hero = showViking();
        ASSERT_NE(hero, nullptr);
        std::vector<int> tags;
        for (gale::Node* child : hero->getMenu()->getChildren()) {
            tags.push_back(child->getTag());
        }
        EXPECT_EQ(tags, k.tags);
        gale::Node* left = hero->getMenu()->getChildByTag(k.leftShare);
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->getPosition(), gale::Vec2(-88, -440));
        // Share buttons are drawn at 0.76 while back stays at 1.0.
        EXPECT_FLOAT_EQ(left->getScale(), 0.76f); // not a small screen
        EXPECT_FLOAT_EQ(hero->getMenu()->getChildByTag(NewHeroLayer::kBackTag)->getScale(), 1.0f);
        gale::Director::getInstance()->popScene();
        step();
    }
}

// The share card scales its picture so the longer side is 160 and the aspect ratio is kept. For
// example, 60x300 becomes 32x160, 300x45 becomes 160x24, and the small 40x20 is enlarged to
// 160x80.
TEST_F(NewHeroLayerTest, TheShareCardFitsATallAndAWidePictureInto160) {
    SettingsStore::getInstance()->setHelpDone();
    launch();
    struct Case {
        const char* key;
        float width, height;
    };
    const Case cases[] = {{"tall", 60, 300}, {"wide", 300, 45}, {"small", 40, 20}};
    // The chooser sheet is loaded so that luke.png's texture exists to back the frames made below.
    ScreenSheets::ensure(ScreenSheets::kChooserSheet); // the pictures' texture; the title leaves it for later
    gale::SpriteFrameCache* frames = gale::SpriteFrameCache::getInstance();
    gale::SpriteFrame* source = frames->getSpriteFrameByName("heros/luke.png");
    ASSERT_NE(source, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        const std::string name = std::string("heros/") + k.key + ".png";
        // A frame of the size on the picture sheet's texture, as a sheet in format 0 gives it.
        const gale::ValueMap frame = {{"x", gale::Value(0)},
                                      {"y", gale::Value(0)},
                                      {"width", gale::Value(k.width)},
                                      {"height", gale::Value(k.height)},
                                      {"offsetX", gale::Value(0)},
                                      {"offsetY", gale::Value(0)},
                                      {"originalWidth", gale::Value(k.width)},
                                      {"originalHeight", gale::Value(k.height)}};
        // A one-frame sheet in format 0 registers heros/<key>.png on that texture. It is removed
        // at the end of each pass, so the cache is left as it was found.
        const gale::ValueMap sheet = {{"frames", gale::Value(gale::ValueMap{{name, gale::Value(frame)}})},
                                      {"metadata", gale::Value(gale::ValueMap{{"format", gale::Value(0)}})}};
        frames->addSpriteFramesWithDictionary(sheet, source->getTexture());
        ASSERT_NE(frames->getSpriteFrameByName(name), nullptr);
        // Every string field of the theme is the key, so the card has to find the frame registered
        // above through the theme.
        const Theme theme{99, k.key, k.key, k.key};
        gale::Sprite* card = NewHeroLayer::createShareCard(theme);
        ASSERT_NE(card, nullptr);
        const gale::Vec2 half = LayoutUtil::halfSizeOf(card);
        // Centring the card at half its own size puts its lower-left corner at the origin. The
        // picture (child 0) is centred, and the logo (child 1) sits at the origin anchored at its
        // lower-left corner.
        EXPECT_EQ(card->getPosition(), half); // its lower-left corner at the origin
        ASSERT_EQ(card->getChildrenCount(), 2);
        gale::Node* picture = card->getChildren().at(0);
        const gale::Rect box = picture->getBoundingBox();
        EXPECT_FLOAT_EQ(std::max(box.size.width, box.size.height), 160.0f);
        EXPECT_NEAR(box.size.width / box.size.height, k.width / k.height, 1e-3f);
        EXPECT_EQ(picture->getPosition(), half);
        gale::Node* logo = card->getChildren().at(1);
        EXPECT_EQ(logo->getAnchorPoint(), gale::Vec2(0, 0));
        EXPECT_EQ(logo->getPosition(), gale::Vec2(0, 0));
        frames->removeSpriteFramesFromDictionary(sheet);
    }
}

// Targets are 3, 99 and 4. In the third case, the writable path points at a folder that does not
// exist, so the snapshot cannot be saved. The shareHero event is still logged, but shareTo is
// never called.
TEST_F(NewHeroLayerTest, SharesAPictureAndLogsTheShareEvenWhenTheSnapshotFails) {
    struct Case {
        const char* name;
        int tag;
        int target;
        bool writable;
    };
    const Case cases[] = {
        {"Facebook, screen", NewHeroLayer::kFacebookTag, 3, true},
        {"system sheet, screen", NewHeroLayer::kShareSheetTag, 99, true},
        {"Twitter, no folder to write", NewHeroLayer::kTwitterTag, 4, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NewHeroLayer* hero = showViking();
        ASSERT_NE(hero, nullptr);
        const std::string folder = _data.path().string() + "/";
        // The old image is deleted first, so is_regular_file below proves a new write rather than
        // a leftover file.
        std::filesystem::remove(GameUtil::shareImagePath());
        if (!k.writable) {
            gale::FileUtils::getInstance()->setWritablePath(folder + "missing/");
        }
        _shares.shares.clear();
        // The count is taken before the tap, so exactly one new event is required and only the
        // last one is checked.
        const std::size_t eventsBefore = bridgeEvents().size();
        tapItem(item(hero->getMenu(), k.tag));
        step(2);
        const std::vector<std::string> events = bridgeEvents();
        ASSERT_EQ(events.size(), eventsBefore + 1);
        // The event reports the character as h=8 and the share target as p.
        EXPECT_EQ(events.back(), "event shareHero h=8 p=" + std::to_string(k.target));
        if (k.writable) {
            ASSERT_EQ(_shares.shares.size(), 1u);
            EXPECT_EQ(_shares.shares[0].target, k.target);
            EXPECT_NE(_shares.shares[0].text.find("viking"), std::string::npos) << _shares.shares[0].text;
            EXPECT_EQ(_shares.shares[0].image, GameUtil::shareImagePath());
            EXPECT_TRUE(std::filesystem::is_regular_file(_shares.shares[0].image));
        } else {
            EXPECT_TRUE(_shares.shares.empty());
        }
        // The writable path is restored in every case before the scene is popped, so later passes
        // write to the test folder again.
        gale::FileUtils::getInstance()->setWritablePath(folder);
        gale::Director::getInstance()->popScene();
        step();
    }
}

TEST_F(NewHeroLayerTest, TheComposedCardIsSharedForWeChat) {
    // Language 1 is set because the WeChat button is only expected in the Chinese set of buttons.
    GameUtil::setLanguage(1);
    NewHeroLayer* hero = showViking();
    ASSERT_NE(hero, nullptr);
    tapItem(item(hero->getMenu(), NewHeroLayer::kWeChatTag));
    step(2);
    ASSERT_EQ(_shares.shares.size(), 1u);
    EXPECT_EQ(_shares.shares[0].target, 1);
    EXPECT_EQ(bridgeEvents().back(), "event shareHero h=8 p=1");
    // The picture is the card (its own size), not the screen.
    auto* card = NewHeroLayer::createShareCard(*hero->getTheme());
    ASSERT_NE(card, nullptr);
    gale::Image* image = new gale::Image();
    ASSERT_TRUE(image->initWithImageFile(_shares.shares[0].image));
    EXPECT_EQ(image->getWidth(), static_cast<int>(card->getContentSize().width));
    EXPECT_EQ(image->getHeight(), static_cast<int>(card->getContentSize().height));
    image->release();
}

TEST_F(NewHeroLayerTest, ParticlesStartAfterAThirdOfASecondUnlessTheirFileIsUnreadable) {
    // The readable pass runs first. The unreadable pass places a truncated plist in a folder
    // searched before the resources, and purges the cache so the lookup finds it.
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable);
        gale::FileUtils* files = gale::FileUtils::getInstance();
        if (!readable) {
            // A broken file of the same name found before the packaged one.
            std::filesystem::create_directories(_data.path() / "broken/particle");
            std::ofstream(_data.path() / "broken/particle/new_hero.plist") << "<plist><dict><key>x";
            files->setSearchPaths({_data.path().string() + "/broken/", GALE_RESOURCE_DIR "/"});
            files->purgeCachedEntries();
        }
        ThemeManager::getInstance()->unlock(8);
        ASSERT_NE(openChooser(), nullptr);
        NewHeroLayer* hero = NewHeroLayer::show(8);
        ASSERT_NE(hero, nullptr);
        // The lookup is re-run on each call because the particles are added to the hero's subtree
        // only after the delay.
        auto particles = [hero] { return find<gale::ParticleSystemQuad>(hero); };
        // At 0.25 s there are no particles yet. At 0.35 s they exist only when the file parsed,
        // and the screen stays open either way.
        stepSeconds(0.25f);
        EXPECT_EQ(particles(), nullptr);
        stepSeconds(0.1f);
        EXPECT_EQ(particles() != nullptr, readable);
        EXPECT_EQ(heroScreen(), hero);
        // Search paths are reset and the cache is purged again, so the broken file never outlives
        // its pass.
        files->setSearchPaths({GALE_RESOURCE_DIR "/"});
        files->purgeCachedEntries();
        gale::Director::getInstance()->popScene();
        step();
    }
}

} // namespace
} // namespace game::test

#include "scene/sprites/SpriteBatchNode.h"

#include "core/Log.h"
#include "renderer/Renderer.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"
#include "scene/sprites/Sprite.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/PrintTo.h"
#include "support/SpriteScenes.h"
#include "support/TestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gale {

namespace {

class SpriteBatchNodeTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        _director = test::startDirectorWithGLView(Size(64, 64));
        glClearColor(0, 0, 0, 1);
        _texture = _director->getTextureCache()->addImage(test::fixturePath("sprites/quadrants.png"));
        ASSERT_NE(_texture, nullptr);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            test::purgeDirector();
        }
        test::GLTest::TearDown();
    }
    Sprite* sprite() { return Sprite::createWithTexture(_texture); }
    /// The descendants in atlas order, each checked to sit at its own index.
    static std::vector<Sprite*> atlasOrder(SpriteBatchNode* batch) {
        std::vector<Sprite*> order = batch->getDescendants();
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(order[i]->getAtlasIndex(), static_cast<std::int64_t>(i));
        }
        return order;
    }

    test::FrameDriver _driver;
    Director* _director = nullptr;
    Texture2D* _texture = nullptr;
};

TEST_F(SpriteBatchNodeTest, CapacityGrowsByAThirdPlusOne) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture, 0);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    for (int i = 0; i < 29; ++i) {
        batch->addChild(sprite());
    }
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    batch->addChild(sprite());
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 40);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 30);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = -1>");
}

// Room made ahead: sprites joining later up to that many grow nothing, the quads already there stay,
// and a smaller request shrinks nothing.
TEST_F(SpriteBatchNodeTest, ReservedCapacityHoldsLaterSprites) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture, 0);
    Sprite* first = sprite();
    first->setPosition(3, 4);
    batch->addChild(first);
    ASSERT_TRUE(batch->reserveCapacity(50));
    EXPECT_TRUE(batch->reserveCapacity(10));
    TextureAtlas* atlas = batch->getTextureAtlas();
    EXPECT_EQ(atlas->getCapacity(), 50);
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (int i = 1; i < 50; ++i) {
        batch->addChild(sprite());
    }
    EXPECT_EQ(atlas->getCapacity(), 50);
    EXPECT_EQ(atlas->getQuads(), quads);
    EXPECT_EQ(atlasOrder(batch).front(), first);
    EXPECT_FALSE(batch->reserveCapacity(TextureAtlas::kMaxQuads + 1));
    EXPECT_EQ(atlas->getCapacity(), 50);
}

// A batch at the atlas's largest capacity refuses every further sprite; a course that adds some each
// frame logs each of the two refusals once, then only its count now and then.
TEST_F(SpriteBatchNodeTest, AFullAtlasLogsItsRefusalsOncePlusCounts) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture, TextureAtlas::kMaxQuads);
    for (std::int64_t i = 0; i < TextureAtlas::kMaxQuads; ++i) {
        batch->addChild(sprite());
    }
    std::vector<std::string> lines;
    detail::setLogObserver([&lines](std::string_view line) { lines.emplace_back(line); });
    for (int i = 0; i < 100; ++i) {
        batch->addChild(sprite());
    }
    detail::setLogObserver({});
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), TextureAtlas::kMaxQuads);
    const auto count = [&lines](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(),
                             [&text](const std::string& line) { return line.rfind(text, 0) == 0; });
    };
    // Logged at the 1st, 2nd, 4th, ..., 64th refusal.
    EXPECT_EQ(count("TextureAtlas: capacity 21846 is outside 0 to 16384"), 7);
    EXPECT_EQ(count("SpriteBatchNode: cannot grow the atlas to 21846 quads"), 7);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "TextureAtlas: capacity 21846 is outside 0 to 16384\n");
    EXPECT_EQ(lines[1], "SpriteBatchNode: cannot grow the atlas to 21846 quads\n");
    EXPECT_EQ(lines.back(), "SpriteBatchNode: cannot grow the atlas to 21846 quads (64 times so far)\n");
}

TEST_F(SpriteBatchNodeTest, ChildrenBelowAndAboveGetSlotsAroundTheirParent) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    Sprite* parent = sprite();
    batch->addChild(parent);
    Sprite* above = sprite();
    Sprite* below = sprite();
    parent->addChild(above, 1);
    parent->addChild(below, -1);
    Sprite* sibling = sprite();
    batch->addChild(sibling, -1);
    EXPECT_EQ(atlasOrder(batch), (std::vector<Sprite*>{parent, above, below, sibling}));

    batch->sortAllChildren();
    EXPECT_EQ(atlasOrder(batch), (std::vector<Sprite*>{sibling, below, parent, above}));

    // The quads moved with their sprites: each slot holds its sprite's quad.
    parent->setPosition(5, 7);
    batch->draw(nullptr, Mat4::IDENTITY, 0); // refreshes dirty quads into the atlas
    const V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    EXPECT_EQ(quads[parent->getAtlasIndex()].bl.vertices, parent->getQuad().bl.vertices);
    EXPECT_EQ(quads[above->getAtlasIndex()].tr.vertices, above->getQuad().tr.vertices);
}

// A sprite's children in a batch come out ordered by Z and, within one Z, in the order they were added,
// for a short list (sorted in place) and a long one (the library's sort).
TEST_F(SpriteBatchNodeTest, ASpritesChildrenSortByZThenArrival) {
    for (const int count : {9, 100}) {
        SCOPED_TRACE(count);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
        Sprite* parent = sprite();
        batch->addChild(parent);
        std::vector<std::pair<int, Sprite*>> added;
        for (int i = 0; i < count; ++i) {
            const int z = (i * 7) % 5 - 2;
            added.emplace_back(z, sprite());
            parent->addChild(added.back().second, z);
        }
        std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        batch->sortAllChildren();
        std::vector<Node*> expected;
        for (const auto& entry : added) {
            expected.push_back(entry.second);
        }
        const std::vector<Node*> sorted(parent->getChildren().begin(), parent->getChildren().end());
        EXPECT_EQ(sorted, expected);
    }
}

TEST_F(SpriteBatchNodeTest, RemovalShiftsLaterSlotsAndLeavesTheSpriteSelfRendered) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    Sprite* a = sprite();
    Sprite* b = sprite();
    Sprite* c = sprite();
    batch->addChild(a);
    batch->addChild(b);
    batch->addChild(c);
    b->retain();
    batch->removeChild(b, true);
    EXPECT_EQ(atlasOrder(batch), (std::vector<Sprite*>{a, c}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(b->getBatchNode(), nullptr);
    EXPECT_EQ(b->getTextureAtlas(), nullptr);
    EXPECT_EQ(b->getAtlasIndex(), Sprite::kIndexNotInitialized);
    EXPECT_EQ(b->getQuad().tr.vertices, Vec3(16, 16, 0)); // back in its own space
    b->release();

    batch->removeChild(nullptr, true);
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_TRUE(batch->getDescendants().empty());
}

TEST_F(SpriteBatchNodeTest, ForeignChildrenAreRefused) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    batch->addChild(Scene::create());
    batch->addChild(Sprite::create()); // the white texture
    EXPECT_EQ(batch->getChildrenCount(), 0);
    Sprite* member = sprite();
    batch->addChild(member);
    member->addChild(Sprite::create());
    EXPECT_EQ(member->getChildrenCount(), 0);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1);
}

TEST_F(SpriteBatchNodeTest, SpriteWithoutQuadJoinsOnlyWhenTheTreeTakesIt) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    batch->retain();
    Node* elsewhere = Scene::create();
    elsewhere->retain();
    Sprite* owned = sprite();
    elsewhere->addChild(owned);
    batch->addSpriteWithoutQuad(owned, 0, 7); // already has a parent: refused
    EXPECT_EQ(batch->getChildrenCount(), 0);
    EXPECT_TRUE(batch->getDescendants().empty());
    Sprite* kept = sprite();
    batch->addSpriteWithoutQuad(kept, 3, 8);
    EXPECT_EQ(batch->getDescendants(), std::vector<Sprite*>{kept});
    EXPECT_EQ(kept->getAtlasIndex(), 3);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    // The refused sprite dies with its real parent; the batch must not reach it afterwards.
    elsewhere->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    batch->release();
}

TEST_F(SpriteBatchNodeTest, QuadsFollowColourVisibilityAndTheBatchNodesLifetime) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    batch->retain();
    Sprite* parent = sprite();
    Sprite* child = sprite();
    child->setPosition(3, 4);
    batch->addChild(parent);
    parent->addChild(child);
    batch->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_NE(batch->getTextureAtlas()->getQuads()[child->getAtlasIndex()].tr.vertices, Vec3(0, 0, 0));

    // A colour change of a sprite with a slot goes straight into the atlas.
    parent->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[parent->getAtlasIndex()].bl.colors, Color4B(10, 20, 30, 255));

    // Under an invisible parent the child's quad collapses.
    parent->setVisible(false);
    batch->draw(nullptr, Mat4::IDENTITY, 0);
    const V3F_C4B_T2F_Quad& collapsed = batch->getTextureAtlas()->getQuads()[child->getAtlasIndex()];
    EXPECT_EQ(collapsed.tr.vertices, Vec3(0, 0, 0));
    EXPECT_EQ(collapsed.bl.vertices, Vec3(0, 0, 0));

    // A batched sprite without a slot becomes dirty instead of writing to the atlas.
    Sprite* loose = sprite();
    loose->setBatchNode(batch);
    loose->setDirty(false);
    loose->setColor(Color3B(1, 2, 3));
    EXPECT_TRUE(loose->isDirty());
    loose->setBatchNode(nullptr);

    // Sprites that outlive their batch node draw themselves again, without its atlas.
    parent->retain();
    batch->release();
    batch->removeFromParent();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(parent->getBatchNode(), nullptr);
    EXPECT_EQ(parent->getTextureAtlas(), nullptr);
    parent->setColor(Color3B(4, 5, 6));
    parent->release();
}

TEST_F(SpriteBatchNodeTest, BatchedSceneMatchesTheSelfRenderedPixelsInOneDraw) {
    Scene* scene = Scene::create();
    Node* plain = test::GroupNode::create();
    scene->addChild(plain);
    test::buildQuadrantScene(plain, _texture);
    _director->runWithScene(scene);
    _driver.step();
    const std::vector<std::uint8_t> selfRendered = readPixels();

    plain->removeFromParent();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_texture);
    scene->addChild(batch);
    test::buildQuadrantScene(batch, _texture);
    _driver.step();
    EXPECT_EQ(_director->getRenderer()->getDrawnBatches(), 1);
    EXPECT_TRUE(readPixels() == selfRendered);

    // Changes after the first frame reach the atlas: a recoloured, moved, reordered sprite.
    auto* first = static_cast<Sprite*>(batch->getChildren().at(0));
    first->setColor(Color3B(0, 0, 0));
    first->setPosition(1, 1);
    batch->reorderChild(first, 5);
    _driver.step();
    const test::Rgba black{0, 0, 0, 255};
    EXPECT_EQ(pixel(4, 63 - 12), black);
    EXPECT_TRUE(expectNoGLError());
}

TEST_F(SpriteBatchNodeTest, EmptyBatchQueuesNothing) {
    Scene* scene = Scene::create();
    scene->addChild(SpriteBatchNode::createWithTexture(_texture));
    _director->runWithScene(scene);
    _driver.step();
    EXPECT_EQ(_director->getRenderer()->getDrawnBatches(), 0);
}

} // namespace
} // namespace gale

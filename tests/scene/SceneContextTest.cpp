// The scene graph on a context the test builds, with no director at all: nodes take their scheduler,
// action manager and dispatcher from it, a sprite loads through its texture cache, a visit pushes and
// pops the renderer's visit state, and a touch made by a GL view is converted by that view (through
// the context once the view is gone) and reaches a menu item through the context's dispatcher.
#include "scene/SceneContext.h"

#include "core/Ref.h"
#include "core/Scheduler.h"
#include "core/Services.h"
#include "renderer/Renderer.h"
#include "renderer/TextureCache.h"
#include "scene/ActionManager.h"
#include "scene/ActionNodeProperties.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/Scene.h"
#include "scene/Touch.h"
#include "scene/sprites/Sprite.h"
#include "Recording.h"
#include "support/FrameDriver.h"
#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"
#include "support/FakeGLView.h"
#include "support/GLTestContext.h"
#include "support/OwnSceneContext.h"
#include "support/SceneServices.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>

namespace gale {
namespace {

/// A node that counts its draws.
class DrawCounter : public Node {
public:
    static DrawCounter* create() {
        auto* node = new (std::nothrow) DrawCounter();
        node->autorelease();
        return node;
    }
    void draw(Renderer*, const Mat4&, std::uint32_t) override { ++draws; }
    int draws = 0;
};

/// Counts its per-frame calls and the keys its listener hears.
class Counter : public Node {
public:
    static Counter* create() {
        auto* node = new (std::nothrow) Counter();
        node->autorelease();
        return node;
    }
    void update(float) override { ++updates; }
    void listenForKeys() {
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](EventKeyboard::KeyCode, Event*) { ++keysHeard; };
        addEventListenerForNode(keys);
    }
    int updates = 0;
    int keysHeard = 0;
};

void pressKey(EventDispatcher* dispatcher) {
    EventKeyboard event(EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(&event);
}

class SceneContextTest : public test::GLTest {
protected:
    SceneContextTest() : test::GLTest(100, 100) {}

    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (Director* director = Service<Director>::get()) { // left by an earlier test: purge it
            director->end();
            director->mainLoop();
        }
        ASSERT_EQ(Service<Director>::get(), nullptr);
        _own.emplace(Size(100, 100));
        _context = _own->get();
        _context->renderer = &_renderer;
    }

    void TearDown() override {
        if (!IsSkipped()) {
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
            _own.reset();
        }
        GLTest::TearDown();
    }

    std::optional<test::OwnSceneContext> _own;
    SceneContext* _context = nullptr;
    Renderer _renderer; // no GL view: visits queue commands, render draws nothing and empties the queues
};

TEST_F(SceneContextTest, ANodeASpriteAndAMenuAreMadeVisitedAndTouchedWithNoDirector) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    scene->setSceneContext(_context); // the scene holds the context; its nodes take it as they enter
    EXPECT_EQ(scene->getContentSize(), Size(100, 100));
    EXPECT_EQ(scene->getScheduler(), _context->scheduler);
    EXPECT_EQ(scene->getActionManager(), _context->actionManager);
    EXPECT_EQ(scene->getEventDispatcher(), _context->eventDispatcher);

    DrawCounter* node = DrawCounter::create();
    scene->addChild(node);
    // Outside any tree and with no director, a sprite is handed its texture from the context's cache.
    Texture2D* grey = _context->textureCache->addImage(test::fixturePath("images/grey.png"));
    ASSERT_NE(grey, nullptr);
    Sprite* sprite = Sprite::createWithTexture(grey);
    ASSERT_NE(sprite, nullptr);
    scene->addChild(sprite);

    int fired = 0;
    Sprite* normal = Sprite::createWithTexture(grey);
    MenuItemSprite* item = MenuItemSprite::create(normal, nullptr, nullptr, [&fired](Ref*) { ++fired; });
    item->setScale(10); // 20 x 20 points
    Menu* menu = Menu::create({item});
    ASSERT_NE(menu, nullptr);
    menu->setPosition(Vec2(50, 50)); // made outside any tree with no director: it knew no window
    scene->addChild(menu);           // the item sits at the window's centre

    _context->runningScene = scene;
    _context->eventDispatcher->setRootNode(scene);
    scene->onEnter();
    scene->onEnterTransitionDidFinish();

    // The visit: each node once, the model-view stack back where it was.
    _renderer.beginPass(RenderPass::none());
    scene->render(&_renderer);
    EXPECT_EQ(node->draws, 1);
    EXPECT_EQ(_renderer.getVisitState().getModelViewMatrix(), Mat4::IDENTITY);

    // The touch, converted by the view that made it through the projection it was given.
    auto* view = new test::FakeGLView(100, 100);
    view->setDesignResolutionSize(100, 100, ResolutionPolicy::EXACT_FIT);
    view->setEventDispatcher(_context->eventDispatcher);
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, 100, 0, 100, -1024, 1024, &orthographic);
    view->setClipTransform(orthographic);
    const intptr_t id = 1;
    const float x = 52, y = 45; // y down in the view: 55 up in the scene, inside the item
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
    EXPECT_EQ(fired, 1);
    const float outside = 5;
    view->handleTouchesBegin(1, &id, &outside, &outside);
    view->handleTouchesEnd(1, &id, &outside, &outside);
    EXPECT_EQ(fired, 1);

    // Actions run on the context's scheduler.
    node->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    _context->scheduler->update(0.0f);
    _context->scheduler->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 5.0f);

    EXPECT_EQ(Service<Director>::get(), nullptr) << "nothing on the way made a director";
    scene->onExit();
    scene->cleanup();
    view->release();
}

// Outside any tree and with no director, nothing quietly stands in for a context: a sprite that must
// load its file at once fails loudly in debug builds (logged and null in release).
TEST_F(SceneContextTest, ASpriteFromAFileWithNoTreeAndNoDirectorFailsLoudly) {
    ASSERT_EQ(SceneContext::ofDirector(), nullptr);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEBUG_DEATH(Sprite::create(test::fixturePath("images/grey.png")), "needs a scene context");
    EXPECT_EQ(Service<Director>::get(), nullptr);
}

// A listener may keep a touch after its finger lifted and its view went. While the view lives and
// has a clip transform the touch converts through it; otherwise through its dispatcher's converter.
TEST_F(SceneContextTest, ATouchConvertsThroughItsLiveViewElseThroughTheContext) {
    _context->eventDispatcher->setPointConverter([](const Vec2& point) { return Vec2(point.x + 1000, point.y); });
    Touch* kept = nullptr;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&kept](Touch* touch, Event*) {
        kept = touch;
        kept->retain();
        return false;
    };
    _context->eventDispatcher->addEventListenerWithFixedPriority(listener, 1);

    auto* view = new test::FakeGLView(100, 100);
    view->setDesignResolutionSize(100, 100, ResolutionPolicy::EXACT_FIT);
    view->setEventDispatcher(_context->eventDispatcher);
    const intptr_t id = 1;
    const float x = 52, y = 45;
    view->handleTouchesBegin(1, &id, &x, &y);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getLocation(), Vec2(1052, 45)) << "no clip transform yet: the context converts";

    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, 100, 0, 100, -1024, 1024, &orthographic);
    view->setClipTransform(orthographic);
    EXPECT_NEAR(kept->getLocation().x, 52, 1e-4);
    EXPECT_NEAR(kept->getLocation().y, 55, 1e-4);

    view->release(); // the finger is still down: the view's slot lets the touch go, the listener keeps it
    EXPECT_EQ(kept->getLocation(), Vec2(1052, 45));
    EXPECT_EQ(kept->getStartLocation(), Vec2(1052, 45));
    kept->release();
    _context->eventDispatcher->removeEventListener(listener);
}

// Two trees side by side, each on a context of its own: every node takes its tree's services as it
// enters, whether its action, per-frame callback and listener were asked for before (they waited for
// the tree) or after; each scheduler steps only its own tree, each dispatcher reaches only its own
// listeners, and each tree's sprites load through its own texture cache.
TEST_F(SceneContextTest, TwoTreesRunSideBySideEachOnItsOwnContext) {
    test::OwnSceneContext other;
    other->renderer = &_renderer;
    const std::string picture = test::fixturePath("images/grey.png");
    struct Tree {
        SceneContext* context;
        Scene* scene;
        Counter* early; // asked for its work before it was in the tree
        Counter* late;  // asked once it was
        Sprite* sprite;
    };
    const auto build = [&picture](SceneContext* context) {
        Tree tree{context, Scene::create(), Counter::create(), Counter::create(), Sprite::create()};
        tree.early->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
        tree.early->scheduleUpdate();
        tree.early->listenForKeys();
        EXPECT_EQ(tree.early->getScheduler(), nullptr) << "no services before the tree";
        tree.scene->setSceneContext(context);
        tree.scene->addChild(tree.early);
        context->eventDispatcher->setRootNode(tree.scene);
        tree.scene->onEnter();
        tree.scene->onEnterTransitionDidFinish();
        tree.scene->addChild(tree.late);
        tree.late->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
        tree.late->scheduleUpdate();
        tree.late->listenForKeys();
        tree.scene->addChild(tree.sprite);
        tree.sprite->setTexture(picture);
        return tree;
    };
    const Tree trees[] = {build(_context), build(other.get())};

    for (const Tree& tree : trees) {
        for (Node* node : {static_cast<Node*>(tree.scene), static_cast<Node*>(tree.early),
                           static_cast<Node*>(tree.late), static_cast<Node*>(tree.sprite)}) {
            SCOPED_TRACE(node->getDescription());
            EXPECT_EQ(node->getSceneContext(), tree.context);
            EXPECT_EQ(node->getScheduler(), tree.context->scheduler);
            EXPECT_EQ(node->getActionManager(), tree.context->actionManager);
            EXPECT_EQ(node->getEventDispatcher(), tree.context->eventDispatcher);
        }
        ASSERT_NE(tree.sprite->getTexture(), nullptr);
        EXPECT_EQ(tree.sprite->getTexture(), tree.context->textureCache->getTextureForKey(picture));
    }
    EXPECT_NE(trees[0].sprite->getTexture(), trees[1].sprite->getTexture());

    // Frame by frame: the first tree three frames (a quarter second each after the first), the other one.
    _context->scheduler->update(0.0f);
    other->scheduler->update(0.0f);
    _context->scheduler->update(0.25f);
    _context->scheduler->update(0.25f);
    for (Counter* node : {trees[0].early, trees[0].late}) {
        EXPECT_EQ(node->updates, 3);
        EXPECT_FLOAT_EQ(node->getPositionX(), 5.0f);
    }
    for (Counter* node : {trees[1].early, trees[1].late}) {
        EXPECT_EQ(node->updates, 1);
        EXPECT_FLOAT_EQ(node->getPositionX(), 0.0f);
    }

    pressKey(other->eventDispatcher);
    EXPECT_EQ(trees[0].early->keysHeard + trees[0].late->keysHeard, 0);
    EXPECT_EQ(trees[1].early->keysHeard, 1);
    EXPECT_EQ(trees[1].late->keysHeard, 1);

    for (const Tree& tree : trees) {
        tree.scene->onExit();
        tree.scene->cleanup();
    }
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

// A node made before any director has no services; what it is asked for waits, and it runs on the
// running scene's services once it is added to that scene. Taken out again, it keeps them but not
// the context.
class NodeMadeBeforeTheDirectorTest : public test::SceneFixture {
protected:
    void SetUp() override {} // the test makes the director itself, after its node
};

TEST_F(NodeMadeBeforeTheDirectorTest, GetsTheRunningScenesServicesWhenAdded) {
    if (Director* director = Service<Director>::get()) {
        director->end();
        director->mainLoop();
    }
    ASSERT_EQ(SceneContext::ofDirector(), nullptr);
    Counter* node = Counter::create();
    node->retain(); // across the frames before it joins the scene
    node->runAction(MoveBy::create(0.2f, Vec2(10, 0)));
    node->scheduleUpdate();
    node->listenForKeys();
    EXPECT_EQ(node->getScheduler(), nullptr);
    EXPECT_EQ(node->getActionManager(), nullptr);
    EXPECT_EQ(node->getEventDispatcher(), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    test::FrameDriver driver(0.1f);
    Director* director = test::makeDirector();
    director->getEventDispatcher()->setEnabled(true); // no GL view here to enable it
    director->runWithScene(Scene::create());
    driver.step();
    Scene* scene = director->getRunningScene();
    ASSERT_NE(scene, nullptr);
    scene->addChild(node);
    EXPECT_EQ(node->getSceneContext(), director->getSceneContext());
    EXPECT_EQ(node->getScheduler(), director->getScheduler());
    EXPECT_EQ(node->getActionManager(), director->getActionManager());
    EXPECT_EQ(node->getEventDispatcher(), director->getEventDispatcher());

    driver.step(3);
    EXPECT_EQ(node->updates, 3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f);
    pressKey(director->getEventDispatcher());
    EXPECT_EQ(node->keysHeard, 1);

    node->removeFromParent();
    EXPECT_EQ(node->getSceneContext(), nullptr);
    EXPECT_EQ(node->getScheduler(), director->getScheduler());
    node->release();
}

} // namespace
} // namespace gale

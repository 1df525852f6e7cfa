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
#include "scene/menu/Menu.h"
#include "scene/menu/MenuItem.h"
#include "support/FakeGLView.h"
#include "support/GLTestContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <new>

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
        _context.scheduler = new Scheduler();
        _context.actionManager = new ActionManager();
        _context.scheduler->scheduleUpdate(_context.actionManager, Scheduler::PRIORITY_SYSTEM, false);
        _context.eventDispatcher = new EventDispatcher();
        _context.eventDispatcher->setEnabled(true);
        _context.textureCache = new TextureCache(_context.scheduler);
        _context.renderer = &_renderer;
        _context.winSize = Size(100, 100);
        _context.projection = SceneContext::Projection::_2D;
        SceneContext::publish(&_context);
    }

    void TearDown() override {
        if (!IsSkipped()) {
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
            SceneContext::withdraw(&_context);
            SceneContext::releaseServices(&_context);
        }
        GLTest::TearDown();
    }

    SceneContext _context;
    Renderer _renderer; // no GL view: visits queue commands, render draws nothing and empties the queues
};

TEST_F(SceneContextTest, ANodeASpriteAndAMenuAreMadeVisitedAndTouchedWithNoDirector) {
    Scene* scene = Scene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getContentSize(), Size(100, 100));
    EXPECT_EQ(scene->getScheduler(), _context.scheduler);
    EXPECT_EQ(scene->getActionManager(), _context.actionManager);
    EXPECT_EQ(scene->getEventDispatcher(), _context.eventDispatcher);

    DrawCounter* node = DrawCounter::create();
    scene->addChild(node);
    Sprite* sprite = Sprite::create(test::fixturePath("images/grey.png"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_NE(_context.textureCache->getTextureForKey(test::fixturePath("images/grey.png")), nullptr);
    scene->addChild(sprite);

    int fired = 0;
    Sprite* normal = Sprite::create(test::fixturePath("images/grey.png"));
    MenuItemSprite* item = MenuItemSprite::create(normal, nullptr, nullptr, [&fired](Ref*) { ++fired; });
    item->setScale(10); // 20 x 20 points
    Menu* menu = Menu::create({item});
    ASSERT_NE(menu, nullptr);
    scene->addChild(menu); // the item sits at the window's centre

    _context.runningScene = scene;
    _context.eventDispatcher->setRootNode(scene);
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
    view->setEventDispatcher(_context.eventDispatcher);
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
    _context.scheduler->update(0.0f);
    _context.scheduler->update(0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 5.0f);

    EXPECT_EQ(Service<Director>::get(), nullptr) << "nothing on the way made a director";
    scene->onExit();
    scene->cleanup();
    view->release();
}

// A listener may keep a touch after its finger lifted and its view went. While the view lives and
// has a clip transform the touch converts through it; otherwise through the published context.
TEST_F(SceneContextTest, ATouchConvertsThroughItsLiveViewElseThroughTheContext) {
    _context.convertToGL = [](const Vec2& point) { return Vec2(point.x + 1000, point.y); };
    Touch* kept = nullptr;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&kept](Touch* touch, Event*) {
        kept = touch;
        kept->retain();
        return false;
    };
    _context.eventDispatcher->addEventListenerWithFixedPriority(listener, 1);

    auto* view = new test::FakeGLView(100, 100);
    view->setDesignResolutionSize(100, 100, ResolutionPolicy::EXACT_FIT);
    view->setEventDispatcher(_context.eventDispatcher);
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
    _context.eventDispatcher->removeEventListener(listener);
}

} // namespace
} // namespace gale

// MenuScene - a director on the headless context with a 64 x 64 window, a GL view of the same size
// feeding scripted touches to the director's dispatcher, and a plain menu item of a given size.
#pragma once

#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "scene/menu/MenuItem.h"
#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/SpriteScenes.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <new>

namespace gale::test {

/// A bare item: a box of the given size that counts its activations.
class BoxItem : public MenuItem {
public:
    static BoxItem* create(float width, float height, float x, float y) {
        auto* item = new (std::nothrow) BoxItem();
        item->initWithCallback([item](Ref*) { ++item->fired; });
        item->setContentSize(Size(width, height));
        item->setPosition(Vec2(x, y));
        item->autorelease();
        return item;
    }
    int fired = 0;
};

class MenuSceneTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        _director = startDirectorWithGLView(Size(64, 64));
        _view = new FakeGLView(64, 64);
        _view->setDesignResolutionSize(64, 64, ResolutionPolicy::EXACT_FIT);
        _view->setEventDispatcher(_director->getEventDispatcher());
        _director->getEventDispatcher()->setEnabled(true);
        _scene = Scene::create();
        _director->runWithScene(_scene);
        _driver.step();
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            // Fingers still down would outlive the view.
            for (intptr_t id = 0; id < 4; ++id) {
                up(id, 0, 0);
            }
            _view->release();
            purgeDirector();
        }
        GLTest::TearDown();
    }

    // Touches in GL points (origin at the lower left) of the 64 x 64 window.
    void down(intptr_t id, float x, float y) { phase(&GLView::handleTouchesBegin, id, x, y); }
    void move(intptr_t id, float x, float y) { phase(&GLView::handleTouchesMove, id, x, y); }
    void up(intptr_t id, float x, float y) { phase(&GLView::handleTouchesEnd, id, x, y); }
    void phase(void (GLView::*call)(int, const intptr_t[], const float[], const float[]), intptr_t id, float x,
               float y) {
        const float screenY = 64.0f - y;
        (_view->*call)(1, &id, &x, &screenY);
    }

    FrameDriver _driver;
    Director* _director = nullptr;
    FakeGLView* _view = nullptr;
    Scene* _scene = nullptr;
};

} // namespace gale::test

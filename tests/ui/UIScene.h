// UIScene - the widget tests' stage: a director on the headless context with a 128 x 128 window, a GL
// view of the same size feeding scripted touches to the director's dispatcher, a running scene, and
// a few helpers: a widget that records its events, solid-colour textures, pixels counted from the
// lower left.
#pragma once

#include "renderer/Texture2D.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "support/FakeGLView.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/SpriteScenes.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace gale::test {

/// A widget with the settings no public setter reaches, and a log of the events it sends.
class ProbeWidget : public ui::Widget {
public:
    static ProbeWidget* create(float width = 0, float height = 0) {
        auto* widget = new (std::nothrow) ProbeWidget();
        widget->init();
        widget->autorelease();
        widget->setIgnoreCustomSize(false);
        widget->setContentSize(Size(width, height));
        widget->addTouchEventListener(
            [widget](Ref*, TouchEventType type) { widget->events.push_back(static_cast<int>(type)); });
        widget->addClickEventListener([widget](Ref*) { ++widget->clicks; });
        return widget;
    }
    void setSizeType(SizeType type) { _sizeType = type; }
    void setPositionType(PositionType type) { _positionType = type; }
    void setPositionPercent(const Vec2& percent) { _positionPercent = percent; }
    void setUsingLayoutComponent(bool on) { _usingLayoutComponent = on; }

    std::vector<int> events; // touch event types in order
    int clicks = 0;

protected:
    ui::Widget* createCloneInstance() override { return create(); }
};

/// A layout the tests can read the clipping parent of.
class ProbeLayout : public ui::Layout {
public:
    static ProbeLayout* create(const Rect& box) {
        auto* layout = new (std::nothrow) ProbeLayout();
        layout->init();
        layout->autorelease();
        layout->setContentSize(box.size);
        layout->setPosition(box.origin);
        return layout;
    }
    Layout* clippingParent() const { return _clippingParent; }
};

/// Two RGBA pixels are the same colour within the tolerance a GPU may need.
inline bool nearPixel(const Rgba& a, const Rgba& b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

inline constexpr Rgba kBlack{0, 0, 0, 255};
inline constexpr Rgba kRed{255, 0, 0, 255};
inline constexpr Rgba kGreen{0, 255, 0, 255};
inline constexpr Rgba kBlue{0, 0, 255, 255};
inline constexpr Rgba kWhite{255, 255, 255, 255};

/// For tests of placement alone: nodes need the director's services but nothing runs or draws.
class UINodeTest : public ::testing::Test {
protected:
    void SetUp() override { makeDirector(); }
    void TearDown() override {
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
};

class UISceneTest : public GLTest {
protected:
    static constexpr int kSize = 128;
    UISceneTest() : GLTest(kSize, kSize) {}

    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        GL::invalidateStateCache();
        _director = makeDirector();
        _view = new EndingGLView(kSize, kSize);
        _view->setDesignResolutionSize(kSize, kSize, ResolutionPolicy::EXACT_FIT);
        _director->setOpenGLView(_view); // the layouts' scissor goes through it
        // Orthographic, so a point of the window is exactly a point of the scene.
        _director->setProjection(Director::Projection::_2D);
        _scene = Scene::create();
        _director->runWithScene(_scene);
        _driver.step();
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            up(0, 0, 0); // a finger still down would outlive the view
            _view->release();
            purgeDirector();
        }
        GLTest::TearDown();
    }

    // Touches in GL points (origin at the lower left) of the window.
    void down(float x, float y) { phase(&GLView::handleTouchesBegin, 0, x, y); }
    void move(float x, float y) { phase(&GLView::handleTouchesMove, 0, x, y); }
    void up(float x, float y) { phase(&GLView::handleTouchesEnd, 0, x, y); }
    void cancel(float x, float y) { phase(&GLView::handleTouchesCancel, 0, x, y); }
    void up(intptr_t id, float x, float y) { phase(&GLView::handleTouchesEnd, id, x, y); }
    void phase(void (GLView::*call)(int, const intptr_t[], const float[], const float[]), intptr_t id, float x,
               float y) {
        const float screenY = static_cast<float>(kSize) - y;
        (_view->*call)(1, &id, &x, &screenY);
    }

    /// The pixel at (x, y) counted from the lower-left corner.
    Rgba at(int x, int y) const { return pixel(x, height() - 1 - y); }

    /// A texture of one colour, cached under `key`.
    static Texture2D* solidTexture(const std::string& key, int w, int h, Rgba colour) {
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < w * h; ++i) {
            rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, colour.a});
        }
        return textureFromPixels(key, w, h, rgba);
    }

    FrameDriver _driver;
    Director* _director = nullptr;
    FakeGLView* _view = nullptr;
    Scene* _scene = nullptr;
};

} // namespace gale::test

// Test nodes and scenes that write their lifecycle calls, draws and updates into a shared trace, and
// a fixture that tears the director down after each test.
#pragma once

#include "core/Ref.h"
#include "scene/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/SceneServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gale::test {

using Trace = std::vector<std::string>;

/// Visits `root` once with no renderer and answers the labels of the nodes that drew, in order
/// (`trace` is cleared first and is where the recording nodes write).
inline Trace drawOrder(Node* root, Trace& trace) {
    trace.clear();
    root->visit(nullptr, Mat4(), 0);
    Trace draws;
    for (const std::string& line : trace) {
        if (line.ends_with(":draw")) {
            draws.push_back(line.substr(0, line.find(':')));
        }
    }
    return draws;
}

template <class Base> class Recording : public Base {
public:
    static Recording* create(const std::string& label, Trace* trace) {
        auto* node = new Recording(label, trace);
        node->init();
        node->autorelease();
        return node;
    }

    void onEnter() override {
        record("enter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        record("finish");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record("exitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        record("exit");
        Base::onExit();
    }
    void cleanup() override {
        record("cleanup");
        Base::cleanup();
    }
    void draw(Renderer*, const Mat4& transform, std::uint32_t) override {
        record("draw");
        lastDrawTransform = transform;
        stackTopAtDraw = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    }
    void update(float dt) override {
        record("update");
        updates.push_back(dt);
    }
    ~Recording() override { record("dtor"); }

    Mat4 lastDrawTransform;
    Mat4 stackTopAtDraw;
    std::vector<float> updates;

private:
    Recording(std::string label, Trace* trace) : _label(std::move(label)), _trace(trace) {}
    void record(const char* what) {
        if (_trace) {
            _trace->push_back(_label + ":" + what);
        }
    }

    std::string _label;
    Trace* _trace;
};

using RecordingNode = Recording<Node>;
using RecordingScene = Recording<Scene>;

/// Leaves no director and no pending autoreleased objects behind.
class SceneFixture : public ::testing::Test {
protected:
    Trace trace; // outlives the nodes, which die in TearDown

    void SetUp() override { makeDirector(); }
    void TearDown() override {
        if (Director* director = Service<Director>::get()) { // unless the test purged it
            director->end();
            director->mainLoop();
        }
        // Unless a test's application took the pools with it at its end.
        if (AutoreleasePoolManager* pools = Service<AutoreleasePoolManager>::get()) {
            pools->getCurrentPool()->clear();
        }
    }
};

} // namespace gale::test

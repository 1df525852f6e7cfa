// What the skeleton node tests share: a director with a 64x64 headless GL view stepped by a fixed
// delta, the figure fixture (tests/fixtures/skeleton/figure.json over fixture.atlas) made into a node,
// pixel probes in scene points, and a recorder of log lines.
#pragma once

#include "Stubs.h"

#include "support/TestSupport.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "skeleton/SkeletonAnimation.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/SpriteScenes.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace skel::test {

using gale::test::LogLines;

class SkeletonNodeTest : public gale::test::GLTest {
protected:
    void SetUp() override {
        gale::test::GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        _director = gale::test::startDirectorWithGLView(gale::Size(64, 64));
        glClearColor(0, 0, 0, 1);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            gale::test::purgeDirector();
        }
        gale::test::GLTest::TearDown();
    }

    /// The figure as a node at (24, 8); null (and a failure) when it does not load.
    static SkeletonAnimation* figure() {
        SkeletonAnimation* node =
            SkeletonAnimation::createWithFile(skeletonFixture("figure.json"), skeletonFixture("fixture.atlas"), 1.0f);
        EXPECT_NE(node, nullptr);
        if (node) {
            node->setPosition(24, 8);
        }
        return node;
    }
    /// Runs a scene holding `node` and draws its first frame (delta 0).
    gale::Scene* runWith(gale::Node* node) {
        gale::Scene* scene = gale::Scene::create();
        scene->addChild(node);
        _director->runWithScene(scene);
        _driver.step();
        return scene;
    }
    /// The pixel at (x, y) in scene points (origin at the lower left).
    gale::test::Rgba at(int x, int y) const { return pixel(x, height() - 1 - y); }
    static bool nearRgb(const gale::test::Rgba& a, const gale::test::Rgba& b) {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    }
    long long drawCalls() const { return _director->getRenderer()->getDrawnBatches(); }

    gale::test::FrameDriver _driver{0.25f};
    gale::Director* _director = nullptr;
};

} // namespace skel::test

#include "scene/ActionNodeProperties.h"

#include "Recording.h"
#include "core/Ref.h"
#include "scene/ActionInterval.h"
#include "scene/ActionManager.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <vector>

namespace gale {
namespace {

using Sample = std::vector<float>;

/// A node that counts the rotation setters the actions call.
class PropertyNode : public Node {
public:
    static PropertyNode* create() {
        auto* node = new PropertyNode();
        node->autorelease();
        return node;
    }
    void setRotation(float rotation) override {
        ++rotationCalls;
        Node::setRotation(rotation);
    }
    void setRotationSkewX(float rotation) override {
        ++skewXCalls;
        Node::setRotationSkewX(rotation);
    }
    void setRotationSkewY(float rotation) override {
        ++skewYCalls;
        Node::setRotationSkewY(rotation);
    }

    int rotationCalls = 0;
    int skewXCalls = 0;
    int skewYCalls = 0;
};

Sample position(Node* n) {
    Vec3 p = n->getPosition3D();
    return {p.x, p.y, p.z};
}
Sample skews(Node* n) {
    return {n->getRotationSkewX(), n->getRotationSkewY()};
}
Sample rotation3D(Node* n) {
    Vec3 r = n->getRotation3D();
    return {r.x, r.y, r.z};
}
Sample scales(Node* n) {
    return {n->getScaleX(), n->getScaleY(), n->getScaleZ()};
}
Sample opacity(Node* n) {
    return {static_cast<float>(n->getOpacity())};
}

class NodePropertyActionTest : public test::SceneFixture {
protected:
    void SetUp() override { manager = new ActionManager(); }
    void TearDown() override {
        manager->release();
        SceneFixture::TearDown();
    }

    /// Adds `action` to the test's manager and samples the node after each of `frames` steps of
    /// `dt`; the first step is the start (update(0)).
    std::vector<Sample> run(Action* action, Node* node, int frames, float dt,
                            const std::function<Sample(Node*)>& sample) {
        manager->addAction(action, node, false);
        std::vector<Sample> samples;
        for (int i = 0; i < frames; ++i) {
            manager->update(dt);
            samples.push_back(sample(node));
        }
        return samples;
    }

    static void expectSamples(const std::vector<Sample>& actual, const std::vector<Sample>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            ASSERT_EQ(actual[i].size(), expected[i].size()) << "frame " << i;
            for (std::size_t k = 0; k < actual[i].size(); ++k) {
                EXPECT_NEAR(actual[i][k], expected[i][k], 1e-4f) << "frame " << i << ", component " << k;
            }
        }
    }

    ActionManager* manager = nullptr;
};

struct Case {
    const char* name;
    std::function<void(PropertyNode*)> setup;
    std::function<ActionInterval*()> make;
    std::function<Sample(Node*)> sample;
    float dt;
    std::vector<Sample> expected; // after each frame, the first being the start
    bool reversible;              // the reverse brings the node back to the first sample
};

TEST_F(NodePropertyActionTest, StepsReverseAndCloneToExactValues) {
    const Case cases[] = {
        {"move by",
         [](PropertyNode* n) { n->setPosition(10, 20); },
         [] { return MoveBy::create(1.0f, Vec2(100, -50)); },
         position,
         0.25f,
         {{10, 20, 0}, {35, 7.5f, 0}, {60, -5, 0}, {85, -17.5f, 0}, {110, -30, 0}},
         true},
        {"move by in 3-D",
         [](PropertyNode* n) { n->setPositionZ(-2); },
         [] { return MoveBy::create(0.5f, Vec3(0, 4, 8)); },
         position,
         0.25f,
         {{0, 0, -2}, {0, 2, 2}, {0, 4, 6}},
         true},
        {"move to",
         [](PropertyNode* n) { n->setPosition(20, 40); },
         [] { return MoveTo::create(1.0f, Vec2(100, 0)); },
         position,
         0.25f,
         {{20, 40, 0}, {40, 30, 0}, {60, 20, 0}, {80, 10, 0}, {100, 0, 0}},
         true},
        {"rotate by",
         [](PropertyNode*) {},
         [] { return RotateBy::create(1.0f, 90); },
         skews,
         0.25f,
         {{0, 0}, {22.5f, 22.5f}, {45, 45}, {67.5f, 67.5f}, {90, 90}},
         true},
        {"rotate by a negative angle",
         [](PropertyNode* n) { n->setRotation(30); },
         [] { return RotateBy::create(1.0f, -90); },
         skews,
         0.25f,
         {{30, 30}, {7.5f, 7.5f}, {-15, -15}, {-37.5f, -37.5f}, {-60, -60}},
         true},
        {"rotate by more than a turn",
         [](PropertyNode*) {},
         [] { return RotateBy::create(1.0f, 720); },
         skews,
         0.25f,
         {{0, 0}, {180, 180}, {360, 360}, {540, 540}, {720, 720}},
         true},
        {"rotate skews by separate angles",
         [](PropertyNode*) {},
         [] { return RotateBy::create(0.5f, 10, -20); },
         skews,
         0.25f,
         {{0, 0}, {5, -10}, {10, -20}},
         true},
        {"rotate from different skews",
         [](PropertyNode* n) { n->setRotationSkewY(30); },
         [] { return RotateBy::create(0.5f, 40); },
         skews,
         0.25f,
         {{0, 30}, {20, 50}, {40, 70}},
         true},
        {"rotate in 3-D",
         [](PropertyNode* n) { n->setRotation3D(Vec3(10, 0, 0)); },
         [] { return RotateBy::create(0.5f, Vec3(90, -30, 45)); },
         rotation3D,
         0.25f,
         {{10, 0, 0}, {55, -15, 22.5f}, {100, -30, 45}},
         true},
        {"scale to, uniform start",
         [](PropertyNode*) {},
         [] { return ScaleTo::create(1.0f, 3); },
         scales,
         0.25f,
         {{1, 1, 1}, {1.5f, 1.5f, 1.5f}, {2, 2, 2}, {2.5f, 2.5f, 2.5f}, {3, 3, 3}},
         false},
        {"scale to, per-axis start incl. Z",
         [](PropertyNode* n) {
             n->setScale(2, 4);
             n->setScaleZ(2);
         },
         [] { return ScaleTo::create(0.5f, 0.5f); },
         scales,
         0.25f,
         {{2, 4, 2}, {1.25f, 2.25f, 1.25f}, {0.5f, 0.5f, 0.5f}},
         false},
        {"fade to",
         [](PropertyNode* n) { n->setOpacity(200); },
         [] { return FadeTo::create(1.0f, 100); },
         opacity,
         0.25f,
         {{200}, {175}, {150}, {125}, {100}},
         false},
        {"fade to truncates",
         [](PropertyNode* n) { n->setOpacity(10); },
         [] { return FadeTo::create(0.75f, 0); },
         opacity,
         0.25f,
         {{10}, {6}, {3}, {0}},
         false},
        {"fade in from 0",
         [](PropertyNode* n) { n->setOpacity(0); },
         [] { return FadeIn::create(0.5f); },
         opacity,
         0.25f,
         {{0}, {127}, {255}},
         true},
        {"fade in from halfway",
         [](PropertyNode* n) { n->setOpacity(55); },
         [] { return FadeIn::create(1.0f); },
         opacity,
         0.25f,
         {{55}, {105}, {155}, {205}, {255}},
         true},
        {"fade out",
         [](PropertyNode*) {},
         [] { return FadeOut::create(1.0f); },
         opacity,
         0.25f,
         {{255}, {191}, {127}, {63}, {0}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int frames = static_cast<int>(c.expected.size());

        PropertyNode* node = PropertyNode::create();
        c.setup(node);
        ActionInterval* action = c.make();
        expectSamples(run(action, node, frames, c.dt, c.sample), c.expected);
        EXPECT_TRUE(action->isDone());

        // The reverse, run from the end, returns to the start; the absolute ones have none.
        ActionInterval* reversed = action->reverse();
        if (c.reversible) {
            ASSERT_NE(reversed, nullptr);
            EXPECT_EQ(reversed->getDuration(), action->getDuration());
            std::vector<Sample> back = run(reversed, node, frames, c.dt, c.sample);
            expectSamples({back.front(), back.back()}, {c.expected.back(), c.expected.front()});
        } else {
            EXPECT_EQ(reversed, nullptr);
        }

        // A clone is a fresh action of the same class that does the same from the same start.
        ActionInterval* copy = action->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, action);
        const Action& copyRef = *copy;
        const Action& actionRef = *action;
        EXPECT_EQ(typeid(copyRef), typeid(actionRef));
        PropertyNode* other = PropertyNode::create();
        c.setup(other);
        expectSamples(run(copy, other, frames, c.dt, c.sample), c.expected);

        // The same action object runs again, reading its start values anew.
        PropertyNode* again = PropertyNode::create();
        c.setup(again);
        expectSamples(run(action, again, frames, c.dt, c.sample), c.expected);
    }
}

TEST_F(NodePropertyActionTest, RotateUsesOneCallOnlyWhenTheSkewsAgree) {
    PropertyNode* equal = PropertyNode::create();
    run(RotateBy::create(0.5f, 90), equal, 3, 0.25f, skews);
    EXPECT_EQ(equal->rotationCalls, 3);
    EXPECT_EQ(equal->skewXCalls + equal->skewYCalls, 0);

    PropertyNode* apart = PropertyNode::create();
    apart->setRotationSkewX(5);
    apart->skewXCalls = 0;
    run(RotateBy::create(0.5f, 90), apart, 3, 0.25f, skews);
    EXPECT_EQ(apart->rotationCalls, 0);
    EXPECT_EQ(apart->skewXCalls, 3);
    EXPECT_EQ(apart->skewYCalls, 3);
    EXPECT_EQ(skews(apart), (Sample{95, 90}));

    // Different deltas on equal skews also set each skew apart.
    PropertyNode* split = PropertyNode::create();
    run(RotateBy::create(0.5f, 10, 20), split, 3, 0.25f, skews);
    EXPECT_EQ(split->rotationCalls, 0);
    EXPECT_EQ(split->skewXCalls, 3);
}

TEST_F(NodePropertyActionTest, MovesStack) {
    // Two moves on one node add up, at every frame.
    PropertyNode* node = PropertyNode::create();
    node->setPosition(5, 5);
    manager->addAction(MoveBy::create(1.0f, Vec2(100, 0)), node, false);
    std::vector<Sample> both = run(MoveBy::create(1.0f, Vec2(0, 100)), node, 5, 0.25f, position);
    expectSamples(both, {{5, 5, 0}, {30, 30, 0}, {55, 55, 0}, {80, 80, 0}, {105, 105, 0}});

    // A drag by the game in the middle of a move is kept.
    PropertyNode* dragged = PropertyNode::create();
    manager->addAction(MoveBy::create(1.0f, Vec2(100, 0)), dragged, false);
    manager->update(0.25f); // start: (0, 0)
    manager->update(0.25f); // (25, 0)
    dragged->setPosition(dragged->getPosition() + Vec2(0, 40));
    manager->update(0.5f); // (75, 40)
    EXPECT_EQ(position(dragged), (Sample{75, 40, 0}));
    manager->update(0.25f);
    EXPECT_EQ(position(dragged), (Sample{100, 40, 0}));

    // A move-to running beside a move-by: the move-by's share stays on top of the target position.
    PropertyNode* mixed = PropertyNode::create();
    manager->addAction(MoveTo::create(1.0f, Vec2(40, 0)), mixed, false);
    std::vector<Sample> mix = run(MoveBy::create(1.0f, Vec2(0, 20)), mixed, 5, 0.25f, position);
    EXPECT_EQ(mix.back(), (Sample{40, 20, 0}));
}

TEST_F(NodePropertyActionTest, MoveToTakesItsOffsetAtEachStart) {
    PropertyNode* node = PropertyNode::create();
    MoveTo* moveTo = MoveTo::create(0.5f, Vec2(50, 50));

    // Reversed before any start: a move by nothing.
    MoveBy* early = moveTo->reverse();
    ASSERT_NE(early, nullptr);
    node->setPosition(3, 4);
    expectSamples(run(early, node, 3, 0.25f, position), {{3, 4, 0}, {3, 4, 0}, {3, 4, 0}});

    run(moveTo, node, 3, 0.25f, position);
    EXPECT_EQ(position(node), (Sample{50, 50, 0}));

    // After the node moved away, the same action heads for the same end from the new place, and
    // its reverse undoes the offset of that last start.
    node->setPosition(-50, 150);
    expectSamples(run(moveTo, node, 3, 0.25f, position), {{-50, 150, 0}, {0, 100, 0}, {50, 50, 0}});
    expectSamples(run(moveTo->reverse(), node, 3, 0.25f, position), {{50, 50, 0}, {0, 100, 0}, {-50, 150, 0}});
}

TEST_F(NodePropertyActionTest, FadeReverseReturnsToTheStartOpacity) {
    // FadeIn from 40 ends at 255; its reverse fades back to 40, not to 0.
    PropertyNode* node = PropertyNode::create();
    node->setOpacity(40);
    FadeIn* fadeIn = FadeIn::create(0.5f);
    run(fadeIn, node, 3, 0.25f, opacity);
    ActionInterval* fadeBack = fadeIn->reverse();
    ASSERT_NE(dynamic_cast<FadeOut*>(fadeBack), nullptr);
    expectSamples(run(fadeBack, node, 3, 0.25f, opacity), {{255}, {147}, {40}});

    // FadeOut from 200 ends at 0; its reverse fades back in to 200, not to 255.
    node->setOpacity(200);
    FadeOut* fadeOut = FadeOut::create(0.5f);
    run(fadeOut, node, 3, 0.25f, opacity);
    ActionInterval* fadeUp = fadeOut->reverse();
    ASSERT_NE(dynamic_cast<FadeIn*>(fadeUp), nullptr);
    expectSamples(run(fadeUp, node, 3, 0.25f, opacity), {{0}, {100}, {200}});

    // The clone of a linked reverse is a plain fade: this one goes all the way to 255.
    node->setOpacity(0);
    expectSamples(run(fadeUp->clone(), node, 3, 0.25f, opacity), {{0}, {127}, {255}});

    // Reversed before any start, a fade is the plain opposite fade.
    node->setOpacity(100);
    expectSamples(run(FadeIn::create(0.5f)->reverse(), node, 3, 0.25f, opacity), {{100}, {50}, {0}});
    expectSamples(run(FadeOut::create(0.5f)->reverse(), node, 3, 0.25f, opacity), {{0}, {127}, {255}});
}

TEST_F(NodePropertyActionTest, FadeReverseKeepsItsOriginalAlive) {
    PropertyNode* node = PropertyNode::create();
    node->setOpacity(80);
    FadeIn* fadeIn = FadeIn::create(0.5f);
    run(fadeIn, node, 3, 0.25f, opacity); // 80 -> 255; the manager lets go of it at the end

    // The reverse waits behind a delay while the pool frees everything else: the original now lives
    // only through the reverse's link, which must still be readable when the reverse starts.
    Sequence* later = Sequence::create(DelayTime::create(0.5f), fadeIn->reverse());
    ASSERT_NE(later, nullptr);
    manager->addAction(later, node, false);
    node->retain();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(fadeIn->getReferenceCount(), 1u);

    std::vector<Sample> samples;
    for (int i = 0; i < 5; ++i) {
        manager->update(0.25f);
        samples.push_back(opacity(node));
    }
    expectSamples(samples, {{255}, {255}, {255}, {167}, {80}});
    node->release();
}

TEST_F(NodePropertyActionTest, CompositesOfAbsoluteActionsHaveNoReverse) {
    EXPECT_EQ(Sequence::create(MoveBy::create(1, Vec2(1, 1)), ScaleTo::create(1, 2))->reverse(), nullptr);
    EXPECT_EQ(Spawn::create(FadeTo::create(1, 9), RotateBy::create(1, 9))->reverse(), nullptr);
    EXPECT_NE(Sequence::create(MoveBy::create(1, Vec2(1, 1)), FadeIn::create(1))->reverse(), nullptr);
}

TEST_F(NodePropertyActionTest, ZeroDurationAndNoTargetAreSafe) {
    // A zero duration ends at the second step with the full effect.
    PropertyNode* node = PropertyNode::create();
    RotateBy* instant = RotateBy::create(0.0f, 45);
    expectSamples(run(instant, node, 2, 0.25f, skews), {{0, 0}, {45, 45}});

    // Updates without a target do nothing.
    const std::vector<ActionInterval*> actions = {MoveTo::create(1, Vec2(1, 1)), RotateBy::create(1, 1),
                                                  ScaleTo::create(1, 1), FadeIn::create(1)};
    for (ActionInterval* action : actions) {
        action->startWithTarget(nullptr);
        action->update(0.5f);
        action->stop();
    }
}

} // namespace
} // namespace gale

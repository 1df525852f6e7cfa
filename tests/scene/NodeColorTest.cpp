/*
 * Checks how opacity and colour cascade down a node tree. Each node keeps a real value and a
 * displayed value, and a node with cascading enabled passes its displayed value down to its
 * children. A child's displayed value becomes its own value times the parent's displayed value
 * divided by 255, truncated. For example, 100 under 100 gives 100*100/255 = 39.2, which becomes
 * 39. The checks cover trees built before and after the values are set, switching cascading off
 * and back on, and a child added late.
 */
#include "scene/Node.h"

#include "Recording.h"

#include <gtest/gtest.h>

namespace gale {
namespace {

using test::RecordingNode;
using test::SceneFixture;

class NodeColorTest : public SceneFixture {
protected:
    // Every node gets the same name and no log; the name matters only to RecordingNode.
    Node* make() { return RecordingNode::create("n", nullptr); }
};

// Three levels under a root that does not cascade. Each row sets the real opacities and cascade
// flags, before or after the tree is built.
TEST_F(NodeColorTest, OpacityCascadesOnlyThroughEnabledNodes) {
    // The first three flags say which nodes cascade and whether the tree is built before the
    // values are set. "Real" is the opacity set on each node, and "Shown" is the displayed opacity
    // expected afterwards.
    struct Case {
        const char* name;
        bool parentCascades, childCascades, buildTreeFirst;
        std::uint8_t parentReal, childReal, grandReal;
        std::uint8_t parentShown, childShown, grandShown;
    };
    // Worked rows: 128 under 128 gives 128*128/255 = 64.25, which becomes 64; 255 under 127 stays
    // 127. In "parent stops it" the child is not dimmed at all, and the grandchild is not dimmed
    // by the child because 255/255 leaves it unchanged.
    constexpr Case kCases[] = {
        {"both cascade", true, true, true, 128, 255, 128, 128, 128, 64},
        {"child stops it", true, false, true, 128, 255, 128, 128, 128, 128},
        {"parent stops it", false, true, true, 128, 255, 128, 128, 255, 128},
        {"children added after", true, true, false, 128, 255, 128, 128, 128, 64},
        {"truncates 255 under 127", true, false, true, 127, 255, 255, 127, 127, 255},
        {"truncates 100 under 100", true, false, false, 100, 100, 255, 100, 39, 255},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Node* root = make();
        Node* parent = make();
        Node* child = make();
        Node* grand = make();
        root->addChild(parent);
        // When the tree is built first, the setters must push values down to existing children;
        // otherwise addChild must pull in the parent's value. Both orders must give the same
        // displayed values.
        if (c.buildTreeFirst) {
            parent->addChild(child);
            child->addChild(grand);
        }
        parent->setOpacity(c.parentReal);
        child->setOpacity(c.childReal);
        grand->setOpacity(c.grandReal);
        parent->setCascadeOpacityEnabled(c.parentCascades);
        child->setCascadeOpacityEnabled(c.childCascades);
        if (!c.buildTreeFirst) {
            child->addChild(grand);
            parent->addChild(child);
        }
        EXPECT_EQ(parent->getDisplayedOpacity(), c.parentShown);
        EXPECT_EQ(child->getDisplayedOpacity(), c.childShown);
        EXPECT_EQ(grand->getDisplayedOpacity(), c.grandShown);
        // Cascading changes only the displayed opacity; the real one stays as set.
        EXPECT_EQ(grand->getOpacity(), c.grandReal);
    }
}

TEST_F(NodeColorTest, ParentChangesReachDescendantsAndDisablingRestoresThem) {
    Node* parent = make();
    Node* child = make();
    Node* grand = make();
    parent->addChild(child);
    child->addChild(grand);
    parent->setCascadeOpacityEnabled(true);
    child->setCascadeOpacityEnabled(true);
    child->setOpacity(200);
    grand->setOpacity(100);

    // A parent opacity of zero makes every cascading descendant show 0, since 200*0/255 = 0.
    parent->setOpacity(0);
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
    EXPECT_EQ(grand->getDisplayedOpacity(), 0);
    EXPECT_EQ(child->getOpacity(), 200);
    EXPECT_EQ(grand->getOpacity(), 100);

    // Disabling on the child: its own displayed opacity goes back to its real one, and below it too.
    child->setCascadeOpacityEnabled(false);
    EXPECT_EQ(child->getDisplayedOpacity(), 200);
    EXPECT_EQ(grand->getDisplayedOpacity(), 100);

    // Enabling again pulls the parent's value back in.
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
    EXPECT_EQ(grand->getDisplayedOpacity(), 0);
}

TEST_F(NodeColorTest, ColorCascadeTruncatesPerChannelAndDisablingKeepsTheNodesOwnTint) {
    Node* root = make();
    Node* parent = make();
    Node* child = make();
    root->addChild(parent);
    parent->addChild(child);
    root->setCascadeColorEnabled(true);
    parent->setCascadeColorEnabled(true);
    // Each channel is scaled on its own: parent 255,100,0 under root 127,100,255 gives 127,
    // 100*100/255 = 39, and 0.
    root->setColor({127, 100, 255});
    parent->setColor({255, 100, 0});
    child->setColor({255, 255, 10});
    EXPECT_EQ(parent->getDisplayedColor(), (Color3B{127, 39, 0}));
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{127, 39, 0}));

    // A child added later takes the cascade at once.
    Node* late = make();
    late->setColor({200, 200, 200});
    parent->addChild(late);
    // 200*127/255 = 99.6 gives 99, 200*39/255 = 30.6 gives 30, and 200*0/255 gives 0.
    EXPECT_EQ(late->getDisplayedColor(), (Color3B{99, 30, 0}));

    // Disabling gives the children their real colours back; the parent keeps its own tint.
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor(), (Color3B{255, 255, 10}));
    EXPECT_EQ(late->getDisplayedColor(), (Color3B{200, 200, 200}));
    EXPECT_EQ(parent->getDisplayedColor(), (Color3B{127, 39, 0}));
    EXPECT_EQ(parent->getColor(), (Color3B{255, 100, 0}));
    // The parent's opacity is not folded into its RGB.
    EXPECT_FALSE(parent->isOpacityModifyRGB());
}

} // namespace
} // namespace gale

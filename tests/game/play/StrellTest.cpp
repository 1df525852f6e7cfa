/*
 * Tests the figure on its own, on a bare scene rather than inside the game. Each figure is built
 * from a setup holding skeleton and atlas paths, the visible rectangle, a RecordingHost's
 * callbacks and a seeded random source, and is added to the scene. Each frame first advances the
 * director and then calls the figure's own step. Touches go straight to its touch handlers. The
 * tests check state changes, speeds, distances and what the host was told, and a last test checks
 * pole-end geometry on a figure made from a default setup.
 */
#include "play/Strell.h"

#include "support/GameRandom.h"

#include "scene/Director.h"
#include "scene/Scene.h"
#include "scene/Touch.h"
#include "skeleton/SkeletonAnimation.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/SpriteScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 64; // exact in binary, so 3 s of frames add up to 3 s
// The same rectangle sizes the GL view and goes into every setup, so the positions checked below,
// such as the start at 400,1080, are in these 800 by 1420 units.
const gale::Rect kVisible(0, 0, 800, 1420);

// Records what the figure reports; the callbacks it hands read and write this object, wherever it
// was assigned anew.
class RecordingHost {
public:
    // Each lambda captures this, so the host must outlive every figure it serves. setBestIfHigher
    // counts each call whether or not the best rose, so bestRaises counts reports, not raises.
    StrellHost callbacks() {
        StrellHost host;
        host.onGameOver = [this] { ++gameOvers; };
        host.onRushStarted = [this] { ++rushStarts; };
        host.onRushEnded = [this] { ++rushEnds; };
        host.getHelpStep = [this] { return helpStep; };
        host.getBest = [this] { return best; };
        host.setBestIfHigher = [this](int metres) {
            best = std::max(best, metres);
            ++bestRaises;
        };
        host.reportScore = [this](int metres) { reported.push_back(metres); };
        host.playEffect = [this](int soundId) { sounds.push_back(soundId); };
        host.getFlashLayer = [this] { return flashLayer; };
        return host;
    }

    // Counts how often a sound id was played, in any order.
    int count(int soundId) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), soundId)); }

    int gameOvers = 0;
    int rushStarts = 0;
    int rushEnds = 0;
    // Returned by getHelpStep; the tutorial test sets 1 or 3, and the other tests leave 0.
    int helpStep = 0;
    int best = 0;
    int bestRaises = 0;
    std::vector<int> reported;
    std::vector<int> sounds;
    // Set to the scene in SetUp, so the shock test can see the flash as one extra scene child.
    gale::Node* flashLayer = nullptr;
};

std::string resource(const std::string& name) {
    return std::string(GALE_RESOURCE_DIR) + "/" + name;
}

class StrellTest : public gale::test::GLTest {
protected:
    // If the base skips the test, nothing that needs the director may run. Otherwise the director
    // starts with its view before the scene is created and run, and one step lets the scene run
    // before figures join it.
    void SetUp() override {
        gale::test::GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        gale::test::startDirectorWithGLView(kVisible.size);
        scene = gale::Scene::create();
        host.flashLayer = scene;
        gale::Director::getInstance()->runWithScene(scene);
        driver.step();
    }
    // Purge only when SetUp got past the skip, so a skipped test touches no director.
    void TearDown() override {
        if (!IsSkipped()) {
            gale::test::purgeDirector();
        }
        gale::test::GLTest::TearDown();
    }

    Strell* makeFigure(const std::string& skeleton = resource("heros/luke.json"),
                       const std::string& atlas = resource("heros/luke.atlas")) {
        // The callbacks are taken afresh for each figure, so a figure made after host is
        // reassigned reports into the new counts.
        StrellSetup setup{skeleton, atlas, 1, kVisible, host.callbacks(), &random};
        Strell* strell = Strell::create(setup);
        EXPECT_NE(strell, nullptr);
        // The figure is added at z-order 1, which keeps it above the flash layer's children at 0.
        scene->addChild(strell, 1);
        return strell;
    }
    /// One frame: the director (skeleton clock, actions), then the figure's step, as the game does.
    void frame(Strell* strell, float dt = kDt) {
        // The director goes first so that the figure's step sees this frame's skeleton clock and
        // actions.
        driver.stepBy(dt);
        strell->step(dt);
    }
    // A new touch with id 0 at height 700. The tests pass x 100 for the left half and 700 for the
    // right half of the 800-wide view. The touch is released once the handler returns.
    void touch(Strell* strell, float x, bool began) {
        gale::Touch* t = new gale::Touch();
        t->setTouchInfo(0, x, 700);
        if (began) {
            strell->onTouchBegan(t);
        } else {
            strell->onTouchEnded(t);
        }
        t->release();
    }

    RecordingHost host;
    GameRandom random{1234};
    gale::test::FrameDriver driver{kDt};
    gale::Scene* scene = nullptr;
};

// Worked numbers: the figure starts at 1080 and drops at 50 px/s until its drop speed reaches 0,
// ending near 860 = 710 + 150. The first lean comes from the seeded random source and must be a
// whole degree from -5 to 4.
TEST_F(StrellTest, StartsAboveTheCentreAndGlidesDownWhileWalking) {
    Strell* strell = makeFigure();
    ASSERT_NE(strell->getSkeleton(), nullptr);
    EXPECT_EQ(strell->getPosition(), gale::Vec2(400, 1080));
    EXPECT_EQ(strell->getState(), Strell::STOPPED);
    strell->startWalking();
    EXPECT_EQ(strell->getState(), Strell::WALKING);
    EXPECT_EQ(strell->getSpeed(), 150);
    EXPECT_EQ(strell->getDropSpeed(), 50);
    const float lean = strell->getRotation();
    EXPECT_TRUE(lean >= -5 && lean <= 4 && lean == std::floor(lean)) << lean;
    // The loop is capped at 5 s, so a drop that never stops still ends the test.
    for (int i = 0; i < 64 * 5 && strell->getDropSpeed() > 0; ++i) {
        strell->setRotation(0); // keep it upright: only the drop is watched here
        frame(strell);
    }
    EXPECT_EQ(strell->getDropSpeed(), 0);
    EXPECT_NEAR(strell->getPosition().y, 710 + 150, 1);
}

TEST_F(StrellTest, ABangBangPlayerWalksTwentySeconds) {
    Strell* strell = makeFigure();
    strell->startWalking();
    // Holds the half opposite the lean while it is over 2 degrees. A push lasts at least 0.2 s and a
    // touch that counts keeps pushing its way, so the player lets go and waits for the push to end
    // before pressing the other half.
    int held = 0; // -1 left half held, +1 right half
    // 20 s at 64 frames a second and 150 px/s give 3000 px, checked within 3.
    for (int i = 0; i < 20 * 64; ++i) {
        const float r = strell->getRotation();
        const int want = std::fabs(r) > 2 ? (r > 0 ? -1 : 1) : 0;
        if (held != 0 && want != held) {
            touch(strell, 0, false);
            held = 0;
        }
        if (held == 0 && want != 0 && strell->getTilt().tapOmega() == 0) {
            touch(strell, want < 0 ? 100.f : 700.f, true);
            held = want;
        }
        frame(strell);
        ASSERT_LT(std::fabs(strell->getRotation()), 25) << "frame " << i;
    }
    EXPECT_EQ(strell->getState(), Strell::WALKING);
    EXPECT_NEAR(strell->getDistance(), 3000, 3);
    EXPECT_EQ(host.gameOvers, 0);
    EXPECT_TRUE(host.reported.empty());
}

TEST_F(StrellTest, WithoutInputItFallsToItsSideAndTheRunEndsOnce) {
    // Both lean signs are run in one test, and the host is reset for each. best is set to 1 so
    // that a run of more than 1 m must raise it.
    for (const float lean : {3.f, -3.f}) {
        SCOPED_TRACE(lean);
        host = RecordingHost();
        host.best = 1;
        Strell* strell = makeFigure();
        strell->startWalking();
        strell->setRotation(lean);
        int frames = 0;
        while (strell->getState() == Strell::WALKING && frames < 64 * 30) {
            frame(strell);
            ++frames;
        }
        ASSERT_EQ(strell->getState(), Strell::FALLING);
        EXPECT_GE(std::fabs(strell->getRotation()), 50);
        // Sounds 2 and 5 are each expected once, whichever way it falls.
        EXPECT_EQ(host.count(2), 1); // the eyes opened once on the way
        EXPECT_EQ(host.count(5), 1);
        const int metres = static_cast<int>(strell->getDistance() / 100);
        ASSERT_GT(metres, 1);
        EXPECT_EQ(host.best, metres);
        EXPECT_EQ(host.reported, std::vector<int>{metres});
        const float x = strell->getPosition().x;
        int fallFrames = 0;
        while (host.gameOvers == 0 && fallFrames < 64 * 5) {
            frame(strell);
            ++fallFrames;
        }
        EXPECT_NEAR(fallFrames * kDt, 1.0 / 0.6 * 1.0, 2 * kDt); // 0.5 of scale at 0.3 per second
        EXPECT_EQ(strell->getState(), Strell::GONE);
        // A positive lean must carry the figure to the right while it falls, and a negative lean
        // to the left.
        EXPECT_EQ(lean > 0, strell->getPosition().x > x);
        // A further second of frames shows that game over, the score report and the best are each
        // sent only once.
        for (int i = 0; i < 64; ++i) {
            frame(strell);
        }
        EXPECT_EQ(host.gameOvers, 1);
        EXPECT_EQ(host.reported.size(), 1u);
        EXPECT_EQ(host.bestRaises, 1);
        EXPECT_FLOAT_EQ(strell->getScale(), 0);
        strell->removeFromParent();
    }
}

TEST_F(StrellTest, TheTutorialSetsTheFirstLeanAndRecordsNoScore) {
    struct Case {
        int helpStep;
        float lean;
    };
    // Help step 1 starts with a lean of 2 degrees, and help step 3 starts upright. Either way
    // fall() ends the run with no score sent.
    for (const Case& c : {Case{1, 2.0f}, Case{3, 0.0f}}) {
        SCOPED_TRACE(c.helpStep);
        host = RecordingHost();
        host.helpStep = c.helpStep;
        Strell* strell = makeFigure();
        strell->startWalking();
        EXPECT_EQ(strell->getRotation(), c.lean);
        for (int i = 0; i < 64 * 3; ++i) {
            frame(strell);
        }
        strell->fall();
        EXPECT_EQ(strell->getState(), Strell::FALLING);
        EXPECT_EQ(host.bestRaises, 0);
        EXPECT_TRUE(host.reported.empty());
        strell->removeFromParent();
    }
}

// The figure leans 10 degrees first, to show that a rush sets it upright.
TEST_F(StrellTest, ARushRunsUprightAndDeafForThreeSeconds) {
    Strell* strell = makeFigure();
    strell->startWalking();
    strell->setRotation(10);
    strell->startRush();
    EXPECT_EQ(strell->getState(), Strell::RUSHING);
    EXPECT_EQ(strell->getSpeed(), 600);
    EXPECT_EQ(strell->getDropSpeed(), 200);
    EXPECT_EQ(host.rushStarts, 1);
    EXPECT_EQ(host.count(8), 1);
    const float start = strell->getDistance();
    // Each frame both halves are pressed and a wind of 2,1 is set, and the rush must ignore all of
    // it. 3 s at 600 px/s is 1800 px.
    for (int i = 0; i < 3 * 64; ++i) {
        ASSERT_EQ(strell->getState(), Strell::RUSHING) << "frame " << i;
        ASSERT_EQ(strell->getRotation(), 0) << "frame " << i;
        touch(strell, 100, true);
        touch(strell, 700, true);
        strell->setWind(2, 1);
        frame(strell);
    }
    EXPECT_FLOAT_EQ(strell->getDistance() - start, 1800);
    EXPECT_EQ(strell->getState(), Strell::WALKING);
    EXPECT_EQ(strell->getSpeed(), 150);
    EXPECT_EQ(host.rushEnds, 1);
    EXPECT_FALSE(strell->getTilt().isGustActive());
    EXPECT_EQ(strell->getTilt().tapOmega(), 0);
    const float lean = strell->getRotation();
    // After the rush a new whole-degree lean from -5 to 4 is drawn, as at the start of walking.
    EXPECT_TRUE(lean >= -5 && lean <= 4 && lean == std::floor(lean)) << lean;
}

// Pressing both halves while walking starts a jump, and sound 3 plays once. The lean of 10 is held
// fixed while the figure is in the air.
TEST_F(StrellTest, BothHalvesJumpUntilTheJumpAnimationEnds) {
    Strell* strell = makeFigure();
    strell->startWalking();
    strell->setRotation(10);
    touch(strell, 100, true);
    touch(strell, 700, true);
    EXPECT_EQ(strell->getState(), Strell::JUMPING);
    EXPECT_EQ(host.count(3), 1);
    touch(strell, 100, true); // more touches while in the air change nothing
    touch(strell, 700, true);
    EXPECT_EQ(host.count(3), 1);
    float airborne = 0;
    while (strell->getState() == Strell::JUMPING && airborne < 5) {
        frame(strell);
        airborne += kDt;
        if (strell->getState() == Strell::JUMPING) {
            ASSERT_EQ(strell->getRotation(), 10);
        }
    }
    // The limit of 3 frames allows for the director and the figure each stepping by their own
    // frame.
    EXPECT_NEAR(airborne, 0.9f, 3 * kDt); // the length of luke's "jump"
    EXPECT_EQ(strell->getState(), Strell::WALKING);
}

TEST_F(StrellTest, AShockFlashesAndEndsTheRunWhenItsAnimationEnds) {
    Strell* strell = makeFigure();
    strell->startWalking();
    // One second upright at 150 px/s is 150 px, so the single score sent is 150 / 100 = 1 m.
    for (int i = 0; i < 64; ++i) {
        strell->setRotation(0);
        frame(strell);
    }
    const auto children = scene->getChildrenCount();
    strell->electrocute();
    // A second shock is ignored, so sound 1 plays and a score is sent once only.
    strell->electrocute();
    EXPECT_EQ(strell->getState(), Strell::ELECTROCUTED);
    EXPECT_EQ(strell->getSpeed(), 0);
    EXPECT_EQ(host.count(1), 2 - 1);
    EXPECT_EQ(host.reported, std::vector<int>{1});
    EXPECT_EQ(scene->getChildrenCount(), children + 1); // the white flash
    float shocked = 0;
    while (host.gameOvers == 0 && shocked < 5) {
        frame(strell);
        shocked += kDt;
        if (shocked > 0.5f) {
            ASSERT_EQ(scene->getChildrenCount(), children) << "the flash has gone after 0.45 s";
        }
    }
    // Game over comes when the "elec" animation ends, about 1.2 s after the shock.
    EXPECT_NEAR(shocked, 1.2f, 3 * kDt); // the length of luke's "elec"
    for (int i = 0; i < 64; ++i) {
        frame(strell);
    }
    EXPECT_EQ(host.gameOvers, 1);
    EXPECT_EQ(host.reported.size(), 1u);
    EXPECT_EQ(strell->getState(), Strell::ELECTROCUTED);
}

// Files that do not exist still give a figure, with no skeleton. Its jump and shock then end after
// the fixed fallback times.
TEST_F(StrellTest, WithoutJumpOrShockAnimationsFixedTimesEndThem) {
    Strell* strell = makeFigure(resource("heros/missing.json"), resource("heros/missing.atlas"));
    ASSERT_NE(strell, nullptr);
    EXPECT_EQ(strell->getSkeleton(), nullptr);
    strell->startWalking();
    strell->setRotation(0);
    touch(strell, 100, true);
    touch(strell, 700, true);
    ASSERT_EQ(strell->getState(), Strell::JUMPING);
    float time = 0;
    while (strell->getState() == Strell::JUMPING && time < 5) {
        frame(strell);
        time += kDt;
    }
    EXPECT_NEAR(time, Strell::kJumpFallback, kDt);
    strell->setRotation(0);
    strell->electrocute();
    time = 0;
    while (host.gameOvers == 0 && time < 5) {
        frame(strell);
        time += kDt;
    }
    EXPECT_NEAR(time, Strell::kShockFallback, kDt);
}

// A shock before startWalking leaves the figure stopped, and a shock during a jump leaves it
// jumping. In both cases sound 1 is not played.
TEST_F(StrellTest, ShockIsOnlyFeltWhileWalking) {
    Strell* strell = makeFigure();
    strell->electrocute();
    EXPECT_EQ(strell->getState(), Strell::STOPPED);
    strell->startWalking();
    touch(strell, 100, true);
    touch(strell, 700, true);
    strell->electrocute();
    EXPECT_EQ(strell->getState(), Strell::JUMPING);
    EXPECT_EQ(host.count(1), 0);
}

TEST(StrellGeometryTest, PoleEndsTurnWithTheLean) {
    struct Case {
        float rotation;
        gale::Vec2 left;
        gale::Vec2 right;
    };
    const float s30 = 0.5f;
    const float c30 = std::sqrt(3.f) / 2;
    // The pole is 65 px above the foot, and its ends are 250 px to each side, turned about the
    // foot. A positive rotation turns clockwise. For example, at 30 degrees the left end lies at x
    // = 65·0.5 − 250·0.866 ≈ −184 and y = 65·0.866 + 250·0.5 ≈ 181.
    const Case cases[] = {
        {0, {-250, 65}, {250, 65}},
        {30, {65 * s30 - 250 * c30, 65 * c30 + 250 * s30}, {65 * s30 + 250 * c30, 65 * c30 - 250 * s30}},
        {-30, {-65 * s30 - 250 * c30, 65 * c30 - 250 * s30}, {-65 * s30 + 250 * c30, 65 * c30 + 250 * s30}},
        {90, {65, 250}, {65, -250}},
    };
    StrellSetup setup;
    Strell* strell = Strell::create(setup);
    ASSERT_NE(strell, nullptr);
    // The figure is retained because no scene owns it, and the release at the end balances this.
    strell->retain();
    strell->setPosition(0, 0);
    EXPECT_EQ(strell->getFootPosition(), gale::Vec2(0, 0));
    EXPECT_EQ(strell->getPolePosition(), gale::Vec2(0, 65));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        strell->setRotation(c.rotation);
        EXPECT_NEAR(strell->getLeftPoleEnd().x, c.left.x, 1e-3f);
        EXPECT_NEAR(strell->getLeftPoleEnd().y, c.left.y, 1e-3f);
        EXPECT_NEAR(strell->getRightPoleEnd().x, c.right.x, 1e-3f);
        EXPECT_NEAR(strell->getRightPoleEnd().y, c.right.y, 1e-3f);
    }
    strell->release();
}

} // namespace

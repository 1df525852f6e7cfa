// The accelerometer: samples turned to the interface orientation, and a scripted source reaching a
// layer's acceleration listener through Device at the interval the layer sets, on the director's
// frames.
#include "platform/linux/GaleAccelerometerDispatcher.h"

#include "platform/linux/LinuxDevice.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "scene/layers/Layer.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/SpriteScenes.h"

#include <gtest/gtest.h>

#include <vector>

namespace gale {
namespace {

// Each case turns the same sample (0.1, -0.9): orientation 2 negates both to (-0.1, 0.9), 3 gives
// (-y, x) = (0.9, 0.1), 4 gives (y, -x) = (-0.9, -0.1), and the unknown 7 leaves the pair as read
// and reports false.
TEST(AccelerometerTurn, EachOrientationTurnsXAndY) {
    struct Case {
        const char* name;
        int orientation;
        double x, y; // expected; the sample is (0.1, -0.9)
        bool known;
    };
    const Case cases[] = {
        {"portrait", 1, 0.1, -0.9, true},
        {"upside down: a half turn", 2, -0.1, 0.9, true},
        {"landscape, home button right", 3, 0.9, 0.1, true},
        {"landscape, home button left", 4, -0.9, -0.1, true},
        {"unknown: as read", 7, 0.1, -0.9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset each pass, since turn rewrites x and y in place and returns whether the
        // orientation was known.
        double x = 0.1;
        double y = -0.9;
        EXPECT_EQ(GaleAccelerometerDispatcher::turn(x, y, c.orientation), c.known);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
    }
}

// Appends every delivered sample in arrival order, so a test can check both count and order;
// create autoreleases the layer, and each test adds it to the scene before any frames run.
class RecordingLayer : public Layer {
public:
    static RecordingLayer* create() {
        auto* layer = new RecordingLayer();
        layer->init();
        layer->autorelease();
        return layer;
    }
    void onAcceleration(Acceleration* acceleration, Event*) override {
        samples.push_back({acceleration->x, acceleration->y, acceleration->z, acceleration->timestamp});
    }
    std::vector<AccelerometerSample> samples;
};

class AccelerometerTest : public test::GLTest {
protected:
    // The scene runs and takes one frame before any layer is added; the source is filled with 100
    // samples where sample i is (0.01i, -0.9, -0.2) at time 0.5i, e.g. i = 3 gives x 0.03 at 1.5,
    // then it moves into the shared dispatcher.
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        _director = test::startDirectorWithGLView(Size(64, 64));
        _director->getEventDispatcher()->setEnabled(true);
        _scene = Scene::create();
        _director->runWithScene(_scene);
        _driver.step();
        Device::setBackend(&_device);
        auto source = std::make_unique<ScriptedAccelerometerSource>();
        _source = source.get();
        for (int i = 0; i < 100; ++i) {
            _source->push({0.01 * i, -0.9, -0.2, 0.5 * i});
        }
        GaleAccelerometerDispatcher::makeInstance()->setSource(std::move(source)); // as the launch makes it
    }
    // Destroying the dispatcher also ends the source that _source points at, so no test may use
    // _source after this.
    void TearDown() override {
        if (!IsSkipped()) {
            GaleAccelerometerDispatcher::destroy();
            Device::setBackend(nullptr);
            test::purgeDirector();
        }
        GLTest::TearDown();
    }

    test::FrameDriver _driver{1.0f / 60.0f};
    LinuxDevice _device;
    ScriptedAccelerometerSource* _source = nullptr; // owned by the shared dispatcher
    Director* _director = nullptr;
    Scene* _scene = nullptr;
};

TEST_F(AccelerometerTest, AScriptedSourceReachesALayerAtItsInterval) {
    RecordingLayer* layer = RecordingLayer::create();
    layer->setAccelerometerInterval(0.5); // not running yet: ignored
    _scene->addChild(layer);
    GaleAccelerometerDispatcher* dispatcher = GaleAccelerometerDispatcher::sharedAccelerometerDispather();
    EXPECT_EQ(dispatcher->interval(), 0.0f);

    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(dispatcher->isEnabled());
    EXPECT_TRUE(_source->isStarted());
    layer->setAccelerometerInterval(0.1);
    EXPECT_FLOAT_EQ(dispatcher->interval(), 0.1f);

    // At 1/60 s a frame, 60 frames after the arming one make one second, which at a 0.1 s interval
    // gives 9 or 10 deliveries depending on float timing. Each delivery takes the next pushed
    // sample, so delivery i carries x 0.01i and timestamp 0.5i, unturned in portrait.
    _driver.step(61); // one frame arms the timer, then a second of frames
    ASSERT_GE(layer->samples.size(), 9u);
    ASSERT_LE(layer->samples.size(), 10u);
    for (std::size_t i = 0; i < layer->samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(layer->samples[i].x, 0.01 * static_cast<double>(i)); // portrait: as read, in order
        EXPECT_DOUBLE_EQ(layer->samples[i].y, -0.9);
        EXPECT_DOUBLE_EQ(layer->samples[i].z, -0.2);
        EXPECT_DOUBLE_EQ(layer->samples[i].timestamp, 0.5 * static_cast<double>(i));
    }

    const std::size_t delivered = layer->samples.size();
    // Switching off stops the source, so the 30 frames deliver nothing and the unread samples stay
    // queued: with 10 delivered, 90 remain pending.
    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(_source->isStarted());
    _driver.step(30);
    EXPECT_EQ(layer->samples.size(), delivered);
    EXPECT_EQ(_source->pending(), 100u - delivered);
}

// Skips when a real sensor starts; otherwise enabling still reports success but the ten frames
// bring no samples.
TEST_F(AccelerometerTest, AMachineWithoutASensorDeliversNothing) {
    std::unique_ptr<AccelerometerSource> sensor = makeSDLAccelerometerSource();
    if (sensor->start()) {
        GTEST_SKIP() << "this machine has an accelerometer";
    }
    RecordingLayer* layer = RecordingLayer::create();
    _scene->addChild(layer);
    GaleAccelerometerDispatcher::sharedAccelerometerDispather()->setSource(std::move(sensor));
    layer->setAccelerometerEnabled(true); // switching on still succeeds
    EXPECT_TRUE(GaleAccelerometerDispatcher::sharedAccelerometerDispather()->isEnabled());
    _driver.step(10);
    EXPECT_TRUE(layer->samples.empty());
}

} // namespace
} // namespace gale

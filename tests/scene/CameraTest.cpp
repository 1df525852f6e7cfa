// Cameras and the scene's per-camera passes: default cameras for both projections, depth in view,
// registration with the scene, camera masks; and full frames drawn on the headless context.
#include "scene/Camera.h"

#include "Recording.h"
#include "core/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "support/ClipSpace.h"
#include "support/DirectorTestHook.h"
#include "support/FrameDriver.h"
#include "support/GLTestContext.h"
#include "support/PrintTo.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gale {
namespace {

using test::clipOf;
using test::DirectorTestHook;
using test::FrameDriver;
using test::RecordingNode;
using test::RecordingScene;

class CameraTest : public test::SceneFixture {
protected:
    Director* director() { return Director::getInstance(); }
    int count(const std::string& entry) const { return static_cast<int>(std::count(trace.begin(), trace.end(), entry)); }
};

TEST_F(CameraTest, DefaultCameraFollowsTheProjection) {
    Director* d = director();
    DirectorTestHook::setWinSize(d, Size(800, 600));
    d->setProjection(Director::Projection::_2D);
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getParent(), scene);
    const Mat4& vp = camera->getViewProjectionMatrix();
    EXPECT_NEAR(clipOf(vp, 0, 0, 0).x, -1.0f, 1e-5f);
    EXPECT_NEAR(clipOf(vp, 0, 0, 0).y, -1.0f, 1e-5f);
    EXPECT_NEAR(clipOf(vp, 800, 600, 0).x, 1.0f, 1e-5f);
    EXPECT_NEAR(clipOf(vp, 800, 600, 0).y, 1.0f, 1e-5f);
    EXPECT_NEAR(clipOf(vp, 0, 0, -1024).z, 1.0f, 1e-5f);
    // Depth: a node 100 behind the camera's plane is 100 away, one in front -100.
    Mat4 behind;
    behind.m[14] = -100.0f;
    Mat4 front;
    front.m[14] = 100.0f;
    EXPECT_FLOAT_EQ(camera->getDepthInView(behind), 100.0f);
    EXPECT_FLOAT_EQ(camera->getDepthInView(front), -100.0f);

    // The projection change re-initialises it (the scene's listener calls this).
    d->setProjection(Director::Projection::_3D);
    scene->onProjectionChanged();
    EXPECT_NEAR(camera->getPositionZ(), 600.0f / 1.1566f, 1e-3f);
    EXPECT_NEAR(camera->getFarPlane(), 600.0f / 1.1566f + 300.0f, 1e-3f);
    EXPECT_NEAR(camera->getRotation3D().x, 0.0f, 1e-3f);
    EXPECT_NEAR(camera->getRotation3D().y, 0.0f, 1e-3f);
    EXPECT_NEAR(camera->getRotation3D().z, 0.0f, 1e-3f);
    // Same framing of the window plane as the director's 3-D projection.
    const Mat4& vp3 = camera->getViewProjectionMatrix();
    const Vec4 corner = clipOf(vp3, 800, 600, 0);
    // 1.1566 is the eye distance's fixed divisor, a little off the exact 2 tan 30 degrees.
    EXPECT_NEAR(corner.x, 1.0f, 3e-3f);
    EXPECT_NEAR(corner.y, 1.0f, 3e-3f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(vp3.m[i], d->getProjectionMatrix().m[i], 1e-4f) << i;
    }
}

TEST_F(CameraTest, ViewProjectionIsCachedUntilTheCameraMoves) {
    DirectorTestHook::setWinSize(director(), Size(100, 100));
    director()->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    const Mat4 first = camera->getViewProjectionMatrix();
    EXPECT_EQ(&camera->getViewProjectionMatrix(), &camera->getViewProjectionMatrix());
    EXPECT_EQ(camera->getViewProjectionMatrix(), first);
    camera->setPosition(10, 0);
    EXPECT_NEAR(clipOf(camera->getViewProjectionMatrix(), 10, 0, 0).x, -1.0f, 1e-5f);
}

TEST_F(CameraTest, LookAtWithoutAnOrientationKeepsTheRotation) {
    Camera* camera = Camera::create();
    camera->setPosition3D(Vec3(0, 0, 0));
    // No right-hand axis can be derived from these: each keeps the rotation as it was.
    struct Case {
        const char* name;
        Vec3 target;
        Vec3 up;
    };
    const Case cases[] = {
        {"up along the view", Vec3(0, 10, 0), Vec3(0, 1, 0)},
        {"up against the view", Vec3(0, 10, 0), Vec3(0, -3, 0)},
        {"up tilted along the view", Vec3(5, 5, 0), Vec3(1, 1, 0)},
        {"no up vector", Vec3(0, 0, -10), Vec3(0, 0, 0)},
        {"target at the camera", Vec3(0, 0, 0), Vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera->setRotation3D(Vec3(5, 6, 7));
        camera->lookAt(c.target, c.up);
        EXPECT_EQ(camera->getRotation3D(), Vec3(5, 6, 7));
    }
    // A usable up vector still turns the camera: looking along -x, it turns 90 degrees about y.
    camera->lookAt(Vec3(-10, 0, 0), Vec3(0, 1, 0));
    const Vec3 rotation = camera->getRotation3D();
    EXPECT_TRUE(std::isfinite(rotation.x) && std::isfinite(rotation.y) && std::isfinite(rotation.z));
    EXPECT_NEAR(std::fabs(rotation.y), 90.0f, 0.05f); // asin is coarse near 90 degrees
}

TEST_F(CameraTest, CamerasRegisterWhileOnTheRunningSceneAndFilterByMask) {
    FrameDriver driver;
    DirectorTestHook::setWinSize(director(), Size(100, 100));
    RecordingScene* scene = RecordingScene::create("scene", &trace);
    RecordingNode* both = RecordingNode::create("both", &trace);
    both->setCameraMask(1 | 2);
    RecordingNode* second = RecordingNode::create("second", &trace);
    second->setCameraMask(2);
    Node* holder = RecordingNode::create("holder", nullptr);
    scene->addChild(holder);
    holder->addChild(both);
    holder->addChild(second);
    director()->runWithScene(scene);
    driver.step();
    EXPECT_EQ(scene->getCameras().size(), 1u); // the default camera
    EXPECT_EQ(count("both:draw"), 1);
    EXPECT_EQ(count("second:draw"), 0);
    EXPECT_EQ(count("scene:draw"), 1);

    Camera* extra = Camera::create();
    extra->retain(); // looked at after its removal
    extra->setCameraFlag(2);
    holder->addChild(extra);
    holder->removeChild(extra, false);
    holder->addChild(extra); // entering twice lists it once
    EXPECT_EQ(scene->getCameras().size(), 2u);
    EXPECT_EQ(extra->getSceneOfCamera(), scene);

    trace.clear();
    driver.step();
    // The extra camera's pass first, the default camera's last.
    const std::vector<std::string> draws = [&] {
        std::vector<std::string> d;
        std::copy_if(trace.begin(), trace.end(), std::back_inserter(d),
                     [](const std::string& e) { return e.find(":draw") != std::string::npos; });
        return d;
    }();
    EXPECT_EQ(draws, (std::vector<std::string>{"both:draw", "second:draw", "scene:draw", "both:draw"}));
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);

    extra->setVisible(false); // an invisible camera is skipped
    trace.clear();
    driver.step();
    EXPECT_EQ(count("second:draw"), 0);

    holder->removeChild(extra, true);
    EXPECT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(extra->getSceneOfCamera(), nullptr);
    extra->release();
}

// A node that queues one quad covering its content, like a sprite: the texture's colour, world-space
// through its model-view transform.
class QuadNode : public Node {
public:
    /// Drawn with the state given, or the no-MVP program's.
    static QuadNode* create(unsigned int texture, const Size& size, GLProgramState* state = nullptr) {
        auto* node = new QuadNode();
        node->init();
        node->setContentSize(size);
        node->_texture = texture;
        node->_state = state;
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override {
        const Color4B white{255, 255, 255, 255};
        const float w = _contentSize.width;
        const float h = _contentSize.height;
        _quad.tl = {{0, h, 0}, white, {0, 0}};
        _quad.bl = {{0, 0, 0}, white, {0, 1}};
        _quad.tr = {{w, h, 0}, white, {1, 0}};
        _quad.br = {{w, 0, 0}, white, {1, 1}};
        GLProgramState* state =
            _state ? _state : GLProgramState::getOrCreateWithGLProgramName(kShaderPositionTextureColorNoMVP);
        _command.init(_globalZOrder, _texture, state, BlendFunc::DISABLE, &_quad, 1, transform, flags);
        if (renderer->checkVisibility(transform, _contentSize)) {
            renderer->addCommand(&_command);
        }
    }

private:
    unsigned int _texture = 0;
    GLProgramState* _state = nullptr; // borrowed: the program-state cache holds it
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _command;
};

class SceneFrameTest : public test::GLTest {
protected:
    void TearDown() override {
        if (!IsSkipped()) {
            if (Director* d = Service<Director>::get()) {
                d->end();
                d->mainLoop(); // purged with the context still current
            }
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
            for (GLuint name : _textures) {
                glDeleteTextures(1, &name);
            }
        }
        GLTest::TearDown();
    }
    GLuint texture(Color4B colour) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &colour);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        GL::invalidateStateCache();
        _textures.push_back(name);
        return name;
    }
    std::vector<GLuint> _textures;
};

TEST_F(SceneFrameTest, FramesDrawTheSceneThroughEachCamera) {
    FrameDriver driver;
    Director* d = test::makeDirector();
    DirectorTestHook::attachGLView(d, Size(64, 64));
    ASSERT_TRUE(d->getRenderer()->isGLViewAssigned());
    glClearColor(0, 0, 0, 1);

    Scene* scene = Scene::create();
    const GLuint red = texture({255, 0, 0, 255});
    const GLuint green = texture({0, 255, 0, 255});
    QuadNode* lowerLeft = QuadNode::create(red, Size(32, 32));
    scene->addChild(lowerLeft);
    QuadNode* offscreen = QuadNode::create(red, Size(10, 10));
    offscreen->setPosition(200, 200); // culled by the default camera
    scene->addChild(offscreen);
    QuadNode* sameMaterial = QuadNode::create(red, Size(8, 8));
    sameMaterial->setPosition(40, 40);
    scene->addChild(sameMaterial);
    d->runWithScene(scene);
    driver.step();

    EXPECT_EQ(pixel(16, 48), (test::Rgba{255, 0, 0, 255})); // lower left (rows top first)
    EXPECT_EQ(pixel(48, 16), (test::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel(44, 20), (test::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(d->getRenderer()->getDrawnBatches(), 1); // two quads, one material
    EXPECT_EQ(d->getRenderer()->getDrawnVertices(), 12);

    // A second camera, shifted by half the window, sees only the green node.
    Camera* shifted = Camera::create();
    shifted->setCameraFlag(2);
    shifted->setPosition3D(Vec3(0, 0, shifted->getPositionZ())); // the default one sits at (32, 32)
    scene->addChild(shifted);
    QuadNode* greenNode = QuadNode::create(green, Size(16, 16));
    greenNode->setCameraMask(2);
    scene->addChild(greenNode);
    driver.step();
    EXPECT_EQ(pixel(40, 24), (test::Rgba{0, 255, 0, 255})); // (32..48, 32..48) in scene points
    EXPECT_EQ(pixel(8, 56), (test::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel(8, 8), (test::Rgba{0, 0, 0, 255}));
    EXPECT_TRUE(expectNoGLError());
}

// Each frame hands the programs that use the time uniforms the time of play: the frames drawn before
// it times the animation interval. Red is fract(t) here, so two frames draw different colours.
TEST_F(SceneFrameTest, ProgramsUsingTheTimeUniformDrawEachFrameAnew) {
    FrameDriver driver;
    Director* d = test::makeDirector();
    DirectorTestHook::attachGLView(d, Size(64, 64));
    glClearColor(0, 0, 0, 1);
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(R"(
attribute vec4 a_position;
varying vec4 v_colour;
void main() {
    gl_Position = GE_MVPMatrix * a_position;
    v_colour = vec4(fract(GE_Time.y), 0.0, 0.0, 1.0);
})",
                                            "varying vec4 v_colour; void main() { gl_FragColor = v_colour; }"));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    GLProgramState* state = GLProgramState::getOrCreateWithGLProgram(program);
    program->release(); // the state holds it
    Scene* scene = Scene::create();
    scene->addChild(QuadNode::create(texture({255, 255, 255, 255}), Size(64, 64), state));
    d->runWithScene(scene);

    std::vector<int> reds;
    for (int frames : {16, 15}) {
        driver.step(frames);
        const double t = static_cast<double>(d->getTotalFrames() - 1) * d->getAnimationInterval();
        const double expected = 255.0 * (t - std::floor(t));
        SCOPED_TRACE(t);
        EXPECT_NEAR(pixel(32, 32).r, expected, 1.5);
        reds.push_back(pixel(32, 32).r);
    }
    EXPECT_NE(reds[0], reds[1]);
    EXPECT_TRUE(expectNoGLError());
}

} // namespace
} // namespace gale

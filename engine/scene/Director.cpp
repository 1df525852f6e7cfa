#include "scene/Director.h"

#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/Services.h"
#include "core/Vec4.h"
#include "renderer/Configuration.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/ActionManager.h"
#include "scene/ApplicationProtocol.h"
#include "scene/Camera.h"
#include "scene/Console.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/GLView.h"
#include "scene/Scene.h"
#include "scene/draw/DrawPrimitives.h"

#include <GLES2/gl2.h>

#include <memory>
#include <new>
#include <utility>

namespace gale {

namespace {
Director::TimeSource g_timeSource;    // empty: the monotonic clock

constexpr std::ptrdiff_t kSceneStackCapacity = 15;
constexpr int kDefaultFps = 60;
constexpr double kPausedAnimationInterval = 0.25; // 4 frames per second
constexpr float kOrthoNear = -1024.0f;
constexpr float kOrthoFar = 1024.0f;
constexpr float kPerspectiveFov = 60.0f;
constexpr float kPerspectiveNear = 10.0f;

// What the console's commands drive: this director, through the console's own interface.
class DirectorConsoleHost final : public Console::Host {
public:
    explicit DirectorConsoleHost(Director* director) : _director(director) {}

    const SceneContext& sceneContext() const override { return *_director->getSceneContext(); }
    void pause() override { _director->pause(); }
    void resume() override { _director->resume(); }
    void stopAnimation() override { _director->stopAnimation(); }
    void startAnimation() override { _director->startAnimation(); }
    void end() override { _director->end(); }
    bool isDisplayStats() const override { return _director->isDisplayStats(); }
    void setDisplayStats(bool on) override { _director->setDisplayStats(on); }
    void setProjection(SceneContext::Projection projection) override {
        _director->setProjection(static_cast<Director::Projection>(projection));
    }

private:
    Director* _director; // not retained: the director owns the console, which owns this
};

// The console as the log's sink (null: none). Listed as a borrowed service so that the end of the run
// finds it gone.
void installLogSink(LogSink* sink) {
    detail::setLogSink(sink);
    if (sink) {
        Services::enter("LogSink", [] { installLogSink(nullptr); });
    } else {
        Services::leave("LogSink");
    }
}
} // namespace

// ---- Singleton and set-up ----

Director* Director::makeInstance() {
    if (Director* live = Service<Director>::get()) {
        return live;
    }
    Configuration::makeInstance();
    DisplayLinkDirector* director = new (std::nothrow) DisplayLinkDirector();
    if (!director) {
        log("Director: cannot allocate the director");
        return nullptr;
    }
    // Stored before init, so that objects made during init find this director. Its purge
    // releases it; the destructor takes it out of the service list.
    Service<Director>::install("Director", director);
    director->init();
    return Service<Director>::get();
}

// The scene context's accessor of the director's own context: the director is its one owner, so
// code outside any tree asks the live director rather than a stored pointer.
SceneContext* SceneContext::ofDirector() {
    Director* director = Service<Director>::get();
    return director ? director->getSceneContext() : nullptr;
}

void Director::setTimeSource(TimeSource source) { g_timeSource = std::move(source); }

void Director::dispatchDirectorEvent(EventCustom* event) {
    event->resetStopped();
    _context.eventDispatcher->dispatchEvent(event);
}

Director::Clock::time_point Director::now() { return g_timeSource ? g_timeSource() : Clock::now(); }

Director::Director() = default;

bool Director::init() {
    setDefaultValues();

    _context.runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(kSceneStackCapacity);
    _totalFrames = 0;
    _lastUpdate = now();
    _secondsPerFrame = 1.0f;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    if (!SceneContext::makeServices(&_context)) {
        return false;
    }
    _context.winSize = Size::ZERO;
    _context.contentScaleFactor = 1.0f;
    _context.runningScene = nullptr;
    _context.glView = nullptr;
    // Touches whose view cannot convert them (no clip transform yet, or gone) go through this
    // director's projection; emptied at its end.
    _context.eventDispatcher->setPointConverter([this](const Vec2& point) { return convertToGL(point); });
    if (_context.textureCache) {
        _context.textureCache->setContentScaleFactor(_context.contentScaleFactor);
    }
    _context.projection = static_cast<SceneContext::Projection>(_projection);
    // The scenes this director runs hold its context and hand it to their nodes; code that makes a
    // node outside any tree (a sprite from a file, a layer the size of the window) reads it through
    // SceneContext::ofDirector.
    _eventAfterDraw = new EventCustom("director_after_draw");
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom("director_after_visit");
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new EventCustom("director_after_update");
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom("director_projection_changed");
    _eventProjectionChanged->setUserData(this);
    // The dispatcher stays disabled until setOpenGLView enables it (setEnabled(true)).

    _renderer = new Renderer();
    _visitState = &_renderer->getVisitState();
    _context.renderer = _renderer;
    initMatrixStack();
    // The console's commands drive this director through the host (without one they do nothing).
    std::unique_ptr<Console::Host> consoleHost(new (std::nothrow) DirectorConsoleHost(this));
    _console = new (std::nothrow) Console(std::move(consoleHost));
    installLogSink(_console);
    return true;
}

void Director::setDefaultValues() {
    const Configuration* configuration = Configuration::getInstance();

    const int fps = configuration->getValue("gale.fps", Value(kDefaultFps)).asInt();
    // A rate of 0 or less would make an infinite or negative interval.
    _animationInterval = 1.0 / (fps > 0 ? fps : kDefaultFps);
    _oldAnimationInterval = _animationInterval;

    _displayStats = configuration->getValue("gale.display_fps", Value(false)).asBool();

    _projection = Projection::_3D; // also for an unrecognised text
    const std::string projection = configuration->getValue("gale.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::_3D;
    } else if (projection == "2d") {
        _projection = Projection::_2D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }
    const std::string pixelFormat =
        configuration->getValue("gale.texture.pixel_format_for_png", Value("rgba8888")).asString();
    if (pixelFormat == "rgba8888") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA8888);
    } else if (pixelFormat == "rgba4444") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    } else if (pixelFormat == "rgba5551") {
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGB5A1);
    }
    Image::setPVRImagesHavePremultipliedAlpha(
        configuration->getValue("gale.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool());
}

void Director::setOpenGLView(GLView* openGLView) {
    if (_openGLView == openGLView) {
        return;
    }
    if (_openGLView) {
        _openGLView->setDesignResolutionListener(nullptr);
    }
    _openGLView = openGLView;
    _context.glView = openGLView;
    if (_openGLView) {
        _openGLView->setDesignResolutionListener(
            [this](const Size& designResolutionSize) { onDesignResolutionChanged(designResolutionSize); });
        // The view's touches go to this director's dispatcher.
        _openGLView->setEventDispatcher(_context.eventDispatcher);
        applyOpenGLView(_openGLView->getDesignResolutionSize());
    }
}

void Director::onDesignResolutionChanged(const Size& designResolutionSize) {
    _context.winSize = designResolutionSize;
    if (_displayStats || _FPSLabel) {
        createStatsLabel(); // otherwise made when the statistics are first shown
    }
    setGLDefaultValues();
}

void Director::setViewport() {
    if (_openGLView) {
        _openGLView->setViewPortInPoints(0, 0, _context.winSize.width, _context.winSize.height);
    }
}

void Director::applyOpenGLView(const Size& designResolutionSize) {
    Configuration::getInstance()->gatherGPUInfo();
    _context.winSize = designResolutionSize;
    if (_displayStats || _FPSLabel) {
        createStatsLabel(); // otherwise made when the statistics are first shown
    }
    setGLDefaultValues();
    _renderer->initGLView();
    _context.eventDispatcher->setEnabled(true); // no event is delivered before a view exists
}

Director::~Director() {
    if (_openGLView) { // only held when torn down without a purge
        _openGLView->setDesignResolutionListener(nullptr);
        _openGLView.reset();
    }
    _context.glView = nullptr;
    releaseStatsLabels();
    destroyTextureCache(); // already gone after a purge; before the scheduler it delivers on
    if (_context.runningScene) {
        _context.runningScene->release();
        _context.runningScene = nullptr;
    }
    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    _context.renderer = nullptr;
    delete _renderer;
    _renderer = nullptr;
    _visitState = nullptr;
    if (_console) {
        // Lines logged from now on reach no console and create no director.
        installLogSink(nullptr);
        _console->release();
        _console = nullptr;
    }
    if (_context.eventDispatcher) {
        _context.eventDispatcher->setPointConverter({});
    }
    SceneContext::releaseServices(&_context);
    Services::destroyStage(Services::Stage::DIRECTOR); // the configuration
    Service<Director>::forget(this);
}

Size Director::getWinSizeInPixels() const {
    return {_context.winSize.width * _context.contentScaleFactor, _context.winSize.height * _context.contentScaleFactor};
}

// The GL view supplies the visible area once it exists.
Size Director::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO; }

Vec2 Director::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO; }

// ---- Frames ----

void Director::drawScene() {
    calculateDeltaTime();
    if (_openGLView) {
        // Touches delivered now convert through the projection the frame starts with.
        Mat4 clipTransform;
        GLToClipTransform(&clipTransform);
        _openGLView->setClipTransform(clipTransform);
        _openGLView->pollEvents();
    }
    if (!_paused) {
        _context.scheduler->update(_deltaTime);
        dispatchDirectorEvent(_eventAfterUpdate);
    }
    _renderer->clear();
    if (_nextScene) {
        setNextScene();
    }
    pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    // The director's own pass: its projection, no camera. Each camera's pass starts from it, and the
    // statistics labels draw in it last.
    _renderer->beginPass(makeRenderPass());
    if (_context.runningScene) {
        _renderer->clearDrawStats();
        _context.runningScene->render(_renderer);
        dispatchDirectorEvent(_eventAfterVisit);
    }
    if (_displayStats) {
        showStats();
    }
    _renderer->render();
    dispatchDirectorEvent(_eventAfterDraw);
    popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    ++_totalFrames;
    if (_openGLView) {
        _openGLView->swapBuffers();
    }
    if (_displayStats) {
        calculateMPF();
    }
}

void Director::calculateDeltaTime() {
    const Clock::time_point current = now();
    if (_nextDeltaTimeZero) {
        _nextDeltaTimeZero = false;
        _deltaTime = 0.0f;
    } else {
        _deltaTime = std::chrono::duration<float>(current - _lastUpdate).count();
        if (!(_deltaTime > 0.0f)) {
            _deltaTime = 0.0f;
        }
    }
    _lastUpdate = current;
}

void Director::setNextScene() {
    // A push and a pop in one frame leave the running scene pending: it simply goes on running.
    if (_nextScene == _context.runningScene) {
        _nextScene = nullptr;
        return;
    }
    if (_context.runningScene) {
        _context.runningScene->onExitTransitionDidStart();
        _context.runningScene->onExit();
        if (_sendCleanupToScene) {
            _context.runningScene->cleanup();
        }
        _context.runningScene->release();
    }
    _context.runningScene = _nextScene;
    _nextScene = nullptr;
    _context.eventDispatcher->setRootNode(_context.runningScene);
    if (_context.runningScene) {
        _context.runningScene->retain();
        _context.runningScene->onEnter();
        _context.runningScene->onEnterTransitionDidFinish();
    }
}

// ---- Scene stack ----

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director: runWithScene with a null scene ignored");
        return;
    }
    scene->setSceneContext(&_context);
    _sendCleanupToScene = false;
    _nextSceneFromPush = false;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        log("Director: pushScene with a null scene ignored");
        return;
    }
    scene->setSceneContext(&_context);
    _sendCleanupToScene = false;
    _nextSceneFromPush = true;
    _scenesStack.pushBack(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        log("Director: replaceScene with a null scene ignored");
        return;
    }
    scene->setSceneContext(&_context);
    if (!_context.runningScene && !_nextScene) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) {
        return;
    }
    if (_nextScene) {
        // A pending scene that is also the running one is exited and cleaned up by the switch;
        // one that never ran is only cleaned up.
        if (_nextScene != _context.runningScene) {
            _nextScene->cleanup();
        }
        _nextScene = nullptr;
    }
    // Replacing a scene that was pushed over the running one is still a push: the running scene
    // stays on the stack beneath and must keep its actions and timers.
    if (!_nextSceneFromPush) {
        _sendCleanupToScene = true;
    }
    scene->retain(); // held while the stack slot changes hands
    _scenesStack.popBack();
    _scenesStack.pushBack(scene);
    scene->release();
    _nextScene = scene;
    if (!_context.runningScene) {
        // Before the first frame: the scene takes the place of the one waiting to run.
        startAnimation();
    }
}

void Director::popScene() {
    if (_scenesStack.empty()) {
        return;
    }
    _scenesStack.popBack();
    _nextSceneFromPush = false;
    if (_scenesStack.empty()) {
        _nextScene = nullptr; // it may have been the scene just released
        end();
        return;
    }
    _sendCleanupToScene = true;
    _nextScene = _scenesStack.back();
}

void Director::end() { _purgeDirectorInNextLoop = true; }

void Director::pause() {
    if (_paused) {
        return;
    }
    _oldAnimationInterval = _animationInterval;
    setAnimationInterval(kPausedAnimationInterval);
    _paused = true;
}

void Director::resume() {
    if (!_paused) {
        return;
    }
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0.0f;
    _nextDeltaTimeZero = true;
}

// ---- Teardown ----

void Director::reset() {
    _context.scheduler->unscheduleAll();
    if (_context.eventDispatcher) {
        _context.eventDispatcher->removeAllEventListeners();
    }
    if (_context.runningScene) {
        _context.runningScene->onExit();
        _context.runningScene->cleanup();
        _context.runningScene->release();
    }
    _context.runningScene = nullptr;
    _context.eventDispatcher->setRootNode(nullptr);
    _nextScene = nullptr;
    _nextSceneFromPush = false;
    _scenesStack.clear();
    // Nodes that still hold actions (beneath the running scene, or off the tree) are kept by the
    // action manager while they keep it: let go of them here.
    _context.actionManager->removeAllActions();
    stopAnimation();
    // The statistics labels, then the process-wide caches and services in the order the service list
    // gives (core/Services.cpp): the bitmap-font descriptions and FreeType first, the settings store
    // among them; then the GL state cache is forgotten, and last the texture cache goes. The draw
    // primitives give their program back before the program cache goes.
    releaseStatsLabels();
    DrawPrimitives::free();
    Services::destroyStage(Services::Stage::DIRECTOR_RESET);
    GL::invalidateStateCache();
    initMatrixStack();
    // And last the texture cache.
    destroyTextureCache();
}

void Director::destroyTextureCache() {
    if (_context.textureCache) {
        _context.textureCache->waitForQuit();
        _context.textureCache->release();
        _context.textureCache = nullptr;
    }
}

void Director::purgeDirector() {
    reset();
    if (_openGLView) {
        // end() stops the refresh callbacks, takes the view down and gives back our reference.
        _context.glView = nullptr;
        _openGLView->setDesignResolutionListener(nullptr);
        _openGLView.detach()->end();
    }
    release();
}

// ---- Projection ----

float Director::getZEye() const { return _context.getZEye(); }

void Director::setGLDefaultValues() {
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    _renderer->setDepthTest(false);
    setProjection(_projection);
}

void Director::setProjection(Projection projection) {
    const float w = _context.winSize.width;
    const float h = _context.winSize.height;
    if (_openGLView) {
        _openGLView->setViewPortInPoints(0, 0, w, h);
    }
    const bool hasArea = w > 0.0f && h > 0.0f;
    switch (projection) {
    case Projection::_2D:
        if (hasArea) {
            Mat4 orthographic;
            Mat4::createOrthographicOffCenter(0.0f, w, 0.0f, h, kOrthoNear, kOrthoFar, &orthographic);
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
            multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, orthographic);
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
        }
        break;
    case Projection::_3D:
        if (hasArea) {
            const float zEye = getZEye();
            Mat4 perspective;
            Mat4::createPerspective(kPerspectiveFov, w / h, kPerspectiveNear, zEye + h / 2.0f, &perspective);
            Mat4 lookAt;
            Mat4::createLookAt(Vec3(w / 2.0f, h / 2.0f, zEye), Vec3(w / 2.0f, h / 2.0f, 0.0f),
                               Vec3(0.0f, 1.0f, 0.0f), &lookAt);
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
            multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, perspective);
            multiplyMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, lookAt);
            loadIdentityMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
        }
        break;
    default: // custom: the matrices are the caller's
        break;
    }
    _projection = projection;
    _context.projection = static_cast<SceneContext::Projection>(projection);
    if (_openGLView) {
        Mat4 clipTransform;
        GLToClipTransform(&clipTransform);
        _openGLView->setClipTransform(clipTransform);
    }
    GL::setProjectionMatrixDirty();
    // Every scene re-initialises its default camera on this event.
    dispatchDirectorEvent(_eventProjectionChanged);
}

void Director::GLToClipTransform(Mat4* transformOut) const {
    if (transformOut) {
        Mat4::multiply(getProjectionMatrix(), getModelViewMatrix(), transformOut);
    }
}

Vec2 Director::convertToGL(const Vec2& point) const {
    Mat4 transform;
    GLToClipTransform(&transform);
    Mat4 inverse = transform;
    inverse.inverse();
    const float zClip = transform.m[14] / transform.m[15];
    const Size size = _openGLView ? _openGLView->getDesignResolutionSize() : _context.winSize;
    if (!(size.width > 0.0f) || !(size.height > 0.0f)) {
        return point; // no window yet: nothing to convert against
    }
    const Vec4 clip(2.0f * point.x / size.width - 1.0f, 1.0f - 2.0f * point.y / size.height, zClip, 1.0f);
    Vec4 world;
    inverse.transformVector(clip, &world);
    return {world.x / world.w, world.y / world.w};
}

// ---- Render passes ----

RenderPass Director::makeRenderPass() const {
    RenderPass pass;
    pass.viewProjection = getProjectionMatrix();
    pass.viewportSize = _context.winSize;
    pass.contentScaleFactor = _context.contentScaleFactor;
    pass.isDefaultCamera = !_context.runningScene;
    pass.frameCount = _totalFrames;
    pass.animationInterval = _animationInterval;
    return pass;
}

// ---- DisplayLinkDirector ----

void DisplayLinkDirector::startAnimation() {
    _lastUpdate = now();
    _invalid = false;
    if (ApplicationProtocol* application = ApplicationProtocol::getInstance()) {
        application->setAnimationInterval(_animationInterval);
    }
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::stopAnimation() { _invalid = true; }

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (!_invalid) {
        drawScene();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace gale

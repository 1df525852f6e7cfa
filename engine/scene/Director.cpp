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

#include <new>
#include <utility>

namespace gale {

namespace {
Director::TimeSource g_timeSource;    // empty: the monotonic clock

constexpr std::ptrdiff_t kSceneStackCapacity = 15;
constexpr int kDefaultFps = 60;
constexpr double kPausedAnimationInterval = 0.25; // 4 frames per second
constexpr float kZEyeDivisor = 1.1566f;             // the eye distance for a 60-degree vertical field of view
constexpr float kOrthoNear = -1024.0f;
constexpr float kOrthoFar = 1024.0f;
constexpr float kPerspectiveFov = 60.0f;
constexpr float kPerspectiveNear = 10.0f;
} // namespace

// ---- Singleton and set-up ----

Director* Director::makeInstance() {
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

void Director::setTimeSource(TimeSource source) { g_timeSource = std::move(source); }

void Director::dispatchDirectorEvent(EventCustom* event) {
    event->resetStopped();
    _eventDispatcher->dispatchEvent(event);
}

Director::Clock::time_point Director::now() { return g_timeSource ? g_timeSource() : Clock::now(); }

Director::Director() = default;

bool Director::init() {
    setDefaultValues();

    _runningScene = nullptr;
    _nextScene = nullptr;
    _scenesStack.reserve(kSceneStackCapacity);
    _totalFrames = 0;
    _lastUpdate = now();
    _secondsPerFrame = 1.0f;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _contentScaleFactor = 1.0f;

    _scheduler = new Scheduler();
    _actionManager = new ActionManager();
    // Actions step before every other per-frame callback.
    _scheduler->scheduleUpdate(_actionManager, Scheduler::PRIORITY_SYSTEM, false);
    _eventDispatcher = new EventDispatcher();
    _eventAfterDraw = new EventCustom("director_after_draw");
    _eventAfterDraw->setUserData(this);
    _eventAfterVisit = new EventCustom("director_after_visit");
    _eventAfterVisit->setUserData(this);
    _eventAfterUpdate = new EventCustom("director_after_update");
    _eventAfterUpdate->setUserData(this);
    _eventProjectionChanged = new EventCustom("director_projection_changed");
    _eventProjectionChanged->setUserData(this);
    // The dispatcher stays disabled until setOpenGLView enables it (setEnabled(true)).
    initTextureCache();

    initMatrixStack();
    _renderer = new Renderer();
    _console = new (std::nothrow) Console();
    detail::setLogSink(_console);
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
    _openGLView = openGLView;
    if (_openGLView) {
        // The view's touches go to this director's dispatcher.
        _openGLView->setEventDispatcher(_eventDispatcher);
        applyOpenGLView(_openGLView->getDesignResolutionSize());
    }
}

void Director::onDesignResolutionChanged(const Size& designResolutionSize) {
    _winSizeInPoints = designResolutionSize;
    if (_displayStats || _FPSLabel) {
        createStatsLabel(); // otherwise made when the statistics are first shown
    }
    setGLDefaultValues();
}

void Director::setViewport() {
    if (_openGLView) {
        _openGLView->setViewPortInPoints(0, 0, _winSizeInPoints.width, _winSizeInPoints.height);
    }
}

void Director::applyOpenGLView(const Size& designResolutionSize) {
    Configuration::getInstance()->gatherGPUInfo();
    _winSizeInPoints = designResolutionSize;
    if (_displayStats || _FPSLabel) {
        createStatsLabel(); // otherwise made when the statistics are first shown
    }
    setGLDefaultValues();
    _renderer->initGLView();
    _eventDispatcher->setEnabled(true); // no event is delivered before a view exists
}

Director::~Director() {
    _openGLView.reset(); // only held when torn down without a purge
    releaseStatsLabels();
    destroyTextureCache(); // already gone after a purge; before the scheduler it delivers on
    if (_runningScene) {
        _runningScene->release();
        _runningScene = nullptr;
    }
    if (_scheduler) {
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_actionManager) {
        _actionManager->release();
        _actionManager = nullptr;
    }
    delete _eventAfterUpdate;
    delete _eventAfterDraw;
    delete _eventAfterVisit;
    delete _eventProjectionChanged;
    delete _renderer;
    _renderer = nullptr;
    if (_console) {
        // Lines logged from now on reach no console and create no director.
        detail::setLogSink(nullptr);
        _console->release();
        _console = nullptr;
    }
    if (_eventDispatcher) {
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
    Services::destroyStage(Services::Stage::DIRECTOR); // the configuration
    Service<Director>::forget(this);
}

Size Director::getWinSizeInPixels() const {
    return {_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor};
}

// The GL view supplies the visible area once it exists.
Size Director::getVisibleSize() const { return _openGLView ? _openGLView->getVisibleSize() : Size::ZERO; }

Vec2 Director::getVisibleOrigin() const { return _openGLView ? _openGLView->getVisibleOrigin() : Vec2::ZERO; }

// ---- Frames ----

void Director::drawScene() {
    calculateDeltaTime();
    if (_openGLView) {
        _openGLView->pollEvents();
    }
    if (!_paused) {
        _scheduler->update(_deltaTime);
        dispatchDirectorEvent(_eventAfterUpdate);
    }
    _renderer->clear();
    if (_nextScene) {
        setNextScene();
    }
    pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    if (_runningScene) {
        _renderer->clearDrawStats();
        _runningScene->render(_renderer);
        dispatchDirectorEvent(_eventAfterVisit);
    }
    // The director's own last pass: its projection, no camera. The statistics labels draw in it.
    _renderer->beginPass(makeRenderPass());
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
    if (_nextScene == _runningScene) {
        _nextScene = nullptr;
        return;
    }
    if (_runningScene) {
        _runningScene->onExitTransitionDidStart();
        _runningScene->onExit();
        if (_sendCleanupToScene) {
            _runningScene->cleanup();
        }
        _runningScene->release();
    }
    _runningScene = _nextScene;
    _nextScene = nullptr;
    if (_runningScene) {
        _runningScene->retain();
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

// ---- Scene stack ----

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        log("Director: runWithScene with a null scene ignored");
        return;
    }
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
    if (!_runningScene && !_nextScene) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) {
        return;
    }
    if (_nextScene) {
        // A pending scene that is also the running one is exited and cleaned up by the switch;
        // one that never ran is only cleaned up.
        if (_nextScene != _runningScene) {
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
    if (!_runningScene) {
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
    _scheduler->unscheduleAll();
    if (_eventDispatcher) {
        _eventDispatcher->removeAllEventListeners();
    }
    if (_runningScene) {
        _runningScene->onExit();
        _runningScene->cleanup();
        _runningScene->release();
    }
    _runningScene = nullptr;
    _nextScene = nullptr;
    _nextSceneFromPush = false;
    _scenesStack.clear();
    // Nodes that still hold actions (beneath the running scene, or off the tree) are kept by the
    // action manager while they keep it: let go of them here.
    _actionManager->removeAllActions();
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

void Director::initTextureCache() {
    _textureCache = new (std::nothrow) TextureCache(_scheduler);
    if (!_textureCache) {
        log("Director: cannot allocate the texture cache");
        return;
    }
    _textureCache->setContentScaleFactor(_contentScaleFactor);
}

void Director::destroyTextureCache() {
    if (_textureCache) {
        _textureCache->waitForQuit();
        _textureCache->release();
        _textureCache = nullptr;
    }
}

void Director::purgeDirector() {
    reset();
    if (_openGLView) {
        // end() stops the refresh callbacks, takes the view down and gives back our reference.
        _openGLView.detach()->end();
    }
    release();
}

// ---- Projection ----

float Director::getZEye() const { return _winSizeInPoints.height / kZEyeDivisor; }

void Director::setGLDefaultValues() {
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    _renderer->setDepthTest(false);
    setProjection(_projection);
}

void Director::setProjection(Projection projection) {
    const float w = _winSizeInPoints.width;
    const float h = _winSizeInPoints.height;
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
    const Size size = _openGLView ? _openGLView->getDesignResolutionSize() : _winSizeInPoints;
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
    pass.viewportSize = _winSizeInPoints;
    pass.contentScaleFactor = _contentScaleFactor;
    pass.isDefaultCamera = !_runningScene;
    pass.frameCount = _totalFrames;
    pass.animationInterval = _animationInterval;
    return pass;
}

// ---- Matrix stacks ----

namespace {
std::vector<Mat4>* stackFor(std::vector<Mat4>& projection, std::vector<Mat4>& texture, MatrixStackType type) {
    switch (type) {
    case MatrixStackType::MATRIX_STACK_PROJECTION:
        return &projection;
    case MatrixStackType::MATRIX_STACK_TEXTURE:
        return &texture;
    default:
        return nullptr;
    }
}
} // namespace

void Director::initMatrixStack() {
    _modelViewMatrixStack.assign(1, ModelViewEntry{});
    _modelViewEntries = 1;
    _modelViewDepth = 1;
    _projectionMatrixStack.assign(1, Mat4());
    _textureMatrixStack.assign(1, Mat4());
}

Mat4& Director::ownModelViewTop() {
    ModelViewEntry& top = _modelViewMatrixStack[_modelViewDepth - 1];
    if (top.borrowed) {
        top.own = *top.borrowed;
        top.borrowed = nullptr;
    }
    return top.own;
}

void Director::pushModelViewMatrixGrowing(const Mat4& matrix) {
    _modelViewMatrixStack.emplace_back();
    _modelViewEntries = _modelViewMatrixStack.size();
    _modelViewMatrixStack[_modelViewDepth++].borrowed = &matrix;
}

void Director::pushMatrix(MatrixStackType type) {
    if (type == MatrixStackType::MATRIX_STACK_MODELVIEW) {
        if (_modelViewDepth == _modelViewMatrixStack.size()) {
            _modelViewMatrixStack.emplace_back();
            _modelViewEntries = _modelViewMatrixStack.size();
        }
        // A borrowed top is borrowed again; an owned one is copied.
        const ModelViewEntry& below = _modelViewMatrixStack[_modelViewDepth - 1];
        ModelViewEntry& entry = _modelViewMatrixStack[_modelViewDepth];
        entry.borrowed = below.borrowed;
        if (!below.borrowed) {
            entry.own = below.own;
        }
        ++_modelViewDepth;
    } else if (auto* stack = stackFor(_projectionMatrixStack, _textureMatrixStack, type)) {
        Mat4 top = stack->back(); // copied first: push_back may move the storage
        stack->push_back(top);
    }
}

void Director::popMatrix(MatrixStackType type) {
    if (type == MatrixStackType::MATRIX_STACK_MODELVIEW) {
        if (_modelViewDepth <= 1) {
            log("Director: pop of the last matrix on a stack ignored");
            return;
        }
        --_modelViewDepth;
        return;
    }
    auto* stack = stackFor(_projectionMatrixStack, _textureMatrixStack, type);
    if (!stack) {
        return;
    }
    if (stack->size() <= 1) {
        log("Director: pop of the last matrix on a stack ignored");
        return;
    }
    stack->pop_back();
}

void Director::loadIdentityMatrix(MatrixStackType type) { loadMatrix(type, Mat4::IDENTITY); }

void Director::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (type == MatrixStackType::MATRIX_STACK_MODELVIEW) {
        ModelViewEntry& top = _modelViewMatrixStack[_modelViewDepth - 1];
        top.own = mat; // before the pointer is cleared: mat may be the borrowed matrix itself
        top.borrowed = nullptr;
    } else if (auto* stack = stackFor(_projectionMatrixStack, _textureMatrixStack, type)) {
        stack->back() = mat;
    }
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (type == MatrixStackType::MATRIX_STACK_MODELVIEW) {
        ownModelViewTop().multiply(mat);
    } else if (auto* stack = stackFor(_projectionMatrixStack, _textureMatrixStack, type)) {
        stack->back().multiply(mat);
    }
}

const Mat4& Director::getMatrix(MatrixStackType type) const {
    switch (type) {
    case MatrixStackType::MATRIX_STACK_TEXTURE:
        return _textureMatrixStack.back();
    case MatrixStackType::MATRIX_STACK_PROJECTION:
        return _projectionMatrixStack.back();
    default:
        return getModelViewMatrix();
    }
}

const Mat4& Director::getProjectionMatrix() const { return _projectionMatrixStack.back(); }

const Mat4& Director::getModelViewMatrix() const { return _modelViewMatrixStack[_modelViewDepth - 1].get(); }

const Mat4& Director::getTextureMatrix() const { return _textureMatrixStack.back(); }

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

#include "scene/Director.h"

#include "core/AsyncTaskPool.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "renderer/TextureCache.h"
#include "scene/ActionManager.h"
#include "scene/Animation.h"
#include "scene/ApplicationProtocol.h"
#include "scene/Event.h"
#include "scene/EventDispatcher.h"
#include "scene/Scene.h"
#include "scene/SpriteFrameCache.h"

#include <new>

namespace gale {

namespace {
Director* g_sharedDirector = nullptr; // owned: released by the purge
Director::TimeSource g_timeSource;    // empty: the monotonic clock

constexpr std::ptrdiff_t kSceneStackCapacity = 15;
constexpr int kDefaultFps = 60;
constexpr double kPausedAnimationInterval = 0.25; // 4 frames per second
} // namespace

// ---- Singleton and set-up ----

Director* Director::getInstance() {
    if (!g_sharedDirector) {
        DisplayLinkDirector* director = new (std::nothrow) DisplayLinkDirector();
        if (!director) {
            log("Director: cannot allocate the director");
            return nullptr;
        }
        // Stored before init, so that objects made during init find this director.
        g_sharedDirector = director;
        director->init();
    }
    return g_sharedDirector;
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
    // The renderer and the console are created here as their subsystems arrive.

    initMatrixStack();
    setMatrixProvider(this);
    return true;
}

void Director::setDefaultValues() {
    // The configuration supplies these once it exists ("gale.fps", "gale.display_fps",
    // "gale.gl.projection", the texture defaults); until then its documented defaults apply.
    _animationInterval = 1.0 / kDefaultFps;
    _oldAnimationInterval = _animationInterval;
    _displayStats = false;
    _projection = Projection::_3D;
}

Director::~Director() {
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
    // The renderer and the console are deleted here once they exist.
    if (_eventDispatcher) {
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
    // The configuration is destroyed here once it exists.
    if (getMatrixProvider() == this) {
        setMatrixProvider(nullptr);
    }
    if (g_sharedDirector == this) {
        g_sharedDirector = nullptr;
    }
}

Size Director::getWinSizeInPixels() const {
    return {_winSizeInPoints.width * _contentScaleFactor, _winSizeInPoints.height * _contentScaleFactor};
}

// The GL view supplies the visible area once it exists.
Size Director::getVisibleSize() const { return Size::ZERO; }

Vec2 Director::getVisibleOrigin() const { return Vec2::ZERO; }

// ---- Frames ----

void Director::drawScene() {
    calculateDeltaTime();
    // The GL view polls its events here once it exists.
    if (!_paused) {
        _scheduler->update(_deltaTime);
        dispatchDirectorEvent(_eventAfterUpdate);
    }
    // The renderer clears the frame here once it exists.
    if (_nextScene) {
        setNextScene();
    }
    pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    if (_runningScene) {
        // The renderer's draw counters are zeroed here.
        _runningScene->render(_renderer);
        dispatchDirectorEvent(_eventAfterVisit);
    }
    // Statistics are shown here (with display stats), then the renderer draws the queued commands.
    dispatchDirectorEvent(_eventAfterDraw);
    popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    ++_totalFrames;
    // The GL view swaps its buffers here, and the frame time is measured for the statistics.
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
    stopAnimation();
    // The statistics labels are released here, then the process-wide caches and services are torn
    // down in this order as they arrive: bitmap-font data, FreeType, draw primitives, animation
    // cache, sprite-frame cache, program cache, program-state cache, file utilities, the task pool
    // (below), the settings store, the GL state cache; and last the texture cache.
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    AsyncTaskPool::destroyInstance();
    destroyTextureCache();
}

void Director::initTextureCache() {
    _textureCache = new (std::nothrow) TextureCache(_scheduler);
    if (!_textureCache) {
        log("Director: cannot allocate the texture cache");
    }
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
    // The GL view is ended here (no more refresh callbacks) once it exists.
    release();
}

// ---- Matrix stacks ----

namespace {
std::vector<Mat4>* stackFor(std::vector<Mat4>& modelView, std::vector<Mat4>& projection,
                            std::vector<Mat4>& texture, MatrixStackType type) {
    switch (type) {
    case MatrixStackType::MATRIX_STACK_MODELVIEW:
        return &modelView;
    case MatrixStackType::MATRIX_STACK_PROJECTION:
        return &projection;
    case MatrixStackType::MATRIX_STACK_TEXTURE:
        return &texture;
    }
    return nullptr;
}
} // namespace

void Director::initMatrixStack() {
    _modelViewMatrixStack.assign(1, Mat4());
    _projectionMatrixStack.assign(1, Mat4());
    _textureMatrixStack.assign(1, Mat4());
}

void Director::pushMatrix(MatrixStackType type) {
    if (auto* stack = stackFor(_modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack, type)) {
        Mat4 top = stack->back(); // copied first: push_back may move the storage
        stack->push_back(top);
    }
}

void Director::popMatrix(MatrixStackType type) {
    auto* stack = stackFor(_modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack, type);
    if (!stack) {
        return;
    }
    if (stack->size() <= 1) {
        log("Director: pop of the last matrix on a stack ignored");
        return;
    }
    stack->pop_back();
}

void Director::loadIdentityMatrix(MatrixStackType type) {
    if (auto* stack = stackFor(_modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack, type)) {
        stack->back() = Mat4();
    }
}

void Director::loadMatrix(MatrixStackType type, const Mat4& mat) {
    if (auto* stack = stackFor(_modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack, type)) {
        stack->back() = mat;
    }
}

void Director::multiplyMatrix(MatrixStackType type, const Mat4& mat) {
    if (auto* stack = stackFor(_modelViewMatrixStack, _projectionMatrixStack, _textureMatrixStack, type)) {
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
        return _modelViewMatrixStack.back();
    }
}

const Mat4& Director::getProjectionMatrix() const { return _projectionMatrixStack.back(); }

const Mat4& Director::getModelViewMatrix() const { return _modelViewMatrixStack.back(); }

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

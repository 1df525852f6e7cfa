// Director - the process-wide owner of the per-frame machinery: the scheduler, the scene stack and
// the switch between scenes, the frame time, and the model-view, projection and texture matrix
// stacks that node visiting reads. It hands the renderer what a pass needs (RenderPass); the renderer
// reads nothing back from it. The platform's display-refresh driver calls
// `mainLoop` once per refresh; `DisplayLinkDirector` is the one concrete director.
// Frame time comes from a monotonic clock behind a replaceable time source, so tests step frames
// with a fixed delta (tests/support/FrameDriver.h).
#pragma once

#include "core/Geometry.h"
#include "core/Mat4.h"
#include "core/Ref.h"
#include "core/RefPtr.h"
#include "core/Services.h"
#include "core/Vec2.h"
#include "core/Vector.h"
#include "renderer/RenderPass.h"
#include "renderer/VisitState.h"
#include "scene/SceneContext.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace gale {

class ActionManager;
class Console;
class EventCustom;
class EventDispatcher;
class GLView;
class LabelAtlas;
class Renderer;
namespace test {
class DirectorTestHook;
}
class Scene;
class Scheduler;
class TextureCache;


class Director : public Ref {
public:
    enum class Projection {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    using Clock = std::chrono::steady_clock;
    /// Where frame times come from; an empty function means the monotonic clock.
    using TimeSource = std::function<Clock::time_point()>;

    /// The director its owner made at start-up (makeInstance); a purge ends it.
    static Director* getInstance() { return Service<Director>::made("Director"); }
    /// Makes, installs and initialises the director unless one is live; the live one. The
    /// configuration it reads is made first when there is none (the director's end takes it).
    static Director* makeInstance();
    /// Replaces the clock every director reads frame times from (kept across purges); an empty
    /// function restores the monotonic clock.
    static void setTimeSource(TimeSource source);

    /// Sets up a fresh director; returns true.
    virtual bool init();

    // Animation: the display-refresh rhythm. Implemented by DisplayLinkDirector.
    /// Stores the frame interval (seconds); restarts the animation when it is running.
    virtual void setAnimationInterval(double interval) = 0;
    /// Frames are skipped until `startAnimation`; the refresh driver keeps ticking.
    virtual void stopAnimation() = 0;
    /// Resumes frames; the next frame's delta time is 0.
    virtual void startAnimation() = 0;
    /// One display refresh: purges when `end` was asked for, else draws a frame and clears the
    /// autorelease pool unless the animation is stopped.
    virtual void mainLoop() = 0;

    /// Runs one frame: delta time, scheduler, scene switch, visit of the running scene.
    void drawScene();

    // Scene stack. Switches take effect at the start of the next frame's drawing. A null scene is
    // refused (logged).
    /// Makes the scene the first one and starts the animation.
    void runWithScene(Scene* scene);
    /// Puts the scene over the running one, which stays on the stack and keeps its actions and timers.
    void pushScene(Scene* scene);
    /// Puts the scene in place of the top one, which is cleaned up and released. Before any scene
    /// runs, it takes the place of the scene waiting to run (or behaves as `runWithScene`).
    void replaceScene(Scene* scene);
    /// Removes the top scene; the one beneath runs again. Emptying the stack asks for the end; an
    /// empty stack is left alone.
    void popScene();
    /// Asks the next `mainLoop` to tear the director down.
    void end();
    /// Frames at 4 per second without scheduler updates, until `resume`.
    void pause();
    void resume();

    Scene* getRunningScene() const { return _context.runningScene; }
    Scheduler* getScheduler() const { return _context.scheduler; }
    ActionManager* getActionManager() const { return _context.actionManager; }
    /// Disabled until a GL view is set: no event is delivered before a view exists.
    EventDispatcher* getEventDispatcher() const { return _context.eventDispatcher; }
    /// What the scene graph reads of this director: the context its scenes hold. Borrowed.
    SceneContext* getSceneContext() { return &_context; }
    /// The director's renderer; it draws nothing until a GL view is set.
    Renderer* getRenderer() const { return _renderer; }
    /// The debugging command table; null if it could not be made.
    Console* getConsole() const { return _console; }
    /// The program's one texture cache; null only between a purge's teardown and the next director.
    TextureCache* getTextureCache() const { return _context.textureCache; }
    /// Seconds between the starts of this frame and the previous one; 0 on the first frame after a
    /// start and whenever the clock does not advance.
    float getDeltaTime() const { return _deltaTime; }
    double getAnimationInterval() const { return _animationInterval; }
    /// Frames drawn so far.
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }
    bool isPaused() const { return _paused; }
    bool isDisplayStats() const { return _displayStats; }
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    /// The statistics labels (frame rate, draw calls, vertices), made with the GL view when the
    /// statistics are on, else when they are first shown; null before that or when the digit image
    /// cannot be decoded. Borrowed.
    LabelAtlas* getFPSLabel() const { return _FPSLabel; }
    LabelAtlas* getDrawnBatchesLabel() const { return _drawnBatchesLabel; }
    LabelAtlas* getDrawnVerticesLabel() const { return _drawnVerticesLabel; }
    float getContentScaleFactor() const { return _context.contentScaleFactor; }
    Projection getProjection() const { return _projection; }
    /// Number of scenes on the stack.
    std::ptrdiff_t getSceneCount() const { return _scenesStack.size(); }

    /// Sets the one GL view: gathers the GPU facts, takes the view's design size as the window size,
    /// applies the GL defaults, creates the renderer's GL objects and enables event delivery. The view
    /// is retained; at the purge the view's `end` lets it go. Needs the view's GL context current.
    void setOpenGLView(GLView* openGLView);
    GLView* getOpenGLView() const { return _openGLView.get(); }
    /// Makes the GL view's viewport the whole window (render textures call it when they finish).
    void setViewport();

    /// The window size in points; (0, 0) until a GL view is set.
    const Size& getWinSize() const { return _context.winSize; }
    Size getWinSizeInPixels() const;
    /// The GL view's visible area; zero without a view.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    // Matrix stacks: those of the renderer's visit state (renderer/VisitState.h), which node
    // visits push and pop. Each keeps at least one matrix: a pop that would empty it is ignored.
    /// Empties every stack and leaves one identity on each.
    void initMatrixStack() { _visitState->initMatrixStack(); }
    /// Pushes a copy of the top.
    void pushMatrix(MatrixStackType type) { _visitState->pushMatrix(type); }
    /// Pushes the model-view stack with the matrix as its top, borrowed until the matching pop.
    void pushModelViewMatrix(const Mat4& matrix) { _visitState->pushModelViewMatrix(matrix); }
    void popModelViewMatrix() { _visitState->popModelViewMatrix(); }
    void popMatrix(MatrixStackType type) { _visitState->popMatrix(type); }
    void loadIdentityMatrix(MatrixStackType type) { _visitState->loadMatrix(type, Mat4::IDENTITY); }
    void loadMatrix(MatrixStackType type, const Mat4& mat) { _visitState->loadMatrix(type, mat); }
    /// top = top x mat.
    void multiplyMatrix(MatrixStackType type, const Mat4& mat) { _visitState->multiplyMatrix(type, mat); }
    /// The top of the texture or projection stack, or of the model-view stack for any other value.
    const Mat4& getMatrix(MatrixStackType type) const { return _visitState->getMatrix(type); }

    // Projection and GL defaults; the GL view's viewport follows the window.
    /// Loads the projection of the mode for the window (2-D: orthographic over the window, z -1024 to
    /// 1024; 3-D: 60-degree perspective from the eye point looking at the window centre) and resets the
    /// model-view top; custom changes no matrix. Records the mode in every case. A window without area
    /// changes no matrix either.
    void setProjection(Projection projection);
    /// The 3-D eye's distance from the window plane: window height / 1.1566.
    float getZEye() const;
    /// Premultiplied-alpha blending, no depth test for 2-D, and the current projection.
    void setGLDefaultValues();
    /// Writes projection top x model-view top; nothing for a null pointer.
    void GLToClipTransform(Mat4* transformOut) const;
    /// A view point (origin top-left, in points) in scene coordinates, through the inverse of the
    /// clip transform at the window plane's depth.
    Vec2 convertToGL(const Vec2& point) const;

    /// The top of each stack.
    const Mat4& getProjectionMatrix() const { return _visitState->getProjectionMatrix(); }
    const Mat4& getModelViewMatrix() const { return _visitState->getModelViewMatrix(); }
    const Mat4& getTextureMatrix() const { return _visitState->getTextureMatrix(); }

    /// A render pass for the director's own view: the projection top as the view-projection, an
    /// identity view, the window, the content scale and the frame time (frames drawn so far and the
    /// animation interval). It culls only while no scene is running. Scenes start each camera's pass
    /// from it.
    RenderPass makeRenderPass() const;

protected:
    friend class test::DirectorTestHook;

    /// The GL view's design resolution changed: it becomes the window size and the GL defaults
    /// (projection, viewport) are applied again.
    void onDesignResolutionChanged(const Size& designResolutionSize);

    Director();
    ~Director() override;

    /// What setting a GL view does once the view is known, given its design size: gathers the GPU
    /// facts, takes the size as the window size, applies the GL defaults and creates the renderer's
    /// GL objects. Needs a current GL context.
    void applyOpenGLView(const Size& designResolutionSize);

    void setDefaultValues();
    void calculateDeltaTime();
    /// The scene switch: exits (and, for a replaced or popped scene, cleans up) the running scene
    /// and enters the next one.
    void setNextScene();
    /// Tears down the running scene, the stack and the process-wide services.
    void reset();
    void purgeDirector();
    /// Stops the texture cache's loader, then releases the cache.
    void destroyTextureCache();
    static Clock::time_point now();
    /// Dispatches one of the director's own events, which are reused every frame: the stopped flag
    /// is cleared first, so a listener that stops it once does not stop it for later frames.
    void dispatchDirectorEvent(EventCustom* event);
    // The statistics display, drawn in the lower-left corner on label atlases (DirectorStats.cpp).
    void createStatsLabel();
    void showStats();
    void calculateMPF();
    void releaseStatsLabels();

    bool _purgeDirectorInNextLoop = false;

    // The scheduler, action manager, event dispatcher and texture cache (owned through it), the
    // running scene (retained), the window and the content scale. The scenes it runs hold it.
    SceneContext _context;

    // Made once and dispatched every time, each with this director as user data. Owned. Setting the
    // projection dispatches the projection-changed one through dispatchDirectorEvent.
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;

    float _deltaTime = 0.0f;        // seconds
    double _animationInterval = 0;  // seconds
    double _oldAnimationInterval = 0; // seconds; the interval to return to after `pause`
    bool _displayStats = false;
    bool _paused = false;
    unsigned int _totalFrames = 0;
    float _secondsPerFrame = 1.0f;
    float _accumDt = 0.0f;  // seconds since the frame-rate text last changed
    float _frameRate = 0.0f;
    // The statistics display's own counts: this director's, from zero (a purge takes them with it).
    float _smoothedFrameTime = 0.016f;        // seconds
    float _smoothedSecondsPerFrame = 0.0f;    // seconds
    std::uint64_t _shownDrawCalls = 0;        // the draw-call count the label shows
    std::uint64_t _shownVertices = 0;         // the vertex count the label shows
    LabelAtlas* _FPSLabel = nullptr;           // retained
    LabelAtlas* _drawnBatchesLabel = nullptr;  // retained
    LabelAtlas* _drawnVerticesLabel = nullptr; // retained

    Scene* _nextScene = nullptr;    // not retained: the stack holds it
    bool _sendCleanupToScene = false;
    // The pending scene was pushed over the running one, so a replace of it must not clean that up.
    bool _nextSceneFromPush = false;
    Vector<Scene*> _scenesStack;

    Clock::time_point _lastUpdate;
    bool _nextDeltaTimeZero = false;

    Projection _projection = Projection::DEFAULT;

    Renderer* _renderer = nullptr; // owned
    VisitState* _visitState = nullptr; // the renderer's; made with it
    Console* _console = nullptr;   // owned (one reference); the log's sink while it lives
    RefPtr<GLView> _openGLView; // its end() gives the reference back at the purge
};

/// The director driven by the display-refresh callback.
class DisplayLinkDirector : public Director {
public:
    void setAnimationInterval(double interval) override;
    void stopAnimation() override;
    void startAnimation() override;
    void mainLoop() override;

    /// True while the animation is stopped.
    bool isInvalid() const { return _invalid; }

private:
    friend class Director;
    DisplayLinkDirector() = default;

    bool _invalid = false;
};

} // namespace gale

// HeadlessGLContext - a GLES2 context with no window, on Mesa's surfaceless EGL platform. Every
// rendering test and the --headless program draw through it into frame buffer objects.
// Depends on core only; EGL and GL types stay in the source.
#pragma once

#include <memory>

namespace gale {

class HeadlessGLContext {
public:
    /// Opens the surfaceless EGL display, picks an ES2 config with RGBA8 and depth 24 / stencil 8,
    /// creates a GLES2 context and makes it current on the calling thread with no surface (a 1x1
    /// pbuffer where the driver cannot go without one). Null on failure, logged once with the EGL error.
    static std::unique_ptr<HeadlessGLContext> create();

    /// Starts making a context on a worker thread: the display, the config and the context, all but
    /// making it current. The next create() takes it, waiting for the worker if need be, and makes it
    /// current on its own thread, so a program that will draw headless overlaps the driver's start
    /// (most of its wait for a surface) with its own. Nothing when one is already being made or waits
    /// to be taken; one never taken is destroyed when the process ends.
    static void prepare();

    /// Releases the context if current on this thread and destroys it and its surface. Must run on the
    /// thread that holds the context, as GL objects made in it die with it. The EGL display is shared
    /// by every context and stays initialised until the process ends.
    ~HeadlessGLContext();

    HeadlessGLContext(HeadlessGLContext&& other) noexcept;
    HeadlessGLContext& operator=(HeadlessGLContext&& other) noexcept;
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    /// Makes this context current on the calling thread. False (logged) when EGL refuses.
    bool makeCurrent();
    /// True when this context is the calling thread's current one.
    bool isCurrent() const;
    /// Ends a frame drawn in this context, current on the calling thread: flushes it and waits until the
    /// frame before it has been drawn, so that at most two frames are in the driver at once. Nothing
    /// else paces frames without a window, and a software driver keeps each flushed frame's commands
    /// until its raster threads have drawn it: on a busy machine several frames' worth stayed alive.
    /// Where the display makes no fences, it waits for this frame itself.
    void endFrame();

private:
    HeadlessGLContext() = default;
    /// A context that is not yet current anywhere; null on failure (logged).
    static std::unique_ptr<HeadlessGLContext> make();
    void destroy();

    void* _display = nullptr; // EGLDisplay, shared and never terminated; null once moved from
    void* _context = nullptr; // EGLContext
    void* _surface = nullptr; // EGLSurface; null when the context runs with no surface
    void* _lastFrame = nullptr; // EGLSync of the frame last ended, awaited by the next endFrame
};

} // namespace gale

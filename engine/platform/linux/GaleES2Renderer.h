// GaleES2Renderer - the GLES2 context and the frame buffers every frame is drawn into. Two surfaces:
// a window (an SDL2 window's GLES2 context; the window's own frame buffer 0 is the default frame
// buffer, its depth and stencil come with the window) and offscreen (a surfaceless EGL context and a
// frame buffer object with a colour and a depth render buffer, which stands in for the layer).
// Only the EAGL view uses it. GL, EGL and SDL types stay in the source.
#pragma once

#include "core/Geometry.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace gale {

class HeadlessGLContext;

class GaleES2Renderer {
public:
    /// A surfaceless context, current on return, with a frame buffer object bound and its colour
    /// render buffer attached (no storage until `resizeFromLayer`). `pixelFormat` is GL_RGB565 or
    /// GL_RGBA8_OES; `depthFormat` 0, GL_DEPTH_COMPONENT16 or GL_DEPTH24_STENCIL8_OES. Multisampling
    /// is asked for with `multiSampling`; without the driver's support no samples are used (logged).
    /// Null on failure (no context, or a GL name of 0), logged.
    static std::unique_ptr<GaleES2Renderer> createOffscreen(unsigned depthFormat, unsigned pixelFormat,
                                                            bool multiSampling, unsigned samples);
    /// A GLES2 context on the window (borrowed: it must outlive the renderer), current on return.
    /// The window was made with the GL attributes for these formats. Null on failure, with the reason
    /// in `why` and nothing logged: the caller goes on without the window or says so.
    static std::unique_ptr<GaleES2Renderer> createForWindow(SDL_Window* window, unsigned depthFormat,
                                                            unsigned pixelFormat, bool multiSampling,
                                                            unsigned samples, std::string& why);

    /// Deletes the frame buffers and render buffers, clears the current context when it is this one
    /// and destroys the context. Runs on the thread that holds the context.
    ~GaleES2Renderer();
    GaleES2Renderer(const GaleES2Renderer&) = delete;
    GaleES2Renderer& operator=(const GaleES2Renderer&) = delete;

    /// Gives the colour buffer its storage: offscreen `width` x `height` pixels, in a window the
    /// window's drawable (the arguments are not used). The depth buffer is made on the first resize
    /// and kept. True when the bound frame buffer is complete.
    bool resizeFromLayer(int width, int height);
    /// Makes the context current on the calling thread. False (logged) when refused.
    bool makeCurrent();
    /// Presents the frame: swaps the window, or ends the offscreen frame (HeadlessGLContext::endFrame).
    void present();

    /// The backing width and height in pixels, as GL reports them after the last resize.
    Size backingSize() const { return Size(static_cast<float>(_backingWidth), static_cast<float>(_backingHeight)); }
    unsigned colorRenderBuffer() const { return _colorRenderbuffer; }
    unsigned defaultFrameBuffer() const { return _defaultFramebuffer; }
    unsigned depthBuffer() const { return _depthBuffer; }
    unsigned msaaFrameBuffer() const { return _msaaFramebuffer; }
    unsigned msaaColorBuffer() const { return _msaaColorbuffer; }
    unsigned samplesToUse() const { return _samplesToUse; }
    bool isOffscreen() const { return _window == nullptr; }
    /// "<GaleES2Renderer = %08X | size = %ix%i>".
    std::string getDescription() const;

private:
    GaleES2Renderer() = default;
    bool initFrameBuffers(bool multiSampling, unsigned samples);

    int _backingWidth = 0;  // pixels
    int _backingHeight = 0;
    unsigned _samplesToUse = 0;
    bool _multiSampling = false;
    unsigned _depthFormat = 0;
    unsigned _pixelFormat = 0;
    unsigned _defaultFramebuffer = 0; // 0 in a window: the window's own frame buffer
    unsigned _colorRenderbuffer = 0;  // 0 in a window: the window's colour buffer
    unsigned _depthBuffer = 0;        // offscreen only; 0 until the first resize with a depth format
    unsigned _msaaFramebuffer = 0;
    unsigned _msaaColorbuffer = 0;

    std::unique_ptr<HeadlessGLContext> _headless; // offscreen context
    SDL_Window* _window = nullptr;                // borrowed
    void* _windowContext = nullptr;               // SDL_GLContext, owned
};

/// Logs "OpenGL error 0x%04X in %s %d" for each pending GL error; true when there was none.
bool checkGLErrorWithContext(const char* operation, int line);

} // namespace gale

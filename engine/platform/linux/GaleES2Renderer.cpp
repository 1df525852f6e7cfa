/*
 * Creates and runs the GLES2 drawing surface for either an SDL window or a surfaceless offscreen
 * context. Both factories make the context current, record the requested formats and finish in
 * initFrameBuffers. The offscreen factory also generates and binds a frame buffer object with a
 * colour render buffer attached. resizeFromLayer must then run with that context current, to give
 * the colour buffer storage (and, offscreen, a depth buffer) and to read back the backing size;
 * present ends each frame. The destructor makes the context current again before deleting GL
 * names, then releases the SDL context or the headless one.
 */
#include "platform/linux/GaleES2Renderer.h"

#include "core/Log.h"
#include "platform/linux/SDLFunctions.h"
#include "renderer/HeadlessGLContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdint>
#include <cstdio>

namespace gale {

// glGetError reports one recorded error per call and clears it, so the loop drains them all. Each
// error is logged with the caller's label and line, and the result is false if any was found.
bool checkGLErrorWithContext(const char* operation, int line) {
    bool clean = true;
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
        log("OpenGL error 0x%04X in %s %d", static_cast<unsigned>(error), operation, line);
        clean = false;
    }
    return clean;
}

// Any early return drops the half-built renderer. Its destructor deletes whatever names were
// generated, through the headless context it already holds from the line below.
std::unique_ptr<GaleES2Renderer> GaleES2Renderer::createOffscreen(unsigned depthFormat, unsigned pixelFormat,
                                                                  bool multiSampling, unsigned samples) {
    std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create();
    if (!context) {
        return nullptr;
    }
    std::unique_ptr<GaleES2Renderer> renderer(new GaleES2Renderer());
    renderer->_headless = std::move(context);
    renderer->_depthFormat = depthFormat;
    renderer->_pixelFormat = pixelFormat;

    glGenFramebuffers(1, &renderer->_defaultFramebuffer);
    glGenRenderbuffers(1, &renderer->_colorRenderbuffer);
    // A name left at 0 means generation failed; the message tells which of the two it was,
    // checking the frame buffer first.
    if (renderer->_defaultFramebuffer == 0 || renderer->_colorRenderbuffer == 0) {
        log("GaleES2Renderer: Can't create default %s",
            renderer->_defaultFramebuffer == 0 ? "frame buffer" : "render buffer");
        return nullptr;
    }
    // Binding both makes the frame buffer object the draw target and the colour render buffer the
    // one resizeFromLayer gives storage to. It has none yet, so the frame buffer stays incomplete
    // until then.
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->_defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer->_colorRenderbuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer->_colorRenderbuffer);
    if (!renderer->initFrameBuffers(multiSampling, samples)) {
        return nullptr;
    }
    return renderer;
}

std::unique_ptr<GaleES2Renderer> GaleES2Renderer::createForWindow(SDL_Window* window, unsigned depthFormat,
                                                                  unsigned pixelFormat, bool multiSampling,
                                                                  unsigned samples, std::string& why) {
    if (!window) {
        why = "no window";
        return nullptr;
    }
    const SDLFunctions* sdl = sdlFunctions(); // loaded: it made the window
    SDL_GLContext context = sdl->glCreateContext(window);
    if (!context) {
        why = std::string("no GLES2 context on the window: ") + sdl->getError();
        return nullptr;
    }
    // Made current before the renderer holds it: a renderer's end makes its context current again.
    if (sdl->glMakeCurrent(window, context) != 0) {
        why = std::string("the window's GLES2 context cannot be made current: ") + sdl->getError();
        sdl->glDeleteContext(context);
        return nullptr;
    }
    std::unique_ptr<GaleES2Renderer> renderer(new GaleES2Renderer());
    renderer->_window = window;
    renderer->_windowContext = context;
    renderer->_depthFormat = depthFormat;
    renderer->_pixelFormat = pixelFormat;
    // A window's frame buffer is 0 and cannot be generated: it and its colour buffer come with the
    // window, its depth and stencil from the attributes the window was made with.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // On failure the renderer is dropped here, and its destructor deletes the SDL context made
    // above.
    if (!renderer->initFrameBuffers(multiSampling, samples)) {
        why = "the window's frame buffers cannot be set up";
        return nullptr;
    }
    return renderer;
}

// Multisampling is never switched on: a request only logs and leaves no samples. Any GL error
// pending from creation is logged without failing, so the result is true.
bool GaleES2Renderer::initFrameBuffers(bool multiSampling, unsigned samples) {
    _multiSampling = false;
    if (multiSampling) {
        // No multisample frame buffers without the driver's extension (Mesa has none).
        log("GaleES2Renderer: multisampling is not available, %u samples not used", samples);
        _samplesToUse = 0;
    }
    checkGLErrorWithContext("GaleES2Renderer::init", __LINE__);
    return true;
}

GaleES2Renderer::~GaleES2Renderer() {
    // GL names can only be deleted with their context current. When it cannot be made current they
    // are left alone and only the context is released.
    if (isOffscreen() ? (_headless && _headless->makeCurrent()) : makeCurrent()) {
        auto deleteFramebuffer = [](unsigned& name) {
            if (name != 0) {
                glDeleteFramebuffers(1, &name);
                name = 0;
            }
        };
        auto deleteRenderbuffer = [](unsigned& name) {
            if (name != 0) {
                glDeleteRenderbuffers(1, &name);
                name = 0;
            }
        };
        // Names still 0 are skipped by the lambdas: a window's frame buffer and colour buffer, a
        // depth buffer never made, and the multisample pair, which nothing here generates.
        deleteFramebuffer(_defaultFramebuffer);
        deleteRenderbuffer(_colorRenderbuffer);
        deleteRenderbuffer(_depthBuffer);
        deleteRenderbuffer(_msaaColorbuffer);
        deleteFramebuffer(_msaaFramebuffer);
    }
    if (_windowContext) {
        // SDL's current context is cleared first when it is this one, so the calling thread is not
        // left pointing at a deleted context.
        if (sdlFunctions()->glGetCurrentContext() == _windowContext) {
            sdlFunctions()->glMakeCurrent(_window, nullptr);
        }
        sdlFunctions()->glDeleteContext(static_cast<SDL_GLContext>(_windowContext));
    }
    _headless.reset(); // releases itself when current
}

// An offscreen renderer goes through its headless context; otherwise SDL binds the window and its
// context and reports a refusal as non-zero.
bool GaleES2Renderer::makeCurrent() {
    if (_headless) {
        return _headless->makeCurrent();
    }
    if (sdlFunctions()->glMakeCurrent(_window, static_cast<SDL_GLContext>(_windowContext)) != 0) {
        log("GaleES2Renderer: cannot make the window's context current (%s)", sdlFunctions()->getError());
        return false;
    }
    return true;
}

// Runs with the context current, after creation and on each size change. Width and height are read
// back from GL (offscreen) or SDL (window) rather than taken from the arguments, so backingSize
// reports what was actually allocated.
bool GaleES2Renderer::resizeFromLayer(int width, int height) {
    if (isOffscreen()) {
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
        // Any pixel format other than GL_RGB565 gets GL_RGBA8_OES.
        const GLenum format = _pixelFormat == GL_RGB565 ? GL_RGB565 : GL_RGBA8_OES;
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &_backingWidth);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &_backingHeight);
    } else {
        sdlFunctions()->glGetDrawableSize(_window, &_backingWidth, &_backingHeight);
    }
    checkGLErrorWithContext("GaleES2Renderer::resizeFromLayer", __LINE__);

    // A window's depth and stencil come with the window, so only the offscreen path allocates one.
    // The same render buffer name is kept and given new storage at the new size on every resize.
    if (_depthFormat != 0 && isOffscreen()) {
        if (_depthBuffer == 0) {
            glGenRenderbuffers(1, &_depthBuffer);
            if (_depthBuffer == 0) {
                log("GaleES2Renderer: Can't create depth buffer");
                return false;
            }
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, _backingWidth, _backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        // A packed depth-stencil buffer also serves as the stencil attachment.
        if (_depthFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        }
        // Rebinds the colour render buffer, so the binding left behind is the one the offscreen
        // factory set up.
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    }
    checkGLErrorWithContext("GaleES2Renderer::resizeFromLayer", __LINE__);
    // Checks whichever frame buffer is bound: the object offscreen, frame buffer 0 in a window.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// A window swaps buffers and offscreen hands the frame to the headless context; with neither, the
// commands are only flushed.
void GaleES2Renderer::present() {
    if (_window) {
        sdlFunctions()->glSwapWindow(_window);
    } else if (_headless) {
        _headless->endFrame();
    } else {
        glFlush();
    }
}

// The address is cut to 32 bits for the eight hex digits. The 96 bytes exceed the longest text
// that two ints can make here.
std::string GaleES2Renderer::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof text, "<GaleES2Renderer = %08X | size = %ix%i>",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)), _backingWidth, _backingHeight);
    return text;
}

} // namespace gale

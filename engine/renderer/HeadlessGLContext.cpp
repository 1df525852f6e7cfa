#include "renderer/HeadlessGLContext.h"

#include "core/Log.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace gale {

namespace {

const char* eglErrorName(EGLint error) {
    switch (error) {
    case EGL_SUCCESS:
        return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
        return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE:
        return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP:
        return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
        return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE:
        return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST:
        return "EGL_CONTEXT_LOST";
    default:
        return "unknown EGL error";
    }
}

void logEglFailure(const char* what) {
    const EGLint error = eglGetError();
    log("EGL: %s failed (%s, 0x%04X)", what, eglErrorName(error), static_cast<unsigned>(error));
}

bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + length, name)) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// Every eglGetPlatformDisplay call for the surfaceless platform returns the same display, and
// eglTerminate would end it under every other context. It is therefore initialised once and kept for
// the life of the process: terminating it also unloads Mesa's driver, whose static caches are then
// lost, and the next context would load the driver again. A failure is remembered, so it logs once.
EGLDisplay openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        log("EGL: the surfaceless platform (EGL_MESA_platform_surfaceless) is not available");
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        log("EGL: eglGetPlatformDisplayEXT is not exported");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        logEglFailure("eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA)");
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
        logEglFailure("eglInitialize");
        return EGL_NO_DISPLAY;
    }
    return display;
}

EGLDisplay sharedDisplay() {
    static const EGLDisplay display = openDisplay(); // thread-safe static initialisation
    return display;
}

// The first config with exactly RGBA8 and D24S8 among those at least that large; EGL sorts deeper
// colour first, which would give a 10-bit format where one exists.
bool chooseConfig(EGLDisplay display, bool needPbuffer, EGLConfig* chosen) {
    // clang-format off
    const EGLint attributes[] = {
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_SURFACE_TYPE, needPbuffer ? EGL_PBUFFER_BIT : 0,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
        EGL_NONE,
    };
    // clang-format on
    constexpr EGLint kMaxConfigs = 64;
    EGLConfig configs[kMaxConfigs];
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, configs, kMaxConfigs, &count) != EGL_TRUE) {
        logEglFailure("eglChooseConfig");
        return false;
    }
    for (EGLint i = 0; i < count; ++i) {
        const std::pair<EGLint, EGLint> wanted[] = {{EGL_RED_SIZE, 8},   {EGL_GREEN_SIZE, 8},  {EGL_BLUE_SIZE, 8},
                                                    {EGL_ALPHA_SIZE, 8}, {EGL_DEPTH_SIZE, 24}, {EGL_STENCIL_SIZE, 8}};
        bool exact = true;
        for (const auto& [attribute, size] : wanted) {
            EGLint value = 0;
            exact = exact && eglGetConfigAttrib(display, configs[i], attribute, &value) == EGL_TRUE && value == size;
        }
        if (exact) {
            *chosen = configs[i];
            return true;
        }
    }
    log("EGL: no ES2 config with RGBA8, depth 24 and stencil 8 (%d larger candidates)", count);
    return false;
}

// The context prepare() is making or has made, until create() takes it.
struct PreparedContext {
    std::mutex mutex;
    std::thread worker; // joinable from prepare() until the context is taken
    std::unique_ptr<HeadlessGLContext> context; // written by the worker; read once it has been joined

    // At the process's end: the worker finishes, and a context never taken is destroyed (it is
    // current nowhere) before the EGL library's own end.
    ~PreparedContext() {
        if (worker.joinable()) {
            worker.join();
        }
    }

    static PreparedContext& instance() {
        static PreparedContext prepared;
        return prepared;
    }
};

} // namespace

void HeadlessGLContext::prepare() {
    PreparedContext& prepared = PreparedContext::instance();
    std::lock_guard<std::mutex> lock(prepared.mutex);
    if (prepared.worker.joinable()) {
        return;
    }
    prepared.worker = std::thread([&prepared] { prepared.context = make(); });
}

std::unique_ptr<HeadlessGLContext> HeadlessGLContext::create() {
    std::unique_ptr<HeadlessGLContext> context;
    bool wasPrepared = false;
    {
        PreparedContext& prepared = PreparedContext::instance();
        std::lock_guard<std::mutex> lock(prepared.mutex);
        if (prepared.worker.joinable()) {
            prepared.worker.join();
            context = std::move(prepared.context);
            wasPrepared = true;
        }
    }
    if (!wasPrepared) {
        context = make();
    } else if (context != nullptr && eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
        // The API is chosen per thread; the worker chose it for its own.
        logEglFailure("eglBindAPI(EGL_OPENGL_ES_API)");
        return nullptr;
    }
    // A preparation that failed has logged why; the same call would fail the same way again.
    if (context == nullptr || !context->makeCurrent()) {
        return nullptr;
    }
    return context;
}

std::unique_ptr<HeadlessGLContext> HeadlessGLContext::make() {
    EGLDisplay display = sharedDisplay();
    if (display == EGL_NO_DISPLAY) {
        return nullptr;
    }
    // From here every early return tears down what exists through the destructor.
    std::unique_ptr<HeadlessGLContext> context(new HeadlessGLContext());
    context->_display = display;

    const bool surfaceless = hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    EGLConfig config = nullptr;
    if (!chooseConfig(display, !surfaceless, &config)) {
        return nullptr;
    }
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
        logEglFailure("eglBindAPI(EGL_OPENGL_ES_API)");
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    context->_context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context->_context == EGL_NO_CONTEXT) {
        context->_context = nullptr;
        logEglFailure("eglCreateContext(GLES 2)");
        return nullptr;
    }
    if (!surfaceless) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        context->_surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (context->_surface == EGL_NO_SURFACE) {
            context->_surface = nullptr;
            logEglFailure("eglCreatePbufferSurface(1x1)");
            return nullptr;
        }
    }
    return context;
}

HeadlessGLContext::~HeadlessGLContext() {
    destroy();
}

HeadlessGLContext::HeadlessGLContext(HeadlessGLContext&& other) noexcept
    : _display(std::exchange(other._display, nullptr)), _context(std::exchange(other._context, nullptr)),
      _surface(std::exchange(other._surface, nullptr)), _lastFrame(std::exchange(other._lastFrame, nullptr)) {}

HeadlessGLContext& HeadlessGLContext::operator=(HeadlessGLContext&& other) noexcept {
    if (this != &other) {
        destroy();
        _display = std::exchange(other._display, nullptr);
        _context = std::exchange(other._context, nullptr);
        _surface = std::exchange(other._surface, nullptr);
        _lastFrame = std::exchange(other._lastFrame, nullptr);
    }
    return *this;
}

bool HeadlessGLContext::makeCurrent() {
    if (_context == nullptr) {
        return false;
    }
    EGLSurface surface = _surface != nullptr ? _surface : EGL_NO_SURFACE;
    if (eglMakeCurrent(_display, surface, surface, _context) != EGL_TRUE) {
        logEglFailure("eglMakeCurrent");
        return false;
    }
    return true;
}

bool HeadlessGLContext::isCurrent() const {
    return _context != nullptr && eglGetCurrentContext() == _context;
}

void HeadlessGLContext::endFrame() {
    glFlush();
    EGLSync frame = _display != nullptr ? eglCreateSync(_display, EGL_SYNC_FENCE, nullptr) : EGL_NO_SYNC;
    if (frame == EGL_NO_SYNC) {
        glFinish();
    }
    if (_lastFrame != nullptr) {
        eglClientWaitSync(_display, _lastFrame, 0, EGL_FOREVER);
        eglDestroySync(_display, _lastFrame);
    }
    _lastFrame = frame;
}

void HeadlessGLContext::destroy() {
    if (_display == nullptr) {
        return;
    }
    if (_lastFrame != nullptr) {
        eglDestroySync(_display, _lastFrame);
        _lastFrame = nullptr;
    }
    if (isCurrent()) {
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (_context != nullptr) {
        eglDestroyContext(_display, _context);
    }
    if (_surface != nullptr) {
        eglDestroySurface(_display, _surface);
    }
    _display = _context = _surface = nullptr;
}

} // namespace gale

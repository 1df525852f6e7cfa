/*
 * Runs a web page through a web engine module opened at run time and shows its pictures as a
 * sprite drawn over the scene. The page is made lazily on the first load by ensurePage, after a
 * sandbox check that spawns the sandbox program once per process. The engine's callbacks get the
 * view back as their owner and leave state behind: load deadlines, and the newest converted
 * picture. afterUpdate then pumps the engine, times out loads and uploads that picture, afterDraw
 * draws the sprite, and touches go to the page in frame pixels. All of this frame work runs only
 * between addToView and removeFromView.
 */
#include "platform/views/LinuxWebView.h"

#include "core/Log.h"
#include "core/Spawn.h"
#include "platform/views/ViewOverlay.h"
#include "renderer/Texture2D.h"
#include "scene/Director.h"
#include "scene/EventDispatcher.h"
#include "scene/EventListener.h"
#include "scene/sprites/Sprite.h"
#include "scene/Touch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gale {

namespace {

// The page processes' sandbox: the program the web engine starts them through, and how long its
// check may take before it counts as failed.
constexpr const char* kSandboxProgram = "/usr/bin/bwrap";
constexpr int kSandboxCheckMilliseconds = 3000;

// Read on every pageSandbox call. When it is false, a failed check still yields pages, run without
// the sandbox.
bool s_sandboxRequired = true;

// A monotonic clock, so changes to the wall clock do not move deadlines. For example, 5 s and
// 250000000 ns give 5250 ms.
long long nowMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Starts the sandbox's program once the way the page processes need it (new namespaces, the root
// made a slave mount) and answers why it failed; empty when it works. Where it cannot start (a chroot,
// a container without user namespaces) the web engine would otherwise wait on a page process that
// never comes. Bounded: a check still running after kSandboxCheckMilliseconds is ended and fails.
std::string sandboxProblem() {
    // A missing or non-executable program is reported with errno's text, without spawning
    // anything.
    if (::access(kSandboxProgram, X_OK) != 0) {
        return std::string(kSandboxProgram) + " cannot be run (" + std::strerror(errno) + ")";
    }
    int errors[2];
    // Non-blocking, so the read loop below returns as soon as the pipe is empty instead of
    // outlasting the deadline.
    if (::pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) {
        return std::string("no pipe for the check (") + std::strerror(errno) + ")";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's input and output go to /dev/null, and its stderr goes to the pipe, so only its
    // error text is captured.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    // The check runs /bin/true in new PID, IPC and UTS namespaces with the root bound read-only.
    // An exit status of 0 means the sandbox can start.
    const char* const argv[] = {kSandboxProgram, "--unshare-pid", "--unshare-ipc", "--unshare-uts",
                                "--die-with-parent", "--ro-bind", "/", "/", "/bin/true", nullptr};
    pid_t child = -1;
    // A nonzero result from spawnProgram is an error number, reported through strerror.
    const int spawned = spawnProgram(child, const_cast<char* const*>(argv), &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(errors[1]);
    if (spawned != 0) {
        ::close(errors[0]);
        return std::string(kSandboxProgram) + " cannot be started (" + std::strerror(spawned) + ")";
    }
    std::string said;
    int status = 0;
    bool ended = false;
    // Each round waits at most 20 ms for output, drains what has arrived and reaps the child
    // without blocking. If the child never ends, rounds continue until the 3000 ms deadline.
    const long long deadline = nowMilliseconds() + kSandboxCheckMilliseconds;
    while (!ended) {
        const long long left = deadline - nowMilliseconds();
        if (left <= 0) {
            break;
        }
        pollfd readable = {errors[0], POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(std::min(left, 20LL)));
        char buffer[256];
        ssize_t got = 0;
        // The cap is checked before each read, so the captured text stops growing at most 255
        // bytes past 1024.
        while (said.size() < 1024 && (got = ::read(errors[0], buffer, sizeof(buffer))) > 0) {
            said.append(buffer, static_cast<std::size_t>(got));
        }
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    ::close(errors[0]);
    // A child still running at the deadline is killed, then reaped with a blocking wait so it
    // leaves no zombie.
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return std::string(kSandboxProgram) + " did not finish within " +
               std::to_string(kSandboxCheckMilliseconds / 1000) + " s";
    }
    // Only a normal exit with status 0 passes. A nonzero exit or death by a signal falls through
    // to the captured text.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return {};
    }
    // Trailing line ends are stripped so the text sits inside the parentheses of the log line.
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) {
        said.pop_back();
    }
    return said.empty() ? std::string(kSandboxProgram) + " failed" : said;
}

// ON: pages run sandboxed. OFF: the check failed but the sandbox is not required, so pages run
// without it. UNAVAILABLE: no page is made.
enum class Sandbox { ON, OFF, UNAVAILABLE };

// The sandbox's check, once per process, and its one log line when it fails.
Sandbox pageSandbox() {
    // The check runs only on the first call. Later changes to s_sandboxRequired change the answer
    // but not the problem text. A single flag keeps each message to one line per process.
    static const std::string problem = sandboxProblem();
    static bool logged = false;
    if (problem.empty()) {
        return Sandbox::ON;
    }
    if (s_sandboxRequired) {
        if (!logged) {
            log("LinuxWebView: the pages' sandbox cannot start (%s), so no page is shown", problem.c_str());
        }
        logged = true;
        return Sandbox::UNAVAILABLE;
    }
    if (!logged) {
        log("LinuxWebView: the pages' sandbox cannot start (%s); pages run without it", problem.c_str());
    }
    logged = true;
    return Sandbox::OFF;
}

const GaleWebModule* openWebModule() {
    std::string errors;
    // A module is accepted only when its version field equals the header's
    // GALE_WEB_MODULE_VERSION. The collected errors go into the failure log.
    const void* entry = views::openModule(
        GALE_WEB_MODULE_NAME, GALE_WEB_MODULE_BUILD_PATH, "gale_web_module",
        [](const void* m) { return static_cast<const GaleWebModule*>(m)->version == GALE_WEB_MODULE_VERSION; },
        &errors);
    if (entry == nullptr) {
        logLines("LinuxWebView: no web engine module, so no page is shown", errors);
    }
    return static_cast<const GaleWebModule*>(entry); // kept loaded: the web engine cannot be unloaded
}

// Pages are told of touches in their own pixels, from the frame's top-left corner.
Vec2 framePixels(const Rect& frame, const Vec2& scenePoint) {
    const float scale = views::viewPixelsPerPoint();
    const Vec2 pixels = views::scenePointToViewPixels(scenePoint);
    // Subtracts the frame's origin scaled to pixels. At 2 pixels per point, a frame at (10, 20)
    // and a point at view pixels (50, 100) give (30, 60).
    return Vec2(pixels.x - frame.origin.x * scale, pixels.y - frame.origin.y * scale);
}

} // namespace

void LinuxWebView::setSandboxRequired(bool required) { s_sandboxRequired = required; }

const GaleWebModule* webModule() {
    // Opened on the first call only. A null result is kept, so a failed open is never retried.
    static const GaleWebModule* module = openWebModule();
    return module;
}

LinuxWebView::LinuxWebView() = default;

LinuxWebView::~LinuxWebView() {
    // Listeners go first so no frame callback reaches the view while its page is being destroyed.
    removeFromView();
    if (_page != nullptr) {
        _module->destroy(_page);
        _page = nullptr;
    }
}

bool LinuxWebView::ensurePage() {
    if (_page != nullptr) {
        return true;
    }
    // A failure is sticky. After one, every later load goes straight to failWithoutEngine.
    if (_engineFailed) {
        return false;
    }
    const Sandbox sandbox = pageSandbox();
    // When the sandbox is unavailable, the module is never opened.
    _module = sandbox == Sandbox::UNAVAILABLE ? nullptr : webModule();
    if (_module == nullptr) {
        _engineFailed = true;
        return false;
    }
    // The view is the callbacks' owner, so the page must not outlive it. The destructor destroys
    // the page.
    const GaleWebHost host = {this, decideNavigation, didFinish, didFail, takeFrame, terminated};
    int width = 0;
    int height = 0;
    // A frame not yet set gives a 1 x 1 page, which setFrame later resizes.
    pagePixelSize(&width, &height);
    char error[256] = "";
    _page = _module->create(&host, width, height, sandbox == Sandbox::ON ? 1 : 0, error, sizeof(error));
    if (_page == nullptr) {
        log("LinuxWebView: the web engine cannot start, so no page is shown: %s", error);
        _engineFailed = true;
        return false;
    }
    // Applies a setHidden call made before the page existed, since that call only stored the flag.
    _module->setVisible(_page, _hidden ? 0 : 1);
    return true;
}

void LinuxWebView::pagePixelSize(int* width, int* height) const {
    const float scale = views::viewPixelsPerPoint();
    *width = std::max(1, static_cast<int>(_frame.size.width * scale + 0.5f));
    *height = std::max(1, static_cast<int>(_frame.size.height * scale + 0.5f));
}

void LinuxWebView::failWithoutEngine(const std::string& url) {
    const std::size_t colon = url.find(':');
    // The scheme is the text before the first colon, so "myapp:call" gives "myapp". A URL with no
    // colon gives an empty scheme.
    const std::string scheme = colon == std::string::npos ? std::string() : url.substr(0, colon);
    // A refused URL ends here: it is not stored and no failure is reported.
    if (_delegate && !_delegate->shouldStartLoad(url, scheme)) {
        return;
    }
    // Stored so currentRequestUrl can report it while there is no page.
    _requested = url;
    if (_delegate) {
        _delegate->didFailLoad(url);
    }
}

void LinuxWebView::addToView() {
    // Calling this twice adds no second set of listeners.
    if (_inView) {
        return;
    }
    _inView = true;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    _afterUpdateListener =
        dispatcher->addCustomEventListener("director_after_update", [this](EventCustom*) { afterUpdate(); });
    _afterDrawListener =
        dispatcher->addCustomEventListener("director_after_draw", [this](EventCustom*) { afterDraw(); });
    _touchListener = EventListenerTouchOneByOne::create();
    if (_touchListener != nullptr) {
        // Swallowed touches stop at the page. Touches outside the frame return false in
        // onTouchBegan and still reach the nodes.
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event*) { sendPointer(GALE_WEB_POINTER_MOTION, touch); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event*) { sendPointer(GALE_WEB_POINTER_RELEASE, touch); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event*) {
            sendPointer(GALE_WEB_POINTER_RELEASE, touch);
        };
        // Heard before every node: the page lies over the whole game view.
        dispatcher->addEventListenerWithFixedPriority(_touchListener, -1);
    }
}

void LinuxWebView::removeFromView() {
    if (!_inView) {
        return;
    }
    // The page is kept, but it is no longer pumped, timed out or drawn until the view is added
    // again.
    _inView = false;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->removeEventListener(_afterUpdateListener);
    dispatcher->removeEventListener(_afterDrawListener);
    dispatcher->removeEventListener(_touchListener);
    _afterUpdateListener = nullptr;
    _afterDrawListener = nullptr;
    _touchListener = nullptr;
}

void LinuxWebView::setHidden(bool hidden) {
    // Stored even without a page; ensurePage applies it when the page is made.
    _hidden = hidden;
    if (_page != nullptr) {
        _module->setVisible(_page, hidden ? 0 : 1);
    }
}

void LinuxWebView::setFrame(const Rect& frame) {
    _frame = frame;
    if (_page != nullptr) {
        int width = 0;
        int height = 0;
        pagePixelSize(&width, &height);
        _module->resize(_page, width, height);
    }
    // The current texture is stretched over the new frame until a picture of the new size arrives.
    layoutSprite();
}

namespace {

// The wrapper gives local bases as paths; the engine wants URLs.
std::string baseUri(const std::string& base) {
    return !base.empty() && base[0] == '/' ? "file://" + base : base;
}

} // namespace

void LinuxWebView::loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                            const std::string& baseUrl) {
    if (!ensurePage()) {
        // Without an engine, the base URL is the URL reported to the delegate.
        failWithoutEngine(baseUrl);
        return;
    }
    _module->loadBytes(_page, data.data(), data.size(), mimeType.c_str(), encoding.c_str(), baseUri(baseUrl).c_str());
    awaitLoad(baseUrl);
}

void LinuxWebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    if (!ensurePage()) {
        failWithoutEngine(baseUrl);
        return;
    }
    _module->loadHtml(_page, html.c_str(), baseUri(baseUrl).c_str());
    awaitLoad(baseUrl);
}

void LinuxWebView::loadRequest(const std::string& url) {
    if (!ensurePage()) {
        failWithoutEngine(url);
        return;
    }
    _requested = url;
    _module->loadUri(_page, url.c_str());
    awaitLoad(url);
}

void LinuxWebView::awaitLoad(const std::string& url) {
    // Each load replaces the previous deadline and URL. Asked at 1000 ms, the load times out at
    // 16000 ms.
    _loadDeadline = nowMilliseconds() + kLoadAnswerMilliseconds;
    _loadUrl = url;
}

void LinuxWebView::evaluateJavaScript(const std::string& script) {
    if (_page != nullptr) {
        _module->runScript(_page, script.c_str());
    }
}

std::string LinuxWebView::currentRequestUrl() const {
    return _page != nullptr ? std::string(_module->currentUri(_page)) : _requested;
}

void LinuxWebView::stopLoading() {
    if (_page != nullptr) {
        _module->stop(_page);
    }
}

void LinuxWebView::reload() {
    if (_page != nullptr) {
        _module->reload(_page);
    }
}

void LinuxWebView::goBack() {
    if (_page != nullptr) {
        _module->goBack(_page);
    }
}

void LinuxWebView::goForward() {
    if (_page != nullptr) {
        _module->goForward(_page);
    }
}

bool LinuxWebView::canGoBack() const {
    return _page != nullptr && _module->canGoBack(_page) != 0;
}

bool LinuxWebView::canGoForward() const {
    return _page != nullptr && _module->canGoForward(_page) != 0;
}

void LinuxWebView::afterUpdate() {
    if (_page == nullptr) {
        return;
    }
    // Pumping first lets a finish or failure arriving this frame clear the deadline before it is
    // checked.
    _module->pump();
    if (_loadDeadline != 0 && nowMilliseconds() >= _loadDeadline) {
        // Cleared before reporting, so a timed-out load fails only once.
        _loadDeadline = 0;
        log("LinuxWebView: %s: no answer from the page within %d s, so the load failed", _loadUrl.c_str(),
            kLoadAnswerMilliseconds / 1000);
        _module->abandon(_page);
        if (_delegate != nullptr) {
            _delegate->didFailLoad(_loadUrl);
        }
    }
    // Only the newest picture is uploaded. Several takeFrame calls between updates overwrite one
    // another.
    if (!_pixelsFresh) {
        return;
    }
    _pixelsFresh = false;
    const bool sameSize =
        _texture && _texture->getPixelsWide() == _pixelsWidth && _texture->getPixelsHigh() == _pixelsHeight;
    // A picture of the same size updates the texture in place. Any other size gets a new texture
    // and sprite.
    if (sameSize) {
        _texture->updateWithData(_pixels.data(), 0, 0, _pixelsWidth, _pixelsHeight);
        return;
    }
    auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
    const Size size(static_cast<float>(_pixelsWidth), static_cast<float>(_pixelsHeight));
    if (!texture->initWithData(_pixels.data(), static_cast<std::int64_t>(_pixels.size()), PixelFormat::RGBA8888,
                               _pixelsWidth, _pixelsHeight, size)) {
        // The old texture and sprite stay, and this picture is dropped because the fresh flag is
        // already cleared.
        log("LinuxWebView: cannot make a texture of %d x %d for the page", _pixelsWidth, _pixelsHeight);
        return;
    }
    _texture = texture;
    _sprite = RefPtr<Sprite>(Sprite::createWithTexture(_texture.get()));
    if (_sprite) {
        _sprite->setAnchorPoint(Vec2::ZERO);
        _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED); // the page's pixels are premultiplied
    }
    layoutSprite();
}

void LinuxWebView::layoutSprite() {
    if (!_sprite || !_texture) {
        return;
    }
    const Rect box = views::sceneRectForViewFrame(_frame, false);
    // Scale is the box's size over the texture's pixels. For example, a box 300 points wide over
    // 600 pixels gives 0.5.
    _sprite->setScale(box.size.width / static_cast<float>(_texture->getPixelsWide()),
                      box.size.height / static_cast<float>(_texture->getPixelsHigh()));
    _sprite->setPosition(box.origin);
}

void LinuxWebView::afterDraw() {
    if (!_hidden && _sprite) {
        views::drawOverlay(_sprite.get());
    }
}

bool LinuxWebView::onTouchBegan(Touch* touch) {
    // Returning false leaves the touch to the rest of the scene.
    if (_page == nullptr || _hidden || !_inView) {
        return false;
    }
    if (!views::sceneRectForViewFrame(_frame, false).containsPoint(touch->getLocation())) {
        return false;
    }
    // Motion before press, so the page has the pointer's position when the press arrives.
    sendPointer(GALE_WEB_POINTER_MOTION, touch);
    sendPointer(GALE_WEB_POINTER_PRESS, touch);
    return true;
}

void LinuxWebView::sendPointer(int kind, Touch* touch) {
    if (_page == nullptr) {
        return;
    }
    const Vec2 at = framePixels(_frame, touch->getLocation());
    // Fractions are truncated toward zero.
    _module->pointer(_page, kind, static_cast<int>(at.x), static_cast<int>(at.y));
}

int LinuxWebView::decideNavigation(void* owner, const char* url) {
    auto* self = static_cast<LinuxWebView*>(owner);
    // Returning 1 lets the navigation go on, and 0 refuses it. Without a delegate, every
    // navigation goes on.
    if (self->_delegate == nullptr) {
        return 1;
    }
    const std::string absolute(url);
    const std::size_t colon = absolute.find(':');
    const std::string scheme = colon == std::string::npos ? std::string() : absolute.substr(0, colon);
    if (!self->_delegate->shouldStartLoad(absolute, scheme)) {
        self->_loadDeadline = 0; // a refused navigation ends the wait: nothing more will come of it
        return 0;
    }
    return 1;
}

void LinuxWebView::didFinish(void* owner, const char*) {
    auto* self = static_cast<LinuxWebView*>(owner);
    // Clearing the deadline keeps afterUpdate from reporting a timeout after the load ended.
    self->_loadDeadline = 0;
    if (self->_delegate != nullptr) {
        self->_delegate->didFinishLoad();
    }
}

void LinuxWebView::didFail(void* owner, const char* url) {
    auto* self = static_cast<LinuxWebView*>(owner);
    self->_loadDeadline = 0;
    if (self->_delegate != nullptr) {
        self->_delegate->didFailLoad(url);
    }
}

void LinuxWebView::takeFrame(void* owner, const std::uint8_t* pixels, int width, int height, int stride) {
    auto* self = static_cast<LinuxWebView*>(owner);
    // Rejects empty pictures and rows shorter than four bytes a pixel. A longer stride is row
    // padding.
    if (width <= 0 || height <= 0 || stride < width * 4) {
        return;
    }
    // B, G, R, A in memory to the texture's R, G, B, A; rows top first, as the texture wants them.
    self->_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* out = self->_pixels.data();
    for (int y = 0; y < height; ++y) {
        // Each row starts at y times the stride. For example, width 3 with stride 16 skips 4
        // padding bytes per row, while the output stays packed at 12 bytes a row.
        const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    self->_pixelsWidth = width;
    self->_pixelsHeight = height;
    self->_pixelsFresh = true;
}

void LinuxWebView::terminated(void* owner, const char* reason) {
    auto* self = static_cast<LinuxWebView*>(owner);
    log("LinuxWebView: %s", reason);
    // The page is kept. Its current URL is the one reported as failed.
    self->_loadDeadline = 0;
    if (self->_delegate != nullptr) {
        self->_delegate->didFailLoad(self->currentRequestUrl());
    }
}

} // namespace gale

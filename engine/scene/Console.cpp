/*
 * A text console over sockets: each command name maps to a help line and a handler that gets the
 * connection's descriptor and the text after the name. Handlers that touch the engine queue their
 * work on the main thread through the host's scheduler and write their replies from there;
 * argument errors and help text are written right away. `touch` turns its coordinates into
 * simulated touch events on the GL view, and `upload` reads a file name and base64 groups from the
 * socket into the writable folder. Debug strings are collected under a mutex, and only while
 * `debugmsg` is on.
 */
#include "scene/Console.h"

#include "core/Base64.h"
#include "core/FileUtils.h"
#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "renderer/Configuration.h"
#include "renderer/TextureCache.h"
#include "scene/GLView.h"
#include "scene/Scene.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace gale {

namespace {

constexpr const char* kPrompt = "> ";
// Caps the loop that reads the upload file name one byte at a time; interrupted reads count toward
// the cap too.
constexpr int kMaxFileNameReads = 511;
constexpr long long kMaxSwipeMoves = 4096; // more than any screen's width in pixels

// MSG_NOSIGNAL: a peer that went away must not end the program with SIGPIPE.
void sendBytes(int fd, const void* data, std::size_t length) {
    (void)::send(fd, data, length, MSG_NOSIGNAL);
}
void sendText(int fd, const char* text) {
    sendBytes(fd, text, std::strlen(text));
}
// Sends the two prompt bytes without their terminating zero.
void sendPrompt(int fd) {
    sendBytes(fd, kPrompt, 2);
}

// Work on the engine runs on the main thread, through the host's scheduler. Without a host (no
// director made the console) there is nothing to do.
void onMainThread(Console::Host* host, std::function<void()> function) {
    // With no host the function is dropped, so the reply it would have sent never comes.
    if (host) {
        host->sceneContext().scheduler->performFunctionInMainThread(std::move(function));
    }
}

const char* onOff(bool on) {
    return on ? "on" : "off";
}

// Tokens between single blanks: two blanks in a row give an empty token, empty text gives none.
std::vector<std::string> splitAtBlanks(const std::string& text) {
    // Example: "tap 1  2" gives {"tap", "1", "", "2"}; the empty token later fails the number
    // check.
    std::vector<std::string> tokens;
    if (text.empty()) {
        return tokens;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = text.find(' ', start);
        tokens.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) {
            return tokens;
        }
        start = blank + 1;
    }
}

// Rejects path separators, a drive colon, wildcards and control line breaks, so the uploaded name
// cannot leave the writable folder or hold other special characters.
bool isForbiddenNameByte(char c) {
    // The NUL byte as well: the name becomes a C string for fopen.
    return std::strchr(":/\\?%*<>\"|\r\n\t", c) != nullptr || c == '\0';
}

// One recv per byte, up to `length`; a line feed, a closed connection or an error other than EINTR
// ends the upload (`ended`). Returns the bytes read into the group.
int readBytesUntilNewline(int fd, unsigned char* group, int length, bool* ended) {
    int read = 0;
    while (read < length) {
        unsigned char c = 0;
        // One byte per call, so nothing after the line feed is taken from the socket.
        const ssize_t got = ::recv(fd, &c, 1, 0);
        if (got == 1) {
            if (c == '\n') {
                *ended = true;
                return read;
            }
            group[read++] = c;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            *ended = true;
            return read;
        }
    }
    return read;
}

struct FileCloser {
    // Lets a `unique_ptr` close the upload file on every return path.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using TouchFunction = void (GLView::*)(int, const intptr_t[], const float[], const float[]);

void queueTouch(Console::Host* host, TouchFunction phase, std::intptr_t id, float x, float y) {
    // Everything is captured by value, since the lambda runs later on the main thread; a missing
    // GL view drops the event.
    onMainThread(host, [host, phase, id, x, y] {
        if (GLView* view = host->sceneContext().glView) {
            (view->*phase)(1, &id, &x, &y);
        }
    });
}

// The path of a long swipe can pass a float's range; it stops at the edge.
float toFloat(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Clamping first keeps the conversion to float defined for any double, finite or not, beyond
    // float range.
    return static_cast<float>(std::clamp(value, -kLargest, kLargest));
}

void printSceneGraph(int fd, const Node* node, int depth, int* count) {
    for (int i = 0; i < depth; ++i) {
        sendBytes(fd, "-", 1);
    }
    // Each node's line is indented with one dash per level of depth; `count` totals the nodes
    // printed.
    Console::sendFormatted(fd, " %s\n", node->getDescription().c_str());
    ++*count;
    for (const Node* child : node->getChildren()) {
        printSceneGraph(fd, child, depth + 1, count);
    }
}

} // namespace

namespace detail {
bool isFloatText(const std::string& text) {
    const char* start = text.c_str();
    // Skips the leading whitespace `strtod` would skip, so a blank-only token is rejected below
    // rather than parsed.
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r' || *start == '\f' || *start == '\v') {
        ++start;
    }
    if (*start == '\0') {
        return false;
    }
    char* end = nullptr;
    std::strtod(start, &end);
    // The whole rest must be consumed: " 2" is accepted, while "2 ", "2x" and "" are not. `strtod`
    // also accepts "inf" and "nan", which the touch handler rejects afterwards.
    return end != start && *end == '\0';
}
} // namespace detail

Console::Console(std::unique_ptr<Host> host)
    : _host(std::move(host)),
      _touchIds(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch() / std::chrono::seconds(1))) {
    const auto bind = [this](void (Console::*handler)(int, const std::string&)) {
        // Adapts a member handler to the `(fd, args)` callable each command stores; `this` is
        // captured, so the commands must not outlive the console.
        return [this, handler](int fd, const std::string& args) { (this->*handler)(fd, args); };
    };
    addCommand({"allocator", "Display allocator diagnostics for all allocators", bind(&Console::commandAllocator)});
    addCommand({"config", "Print the Configuration object", bind(&Console::commandConfig)});
    addCommand({"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
                bind(&Console::commandDebugMessage)});
    addCommand({"director", "director commands, type -h or [director help] to list supported directives",
                bind(&Console::commandDirector)});
    addCommand({"exit", "Close connection to the console", bind(&Console::commandExit)});
    addCommand({"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ", bind(&Console::commandFileUtils)});
    addCommand({"fps", "Turn on / off the FPS. Args: [on | off] ", bind(&Console::commandFps)});
    addCommand({"help", "Print this message", bind(&Console::commandHelp)});
    addCommand(
        {"projection", "Change or print the current projection. Args: [2d | 3d]", bind(&Console::commandProjection)});
    addCommand({"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
                bind(&Console::commandResolution)});
    addCommand({"scenegraph", "Print the scene graph", bind(&Console::commandSceneGraph)});
    addCommand({"texture", "Flush or print the TextureCache info. Args: [flush | ] ", bind(&Console::commandTextures)});
    addCommand({"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
                bind(&Console::commandTouch)});
    addCommand({"upload", "upload file. Args: [filename base64_encoded_data]",
                [this](int fd, const std::string&) { commandUpload(fd); }});
    addCommand({"version", "print version string ", bind(&Console::commandVersion)});
    // Read once here; every upload in this console's lifetime goes to this folder.
    _writablePath = FileUtils::getInstance()->getWritablePath();
}

Console::~Console() = default;

void Console::addCommand(const Command& command) {
    // A later command with the same name replaces the earlier one.
    _commands[command.name] = command;
}

void Console::log(const char* text) {
    // Checked before locking, so while messages are off a call costs only an atomic load.
    if (!_sendDebugStrings.load()) {
        return;
    }
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _debugStrings.emplace_back(text);
}

std::vector<std::string> Console::getDebugStrings() const {
    // Returns a copy taken under the lock, so the caller can iterate it while other threads keep
    // logging.
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    return _debugStrings;
}

void Console::sendFormatted(int fd, const char* format, ...) {
    char buffer[16386];
    va_list args;
    va_start(args, format);
    // `vsnprintf` returns the length the full text would have had, which can exceed the buffer.
    const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length > 0) {
        // The clamp sends only the bytes actually written, without the terminating zero; a
        // 20000-character result sends 16385 bytes.
        sendBytes(fd, buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof(buffer) - 1));
    }
}

// ---- Handlers ----

void Console::commandAllocator(int fd, const std::string&) {
    sendText(fd, "allocator diagnostics not available. GE_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in geConfig");
}

void Console::commandConfig(int fd, const std::string&) {
    // Sends its own prompt from the main thread once the text is written.
    onMainThread(_host.get(), [fd] {
        sendFormatted(fd, "%s", Configuration::getInstance()->getInfo().c_str());
        sendPrompt(fd);
    });
}

void Console::commandDebugMessage(int fd, const std::string& args) {
    // Only the exact words change the flag; any other argument, the empty one included, prints the
    // current state.
    if (args == "on" || args == "off") {
        _sendDebugStrings.store(args == "on");
    } else {
        sendFormatted(fd, "Debug message is: %s\n", onOff(_sendDebugStrings.load()));
    }
}

void Console::commandDirector(int fd, const std::string& args) {
    Host* const host = _host.get();
    if (args == "help" || args == "-h") {
        sendText(fd, "available director directives:\n"
                     "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
                     "\tend, exit this app.\n"
                     "\tresume, resume all scheduled timers\n"
                     "\tstop, Stops the animation. Nothing will be drawn.\n"
                     "\tstart, Restart the animation again, Call this function only if [director stop] was called "
                     "earlier\n");
    } else if (args == "pause") {
        onMainThread(host, [host] { host->pause(); });
    } else if (args == "resume") {
        onMainThread(host, [host] { host->resume(); });
    } else if (args == "stop") {
        onMainThread(host, [host] { host->stopAnimation(); });
    } else if (args == "start") {
        onMainThread(host, [host] { host->startAnimation(); });
    } else if (args == "end") {
        onMainThread(host, [host] { host->end(); });
    }
}

void Console::commandExit(int fd, const std::string&) {
    // The descriptor leaves the console's list before it is closed.
    _fds.erase(std::remove(_fds.begin(), _fds.end(), fd), _fds.end());
    ::close(fd);
}

void Console::commandFileUtils(int fd, const std::string& args) {
    if (args == "flush") {
        onMainThread(_host.get(), [] { FileUtils::getInstance()->purgeCachedEntries(); });
    } else if (args.empty()) {
        // Reads `FileUtils` on the main thread and ends with a prompt after the full listing.
        onMainThread(_host.get(), [fd] {
            const FileUtils* files = FileUtils::getInstance();
            sendFormatted(fd, "\nSearch Paths:\n");
            for (const std::string& path : files->getSearchPaths()) {
                sendFormatted(fd, "%s\n", path.c_str());
            }
            sendFormatted(fd, "\nResolution Order:\n");
            for (const std::string& order : files->getSearchResolutionsOrder()) {
                sendFormatted(fd, "%s\n", order.c_str());
            }
            sendFormatted(fd, "\nWriteble Path:\n");
            sendFormatted(fd, "%s\n", files->getWritablePath().c_str());
            sendFormatted(fd, "\nFull Path Cache:\n");
            for (const auto& [name, path] : files->getFullPathCache()) {
                sendFormatted(fd, "%s -> %s\n", name.c_str(), path.c_str());
            }
            sendPrompt(fd);
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandFps(int fd, const std::string& args) {
    Host* const host = _host.get();
    if (args == "on" || args == "off") {
        const bool on = args == "on";
        onMainThread(host, [host, on] { host->setDisplayStats(on); });
    } else {
        // The state is read on the main thread, where the host's display setting is kept.
        onMainThread(host, [host, fd] { sendFormatted(fd, "FPS is: %s\n", onOff(host->isDisplayStats())); });
    }
}

void Console::commandHelp(int fd, const std::string&) {
    sendBytes(fd, "\nAvailable commands:\n", 22); // with its terminating zero byte
    for (const auto& [name, command] : _commands) {
        sendFormatted(fd, "\t%s", name.c_str());
        // Pads the help text into a column: a 4-character name gets 3 tabs, an 8-character name 2,
        // a 16-character name 1, and names of 24 characters or more get none.
        const int tabs = 3 - static_cast<int>(name.size() / 8);
        for (int i = 0; i < tabs; ++i) {
            sendBytes(fd, "\t", 1);
        }
        sendFormatted(fd, "%s\n", command.help.c_str());
    }
}

void Console::commandProjection(int fd, const std::string& args) {
    Host* const host = _host.get();
    if (args.empty()) {
        onMainThread(host, [host, fd] {
            const char* names[] = {"2d", "3d", "custom"};
            // The enum's value indexes the names; any value outside 0..2 prints "unknown".
            const int projection = static_cast<int>(host->sceneContext().projection);
            sendFormatted(fd, "Current projection: %s\n",
                          projection >= 0 && projection <= 2 ? names[projection] : "unknown");
        });
    } else if (args == "2d" || args == "3d") {
        const auto projection = args == "2d" ? SceneContext::Projection::_2D : SceneContext::Projection::_3D;
        onMainThread(host, [host, projection] { host->setProjection(projection); });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args) {
    Host* const host = _host.get();
    if (args.empty()) {
        onMainThread(host, [host, fd] {
            const SceneContext& context = host->sceneContext();
            const GLView* view = context.glView;
            const Size points = context.winSize;
            // Pixels are the point size times the content scale factor.
            const Size pixels(points.width * context.contentScaleFactor, points.height * context.contentScaleFactor);
            const Size design = view ? view->getDesignResolutionSize() : Size();
            const Rect visible = view ? view->getVisibleRect() : Rect();
            // Without a GL view the design size, visible rect and policy all print as zero.
            const int policy = view ? static_cast<int>(view->getResolutionPolicy()) : 0;
            sendFormatted(fd,
                          "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                          "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                          static_cast<int>(points.width), static_cast<int>(points.height),
                          static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                          static_cast<int>(design.width), static_cast<int>(design.height), policy,
                          static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                          static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
        });
        return;
    }
    int width = 0;
    int height = 0;
    int policy = 0;
    char rest = 0;
    // A fourth non-blank character makes `sscanf` return 4, so trailing text is rejected as firmly
    // as missing numbers; the policy must lie below `UNSET`.
    if (std::sscanf(args.c_str(), "%d %d %d %c", &width, &height, &policy, &rest) != 3 || width <= 0 || height <= 0 ||
        policy < 0 || policy >= static_cast<int>(ResolutionPolicy::UNSET)) {
        gale::log("Console: resolution wants width, height and a policy from 0 to 4, not '%s'", args.c_str());
        return;
    }
    // The new design size is applied on the main thread, and only if a GL view exists.
    onMainThread(host, [host, width, height, policy] {
        if (GLView* view = host->sceneContext().glView) {
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
        }
    });
}

void Console::commandSceneGraph(int fd, const std::string&) {
    Host* const host = _host.get();
    onMainThread(host, [host, fd] {
        sendBytes(fd, "\n", 1);
        int count = 0;
        // Without a running scene only "Total Nodes: 0" is printed.
        if (const Scene* scene = host->sceneContext().runningScene) {
            printSceneGraph(fd, scene, 0, &count);
        }
        sendFormatted(fd, "Total Nodes: %d\n", count);
        sendPrompt(fd);
    });
}

void Console::commandTextures(int fd, const std::string& args) {
    Host* const host = _host.get();
    if (args == "flush") {
        onMainThread(host, [host] {
            if (TextureCache* cache = host->sceneContext().textureCache) {
                cache->removeAllTextures();
            }
        });
    } else if (args.empty()) {
        onMainThread(host, [host, fd] {
            const TextureCache* cache = host->sceneContext().textureCache;
            // A missing cache prints nothing but the prompt.
            sendFormatted(fd, "%s", cache ? cache->getCachedTextureInfo().c_str() : "");
            sendPrompt(fd);
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandTouch(int fd, const std::string& args) {
    Host* const host = _host.get();
    if (args == "help" || args == "-h") {
        sendText(fd,
                 "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n\tswipe x1 y1 x2 y2: simulate "
                 "touch swipe from (x1,y1) to (x2,y2).\n");
        return;
    }
    const std::vector<std::string> tokens = splitAtBlanks(args);
    if (tokens.empty() || (tokens[0] != "tap" && tokens[0] != "swipe")) {
        return;
    }
    // "tap x y" needs three tokens and "swipe x1 y1 x2 y2" five; each one after the first must be
    // a whole number text.
    const std::size_t wanted = tokens[0] == "tap" ? 3 : 5;
    bool valid = tokens.size() == wanted;
    for (std::size_t i = 1; valid && i < tokens.size(); ++i) {
        valid = detail::isFloatText(tokens[i]);
    }
    if (!valid) {
        sendBytes(fd, "touch: invalid arguments.\n", 26);
        return;
    }
    // One fresh id per command; masking keeps it within 31 bits, so it is non-negative in any
    // `intptr_t`.
    _touchId = static_cast<std::intptr_t>(_touchIds() & 0x7fffffff);
    const std::intptr_t id = _touchId;
    std::vector<float> v;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        // Infinite, not-a-number or past a float's range: no position on any screen.
        const double value = utils::atof(tokens[i].c_str());
        if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
            sendBytes(fd, "touch: invalid arguments.\n", 26);
            return;
        }
        v.push_back(static_cast<float>(value));
    }
    // A tap queues begin and end together at one point, in one main-thread call.
    if (tokens[0] == "tap") {
        const float x = v[0];
        const float y = v[1];
        onMainThread(host, [host, id, x, y] {
            if (GLView* view = host->sceneContext().glView) {
                view->handleTouchesBegin(1, &id, &x, &y);
                view->handleTouchesEnd(1, &id, &x, &y);
            }
        });
        return;
    }
    const float x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3];
    // The begin event is queued first; all events of the swipe share one id.
    queueTouch(host, &GLView::handleTouchesBegin, id, x1, y1);
    // One move a unit along the longer axis while more than a unit is left; the shorter axis moves by
    // its distance over what is left of the longer one. The moves are counted, and at most
    // kMaxSwipeMoves: a longer swipe takes longer units, so no distance queues without end.
    // In double: two floats of a float's range can lie further apart than a float can say.
    const double dx = std::fabs(static_cast<double>(x1) - x2);
    const double dy = std::fabs(static_cast<double>(y1) - y2);
    const bool alongX = dx > dy;
    const double longest = alongX ? dx : dy;
    const double across = alongX ? dy : dx;
    // No sideways motion when the shorter axis does not change at all.
    const bool moveAcross = alongX ? y1 != y2 : x1 != x2;
    const double stepX = x1 < x2 ? 1.0 : -1.0;
    const double stepY = y1 < y2 ? 1.0 : -1.0;
    // Moves are the whole units strictly between the ends: a distance of 10 gives 9 moves, 10.5
    // gives 10, and 1 or less gives none.
    long long moves = longest > 1.0 ? static_cast<long long>(std::min(std::ceil(longest) - 1.0, 1e18)) : 0;
    double unit = 1.0;
    // Example: a 10000-unit swipe would need 9999 moves; it gets 4096, each 10000 / 4097, about
    // 2.44 units long.
    if (moves > kMaxSwipeMoves) {
        moves = kMaxSwipeMoves;
        unit = longest / static_cast<double>(kMaxSwipeMoves + 1);
    }
    double left = longest;
    double x = x1;
    double y = y1;
    for (long long i = 0; i < moves; ++i) {
        const double sideways = moveAcross ? unit * (across / left) : 0.0;
        x += alongX ? stepX * unit : stepX * sideways;
        y += alongX ? stepY * sideways : stepY * unit;
        // Each move is queued as its own main-thread call, in order.
        queueTouch(host, &GLView::handleTouchesMove, id, toFloat(x), toFloat(y));
        left -= unit;
    }
    // The end event lands exactly on the requested point, whatever the rounding of the moves.
    queueTouch(host, &GLView::handleTouchesEnd, id, x2, y2);
}

void Console::commandUpload(int fd) {
    std::string name;
    for (int reads = 0; reads < kMaxFileNameReads; ++reads) {
        char c = 0;
        const ssize_t got = ::recv(fd, &c, 1, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A space ends the name; a closed connection or error ends it too and keeps the bytes read
        // so far.
        if (got != 1 || c == ' ') {
            break;
        }
        if (isForbiddenNameByte(c)) {
            sendBytes(fd, "upload: invalid file name!\n", 28); // with its terminating zero byte
            return;
        }
        name.push_back(c);
    }
    // A name of its own in the writable folder: never the folder itself or its parent.
    if (name == "." || name == "..") {
        sendBytes(fd, "upload: invalid file name!\n", 28);
        return;
    }
    // The name is appended directly to the writable path.
    const std::string path = _writablePath + name;
    // Opened for binary writing; an existing file of that name is truncated.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wbe"));
    if (!file) {
        sendBytes(fd, "can't create file!\n", 20);
        return;
    }
    bool ended = false;
    while (!ended) {
        // Bytes the read does not fill remain '=' padding.
        unsigned char group[4] = {'=', '=', '=', '='};
        if (readBytesUntilNewline(fd, group, 4, &ended) != 4) {
            break; // a partial last group is dropped
        }
        unsigned char* decoded = nullptr;
        // Each group of four base64 characters is decoded on its own, giving up to three bytes
        // that are appended to the file in arrival order.
        const int length = base64Decode(group, 4, &decoded);
        if (decoded) {
            std::fwrite(decoded, 1, static_cast<std::size_t>(length), file.get());
            // The decoder's buffer is released with `free`.
            std::free(decoded);
        }
    }
}

void Console::commandVersion(int fd, const std::string&) {
    // Prints the engine's version string followed by a line feed.
    sendFormatted(fd, "%s\n", galeVersion());
}

} // namespace gale

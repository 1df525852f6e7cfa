// Console - the director's debugging command table: fifteen named commands, each with a help text and a
// handler that writes its answer to a socket descriptor. There is no transport: nothing listens or
// reads commands, so a handler runs only when a caller invokes it with a connection's descriptor and
// the command's argument text. Handlers queue their work on the engine for the main thread through
// the director's scheduler, so it happens at the next frame. That holds for the direct handlers too
// (the printouts, "fileutils flush", "director resume", "director start" and "director end"), which
// could act on the calling thread: the director and the file utilities belong to the main thread,
// and while the console has no transport no other thread waits on an answer. It also receives every
// log line (as the log's sink) and keeps them while debug forwarding is on. The commands reach the
// director through `Console::Host`, which the director provides: this file includes nothing of it.
#pragma once

#include "core/Geometry.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "scene/SceneContext.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace gale {

class Console : public Ref, public LogSink {
public:
    /// What the commands drive: the director that makes the console provides it. The commands call
    /// it only from the work they queue on its scheduler, so on the main thread.
    class Host {
    public:
        virtual ~Host() = default;
        /// The director's own context: the scheduler the commands queue their work on, the window,
        /// the GL view, the running scene, the texture cache and the projection.
        virtual const SceneContext& sceneContext() const = 0;
        virtual void pause() = 0;
        virtual void resume() = 0;
        virtual void stopAnimation() = 0;
        virtual void startAnimation() = 0;
        virtual void end() = 0;
        virtual bool isDisplayStats() const = 0;
        virtual void setDisplayStats(bool on) = 0;
        /// Sets the context's projection: 2-D or 3-D.
        virtual void setProjection(SceneContext::Projection projection) = 0;
    };

    struct Command {
        std::string name;
        std::string help;
        std::function<void(int fd, const std::string& args)> callback;
    };

    /// The command table and the writable folder (from the file utilities) uploads go into. Without a
    /// host the commands' work for the main thread is dropped.
    explicit Console(std::unique_ptr<Host> host = nullptr);
    ~Console() override;

    /// Files the line while debug forwarding is on; otherwise nothing. Any thread.
    void log(const char* text) override;

    /// By name, in byte-wise order.
    const std::map<std::string, Command>& getCommands() const { return _commands; }
    /// Adds a command, or replaces the help and handler of one with that name.
    void addCommand(const Command& command);
    /// Whether log lines are being kept (the "debugmsg" switch).
    bool isSendingDebugStrings() const { return _sendDebugStrings.load(); }
    /// The lines kept while forwarding was on.
    std::vector<std::string> getDebugStrings() const;
    const std::string& getWritablePath() const { return _writablePath; }

    /// Formats into a buffer of 16,386 bytes (longer text is cut) and sends the text without its
    /// terminator. Send failures are ignored.
    static void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDebugMessage(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandUpload(int fd);
    void commandVersion(int fd, const std::string& args);

    std::unique_ptr<Host> _host; // may be null; its director releases this console before it goes
    std::vector<int> _fds;       // connected descriptors (none without a transport)
    std::string _writablePath;
    std::map<std::string, Command> _commands;
    std::atomic<bool> _sendDebugStrings{false};
    mutable std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings; // guarded by _debugStringsMutex
    std::intptr_t _touchId = 0;
    // The touch commands' ids: a generator of its own, seeded with the clock's seconds when the
    // console is made (reseeding the C library's would change the game's random sequence).
    std::minstd_rand _touchIds;
};

namespace detail {
/// Whether the text, after leading white space, reads as one floating-point number and nothing else.
bool isFloatText(const std::string& text);
} // namespace detail

} // namespace gale

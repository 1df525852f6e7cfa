// LoopbackHttpServer - a small HTTP/1.0 server on 127.0.0.1 for tests that load pages or streams: fixed
// bodies by path, served from its own thread, one connection at a time, closed after each answer.
// Unknown paths get 404. A body can also be cut: the answer promises the whole body and then closes
// after part of it (a server that dies mid-stream) or holds the connection silent until the server
// stops (a stalled server).
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace gale::test {

class LoopbackHttpServer {
public:
    LoopbackHttpServer() = default;
    /// Stops the server and waits for its thread.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    enum class Cut { NONE, CLOSE, STALL };

    /// Serves `body` with `contentType` at `path` (from "/"). Call before start(). With a cut, only the
    /// first `cutAt` bytes are sent before closing or stalling; the header still gives the full length.
    void add(const std::string& path, const std::string& contentType, const std::string& body, Cut cut = Cut::NONE,
             std::size_t cutAt = 0);
    /// Answers that have started stalling so far.
    int stalled() const { return _stalled; }
    /// Listens on a free port; false when no socket can be opened.
    bool start();
    /// "http://127.0.0.1:<port>" followed by `path`.
    std::string url(const std::string& path) const;
    int port() const { return _port; }
    /// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
    static int refusedPort();

private:
    struct Route {
        std::string contentType;
        std::string body;
        Cut cut = Cut::NONE;
        std::size_t cutAt = 0;
    };
    void serve();

    std::map<std::string, Route> _routes;
    std::thread _thread;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _stalled{0};
    int _listener = -1;
    int _port = 0;
};

} // namespace gale::test

// LoopbackHttpServer - a small HTTP/1.0 server on 127.0.0.1 for tests that load pages or streams: fixed
// bodies by path, served from its own thread, one connection at a time, closed after each answer.
// Unknown paths get 404.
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

    /// Serves `body` with `contentType` at `path` (from "/"). Call before start().
    void add(const std::string& path, const std::string& contentType, const std::string& body);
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
    };
    void serve();

    std::map<std::string, Route> _routes;
    std::thread _thread;
    std::atomic<bool> _stopping{false};
    int _listener = -1;
    int _port = 0;
};

} // namespace gale::test

// A small HTTP server on 127.0.0.1 (a port of its own) on a thread of its own, for the tests of the
// course download and the connection class.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace gale::bridge {

// Answers every request with one canned reply; with `hold` it then keeps the connection open
// without sending more until it is stopped.
class LoopbackServer {
public:
    using Handler = std::function<void(int fd, const std::string& reply)>;

    /// With a handler, each accepted connection is handed to it (a TLS server wraps it) instead.
    LoopbackServer(std::string reply, bool hold = false, Handler handler = {})
        : _reply(std::move(reply)), _hold(hold), _handler(std::move(handler)) {
        _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(_listen, 4);
        socklen_t len = sizeof addr;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        _stop = true;
        _thread.join();
        ::close(_listen);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + _path; }
    int requests() const { return _requests; }

private:
    bool waitReadable(int fd) {
        pollfd p{fd, POLLIN, 0};
        while (!_stop) {
            if (::poll(&p, 1, 50) > 0) {
                return true;
            }
        }
        return false;
    }

    void serve() {
        while (waitReadable(_listen)) {
            const int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            if (_handler) {
                ++_requests;
                _handler(fd, _reply);
                ::close(fd);
                continue;
            }
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos && waitReadable(fd)) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, static_cast<std::size_t>(n));
            }
            ++_requests;
            ::send(fd, _reply.data(), _reply.size(), MSG_NOSIGNAL);
            if (_hold) {
                while (!_stop) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            }
            ::close(fd);
        }
    }

    std::string _path = "/api/quorim/maps?v=1&b=3";
    std::string _reply;
    bool _hold;
    Handler _handler;
    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _requests{0};
    std::thread _thread;
};

} // namespace gale::bridge

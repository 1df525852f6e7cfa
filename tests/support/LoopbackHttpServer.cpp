#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace gale::test {

namespace {

int openListener(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

void sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a peer that has gone away give an error instead of SIGPIPE; on any
        // error the rest of the data is silently dropped.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

LoopbackHttpServer::~LoopbackHttpServer() {
    // serve() checks the flag after every 50 ms poll and in the stall loop, so the join below does
    // not wait long.
    _stopping = true;
    if (_thread.joinable()) {
        _thread.join();
    }
    if (_listener >= 0) {
        ::close(_listener);
    }
}

void LoopbackHttpServer::add(const std::string& path, const std::string& contentType, const std::string& body,
                             Cut cut, std::size_t cutAt) {
    // cutAt is clamped to the body: a cut at 10 of a 4-byte body sends all 4 bytes.
    _routes[path] = Route{contentType, body, cut, std::min(cutAt, body.size())};
}

bool LoopbackHttpServer::start() {
    _listener = openListener(&_port);
    if (_listener < 0) {
        return false;
    }
    // Routes are read by this thread without a lock, so they must all be added before start().
    _thread = std::thread([this] { serve(); });
    return true;
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

// Opens and at once closes a listener, giving a port that was just free; nothing guarantees it
// stays free.
int LoopbackHttpServer::refusedPort() {
    int port = 0;
    const int fd = openListener(&port);
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

void LoopbackHttpServer::serve() {
    while (!_stopping) {
        pollfd waiting{_listener, POLLIN, 0};
        // The 50 ms timeout lets the loop see _stopping even when no client connects.
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        const int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        // The request line and headers, up to the blank line.
        std::string request;
        char buffer[2048];
        // Reads until the blank line that ends the headers, giving up after 64 KiB, a 2 s silence,
        // or a closed peer; any request body is ignored.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 2000) <= 0) {
                break;
            }
            const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        // The path lies between the first two spaces: "GET /a?x=1 HTTP/1.0" gives "/a?x=1", and
        // the query is cut off below to give "/a". A request without two spaces gives an empty
        // path and a 404.
        const std::size_t firstSpace = request.find(' ');
        const std::size_t secondSpace =
            firstSpace == std::string::npos ? firstSpace : request.find(' ', firstSpace + 1);
        std::string path = secondSpace == std::string::npos
                               ? std::string()
                               : request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        const std::size_t query = path.find('?');
        if (query != std::string::npos) {
            path.resize(query);
        }
        const auto route = _routes.find(path);
        if (route == _routes.end()) {
            sendAll(client, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        } else {
            const Route& answer = route->second;
            const std::string sent = answer.cut == Cut::NONE ? answer.body : answer.body.substr(0, answer.cutAt);
            // Content-Length is always the full body size, so a cut answer promises more bytes
            // than it sends.
            sendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: " + answer.contentType +
                                "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                                "\r\nConnection: close\r\n\r\n" + sent);
            if (answer.cut == Cut::STALL) {
                // Counted before the wait starts, so a test can poll stalled() to learn the client
                // has read the headers.
                ++_stalled;
                while (!_stopping) {
                    ::usleep(20000); // silent, with the connection open, until the server stops
                }
            }
        }
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }
}

} // namespace gale::test

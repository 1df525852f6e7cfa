// The console's command line: the first line of the input is "command arguments", split at the first
// blank as a connection's line is; the rest is what the peer sends after it (an upload's name and
// data). The handler answers into one end of a socket pair that is drained and closed afterwards.
// There is no director, so work queued for the main thread is dropped; the handlers' own parsing
// and loops run in full. Uploads land in the scratch folder.
#include "FuzzSupport.h"

#include "core/FileUtils.h"
#include "scene/Console.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) { // all of it fits the socket's buffer before the handler reads
        return 0;
    }
    static gale::Console* console = [] {
        gale::FileUtils::makeInstance()->setWritablePath(gale::fuzz::scratchFolder());
        return new gale::Console();
    }();
    gale::fuzz::clearScratchFolder();

    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string line = input.substr(0, lineEnd);
    const std::string peer = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
    const std::size_t blank = line.find(' ');
    const std::string name = line.substr(0, blank);
    const std::string args = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    const auto found = console->getCommands().find(name);
    if (found == console->getCommands().end() || name == "exit") { // exit closes the descriptor itself
        return 0;
    }

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        return 0;
    }
    // The console's end never blocks on a full buffer; the peer's bytes are there before it reads.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    if (!peer.empty()) {
        (void)::send(fds[1], peer.data(), peer.size(), MSG_NOSIGNAL);
    }
    ::shutdown(fds[1], SHUT_WR);
    found->second.callback(fds[0], args);
    char buffer[4096];
    while (::recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
}

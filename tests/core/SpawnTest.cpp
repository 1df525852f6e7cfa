// A started program holds only the standard streams: a descriptor the process opened without
// close-on-exec (a file, a pipe) does not reach it, while the redirections asked for do.
#include "core/Spawn.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

namespace gale {
namespace {

// The descriptors in an `ls -l /proc/self/fd` listing, each with what it points at, less the one ls
// reads the listing through.
std::map<int, std::string> descriptorsIn(const std::string& listing) {
    std::map<int, std::string> out;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) {
            continue; // "total 0"
        }
        const std::size_t name = line.rfind(' ', arrow - 1) + 1;
        const std::string target = line.substr(arrow + 4);
        if (target.rfind("/proc/", 0) == 0 && target.size() > 3 && target.compare(target.size() - 3, 3, "/fd") == 0) {
            continue;
        }
        out[std::stoi(line.substr(name, arrow - name))] = target;
    }
    return out;
}

TEST(SpawnTest, TheChildHoldsOnlyItsStandardStreams) {
    test::TempDir dir;
    const std::string marker = dir.file("held-open");
    const int held = ::open(marker.c_str(), O_RDWR | O_CREAT, 0644); // no close-on-exec
    ASSERT_GE(held, 3);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);

    const std::string listing = dir.file("fds.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char ls[] = "ls";
    char l[] = "-l";
    char fds[] = "/proc/self/fd";
    char* argv[] = {ls, l, fds, nullptr};
    pid_t pid = 0;
    const int error = spawnProgram(pid, argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(error, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(held);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const std::map<int, std::string> seen = descriptorsIn(test::readFile(listing));
    EXPECT_EQ(seen.size(), 3u) << test::readFile(listing);
    EXPECT_EQ(seen.count(0) + seen.count(1) + seen.count(2), 3u) << test::readFile(listing);
    ASSERT_TRUE(seen.count(1));
    EXPECT_EQ(seen.at(1), listing); // the redirection was made before the others were closed
}

} // namespace
} // namespace gale

// The link opener starts its program holding none of the game's descriptors: a stand-in xdg-open
// first on the PATH lists what it was handed.
#include "bridge/DeviceServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace gale::bridge {
namespace {

// Sets PATH for the test's life and puts the old one back.
class PathSetting {
public:
    explicit PathSetting(const std::string& path) : _old(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathSetting() { ::setenv("PATH", _old.c_str(), 1); }

private:
    std::string _old;
};

TEST(SpawnOpenerTest, XdgOpenGetsOnlyTheStandardStreams) {
    test::TempDir dir;
    const std::string listing = dir.file("fds.txt");
    // The descriptors of the stand-in, as a child of it sees them: ls lists its own, one of which
    // is the listing it reads.
    test::writeFile(dir.path() / "xdg-open", "#!/bin/sh\nls -l /proc/self/fd >\"" + listing + ".part\" && mv \"" +
                                                 listing + ".part\" \"" + listing + "\"\n");
    std::filesystem::permissions(dir.path() / "xdg-open", std::filesystem::perms::owner_all);
    const std::string marker = dir.file("held-open");
    const int held = ::open(marker.c_str(), O_RDWR | O_CREAT, 0644); // no close-on-exec
    ASSERT_GE(held, 3);
    {
        PathSetting path(dir.path().string() + ":/usr/bin:/bin");
        SpawnOpener opener;
        EXPECT_TRUE(opener.run({"xdg-open", "https://example.invalid/rate"}));
    }
    ::close(held);
    for (int i = 0; i < 1000 && !std::filesystem::exists(listing); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string seen = test::readFile(listing);
    ASSERT_FALSE(seen.empty()) << "the stand-in wrote no listing";
    std::istringstream lines(seen);
    std::string line;
    std::string descriptors;
    while (std::getline(lines, line)) {
        const std::size_t arrow = line.find(" -> ");
        if (arrow != std::string::npos && line.compare(arrow + 4, 6, "/proc/") != 0) {
            descriptors += line.substr(line.rfind(' ', arrow - 1) + 1, arrow - line.rfind(' ', arrow - 1) - 1) + " ";
        }
    }
    EXPECT_EQ(descriptors, "0 1 2 ") << seen;
    EXPECT_EQ(seen.find("held-open"), std::string::npos) << seen;
}

} // namespace
} // namespace gale::bridge

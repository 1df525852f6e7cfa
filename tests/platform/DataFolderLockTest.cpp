#include "platform/linux/DataFolderLock.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace gale {
namespace {

namespace fs = std::filesystem;

// A lock another copy of the program holds: its own open of the lock file (flock locks belong to an
// open file, so a second open in this process stands for another process).
struct OtherCopy {
    explicit OtherCopy(const fs::path& lockFile) : fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    ~OtherCopy() { ::close(fd); }
    int fd;
};

// One holder per folder: a second is refused while the first holds it, and the folder is free again
// once the first is gone; the file stays for the next copy. The lock file is the program's own: a link
// or a folder under its name is left as it is and nothing is held.
TEST(DataFolderLockTest, OneHolderPerFolder) {
    test::TempDir dir;
    const fs::path lockFile = dir.path() / DataFolderLock::kFileName;
    {
        DataFolderLock first(dir.path().string());
        EXPECT_EQ(first.state(), DataFolderLock::State::HELD);
        EXPECT_EQ(first.path(), lockFile.string());
        DataFolderLock second(dir.path().string() + "/");
        EXPECT_EQ(second.state(), DataFolderLock::State::IN_USE);
        EXPECT_EQ(second.error(), EWOULDBLOCK);
    }
    EXPECT_TRUE(fs::is_regular_file(lockFile));
    EXPECT_EQ(DataFolderLock(dir.path().string()).state(), DataFolderLock::State::HELD);

    {
        OtherCopy other(lockFile);
        EXPECT_EQ(DataFolderLock(dir.path().string()).state(), DataFolderLock::State::IN_USE);
    }

    struct Case {
        const char* name;
        const char* folder; // under dir
        void (*plant)(const fs::path& folder);
        DataFolderLock::State state;
    };
    const Case cases[] = {
        {"fresh folder", "fresh", [](const fs::path& f) { fs::create_directory(f); }, DataFolderLock::State::HELD},
        {"missing folder", "missing", [](const fs::path&) {}, DataFolderLock::State::FAILED},
        {"link under the lock file's name", "link",
         [](const fs::path& f) {
             fs::create_directory(f);
             fs::create_symlink(f.parent_path() / "elsewhere.lock", f / DataFolderLock::kFileName);
         },
         DataFolderLock::State::FAILED},
        {"folder under the lock file's name", "folder",
         [](const fs::path& f) { fs::create_directories(f / DataFolderLock::kFileName); },
         DataFolderLock::State::FAILED},
        {"FIFO under the lock file's name", "fifo",
         [](const fs::path& f) {
             fs::create_directory(f);
             ::mkfifo((f / DataFolderLock::kFileName).c_str(), 0600);
         },
         DataFolderLock::State::FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.path() / c.folder;
        c.plant(folder);
        const fs::file_type before = fs::symlink_status(folder / DataFolderLock::kFileName).type();
        DataFolderLock lock(folder.string());
        EXPECT_EQ(lock.state(), c.state);
        EXPECT_EQ(lock.error() == 0, c.state == DataFolderLock::State::HELD);
        if (c.state != DataFolderLock::State::HELD) {
            EXPECT_EQ(fs::symlink_status(folder / DataFolderLock::kFileName).type(), before);
        }
    }
    EXPECT_FALSE(fs::exists(dir.path() / "elsewhere.lock")); // the link was not followed
}

// A lock kept until the process ends outlives its object.
TEST(DataFolderLockTest, AKeptLockOutlivesItsObject) {
    test::TempDir dir;
    {
        DataFolderLock kept(dir.path().string());
        ASSERT_EQ(kept.state(), DataFolderLock::State::HELD);
        kept.keepUntilExit();
    }
    EXPECT_EQ(DataFolderLock(dir.path().string()).state(), DataFolderLock::State::IN_USE);
}

} // namespace
} // namespace gale

#include "core/FileIO.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gale {
namespace {

namespace fs = std::filesystem;

// The atomic write replaces a regular file or makes a missing one, and leaves anything else that
// stands at the name (or that a link there leads to) as it was: the rename would otherwise put a file
// in place of a device node.
TEST(FileIOTest, AtomicWriteReplacesOnlyRegularFiles) {
    test::TempDir dir;
    const fs::path file = dir.path() / "file";
    const fs::path fresh = dir.path() / "fresh";
    test::writeFile(file, "old");
    ASSERT_TRUE(writeFileAtomically(file.string(), "new"));
    ASSERT_TRUE(writeFileAtomically(fresh.string(), "made"));
    EXPECT_EQ(test::readFile(file), "new");
    EXPECT_EQ(test::readFile(fresh), "made");

    const fs::path fifo = dir.path() / "fifo";
    const fs::path folder = dir.path() / "folder";
    const fs::path link = dir.path() / "link";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    fs::create_symlink(fifo, link);
    struct Case {
        const char* name;
        fs::path path;
        fs::file_type kind;
    };
    const Case cases[] = {{"fifo", fifo, fs::file_type::fifo},
                          {"folder", folder, fs::file_type::directory},
                          {"link to a fifo", link, fs::file_type::symlink}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(writeFileAtomically(c.path.string(), "new"));
        EXPECT_EQ(fs::symlink_status(c.path).type(), c.kind);
    }
    // No temporary file stays behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 5);

    // A link to a regular file is replaced by the new file; what it led to stays as it was.
    const fs::path toFile = dir.path() / "to-file";
    fs::create_symlink(file, toFile);
    ASSERT_TRUE(writeFileAtomically(toFile.string(), "through"));
    EXPECT_EQ(fs::symlink_status(toFile).type(), fs::file_type::regular);
    EXPECT_EQ(test::readFile(toFile), "through");
    EXPECT_EQ(test::readFile(file), "new");
}

// Names made once serve write after write: each write makes its own temporary file from them, and a
// file written with its backup leaves two separate files holding the last write.
TEST(FileIOTest, NamesMadeOnceServeEveryWrite) {
    test::TempDir dir;
    const fs::path file = dir.path() / "save";
    BackedUpNames names = backedUpNames(file.string());
    const fs::path backup = dir.path() / "save.bak";
    EXPECT_EQ(names.backup.path, backup.string());
    for (const char* contents : {"first", "second, longer", "3"}) {
        ASSERT_TRUE(writeFileAndBackup(names, contents));
        EXPECT_EQ(test::readFile(file), contents);
        EXPECT_EQ(test::readFile(backup), contents);
    }
    EXPECT_EQ(fs::hard_link_count(file), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);

    AtomicWriteNames folder = atomicWriteNames(dir.path().string() + "/");
    EXPECT_FALSE(writeFileAtomically(folder, "x"));
    AtomicWriteNames bare = atomicWriteNames("");
    EXPECT_FALSE(writeFileAtomically(bare, "x"));
}

// The start-up sweep removes the temporary files of writes killed midway, and only inside the folder it
// is given: a link standing in place of a folder the program owns whole leads out of the program's files
// and is not followed, however the folder is named. A file's own folder is the one its writes go to, so
// its sweep follows a link there (a data folder the user keeps elsewhere).
TEST(FileIOTest, TheSweepStaysInsideTheFolderItIsGiven) {
    struct Case {
        const char* name;
        bool wholeFolder; // removeStaleTemporaryFilesIn(folder), else removeStaleTemporaryFiles(folder + "x.json")
        const char* folder;
        int removed;
    };
    const Case cases[] = {
        {"owned folder", true, "data/shares", 3},
        {"owned folder with a slash", true, "data/shares/", 3},
        {"link in an owned folder's place", true, "data/linked", 0},
        {"link with a slash", true, "data/linked/", 0},
        {"link with two slashes", true, "data/linked//", 0},
        {"link to nothing", true, "data/dangling", 0},
        {"missing folder", true, "data/missing", 0},
        {"a file's folder", false, "data/shares/", 3},
        {"a file's folder through a link", false, "data/linked/", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path data = dir.path() / "data";
        const fs::path elsewhere = dir.path() / "elsewhere";
        // The file's own write and two of its copies kept aside (written atomically at the bound).
        const char* const temporaries[] = {".x.json.tmp.AbC123", ".x.json.bad.tmp.Bd0000", ".x.json.bad.99.tmp.Bd0099"};
        for (const fs::path& folder : {data / "shares", elsewhere}) {
            for (const char* temporary : temporaries) {
                test::writeFile(folder / temporary, "temporary");
            }
            test::writeFile(folder / "x.json", "kept");
        }
        fs::create_directory_symlink(elsewhere, data / "linked");
        fs::create_directory_symlink(dir.path() / "nothing", data / "dangling");
        // A link under a temporary name is not a file of the sweep's, nor is what it leads to.
        fs::create_symlink(elsewhere / "x.json", data / "shares" / ".y.json.tmp.L1nk00");

        const std::string folder = (dir.path() / c.folder).string();
        EXPECT_EQ(c.wholeFolder ? removeStaleTemporaryFilesIn(folder) : removeStaleTemporaryFiles(folder + "x.json"),
                  c.removed);
        const bool reachesElsewhere = std::string_view(c.folder).starts_with("data/linked");
        const bool reachesShares = std::string_view(c.folder).starts_with("data/shares");
        for (const char* temporary : temporaries) {
            EXPECT_EQ(fs::exists(elsewhere / temporary), !(reachesElsewhere && c.removed > 0)) << temporary;
            EXPECT_EQ(fs::exists(data / "shares" / temporary), !(reachesShares && c.removed > 0)) << temporary;
        }
        EXPECT_TRUE(fs::is_symlink(data / "shares" / ".y.json.tmp.L1nk00"));
        EXPECT_EQ(test::readFile(elsewhere / "x.json"), "kept");
        EXPECT_EQ(test::readFile(data / "shares" / "x.json"), "kept");
        EXPECT_TRUE(fs::is_symlink(data / "linked"));
    }
}

// With every name of the series taken, the copy set aside first makes room, and the caller learns it for
// its log line (readSmallFile's says it). The copy written over it then goes through a temporary file that
// a kill would leave: the file's sweep removes it, and only it.
TEST(FileIOTest, AtTheBoundTheCallerLearnsWhichCopyMadeRoom) {
    test::TempDir dir;
    const std::string path = dir.file("x.json");
    const auto aside = [&path](int i) { return path + ".bad" + (i == 0 ? "" : "." + std::to_string(i)); };
    for (int i = 0; i < 99; ++i) {
        test::writeFile(aside(i), "kept " + std::to_string(i));
    }
    const auto holding = [&aside](const std::string& bytes) {
        std::vector<std::string> names;
        for (int i = 0; i < 100; ++i) {
            if (test::readFile(aside(i)) == bytes) {
                names.push_back(aside(i));
            }
        }
        return names;
    };
    bool madeRoom = true;
    test::writeFile(path, "last free name");
    EXPECT_EQ(setFileAside(path, &madeRoom), aside(99));
    EXPECT_FALSE(madeRoom);

    test::writeFile(path, "moved");
    const std::string moved = setFileAside(path, &madeRoom);
    EXPECT_TRUE(madeRoom);
    EXPECT_EQ(holding("moved"), std::vector<std::string>{moved});
    EXPECT_FALSE(fs::exists(path));

    std::vector<std::string> temporaries; // the copy's temporary file, seen at the step a kill would stop
    detail::setWriteStepObserver([&](const std::string&) {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().filename().string().find(".tmp.") != std::string::npos) {
                temporaries.push_back(entry.path().string());
            }
        }
    });
    test::writeFile(path, "copied");
    const std::string copied = keepCopyAside(path, &madeRoom);
    detail::setWriteStepObserver({});
    EXPECT_TRUE(madeRoom);
    EXPECT_EQ(holding("copied"), std::vector<std::string>{copied});
    EXPECT_EQ(test::readFile(path), "copied");
    EXPECT_EQ(keepCopyAside(path, &madeRoom), copied); // bytes kept already make no room
    EXPECT_FALSE(madeRoom);

    ASSERT_EQ(temporaries.size(), 1u);
    const std::string lookalikes[] = {".x.json.bad.100.tmp.AbC123", ".x.json.bad.07.tmp.AbC123",
                                      ".x.json.bad.0.tmp.AbC123",   ".x.json.badly.tmp.AbC123",
                                      ".x.json.bad..tmp.AbC123",    ".y.json.bad.tmp.AbC123"};
    test::writeFile(temporaries[0], "killed midway");
    for (const std::string& name : lookalikes) {
        test::writeFile(dir.path() / name, "not the file's");
    }
    EXPECT_EQ(removeStaleTemporaryFiles(path), 1);
    EXPECT_FALSE(fs::exists(temporaries[0]));
    for (const std::string& name : lookalikes) {
        EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    }

    test::writeFile(path, std::string(64, 'x'));
    test::LogLines log;
    std::string out;
    EXPECT_FALSE(readSmallFile(path, 16, out));
    const std::vector<std::string> oversized = holding(std::string(64, 'x'));
    ASSERT_EQ(oversized.size(), 1u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("kept as " + oversized[0] + kAsideMadeRoomNote), std::string::npos) << log.lines()[0];
}

} // namespace
} // namespace gale

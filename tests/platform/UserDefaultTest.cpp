#include "platform/linux/UserDefault.h"

#include "core/FileIO.h"
#include "core/Log.h"
#include "platform/linux/FileUtilsApple.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

namespace gale {
namespace {

namespace fs = std::filesystem;

using test::readFile;

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override { FileUtilsApple::setDataDirectory(data.path().string()); }
    void TearDown() override {
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        FileUtilsApple::setDataDirectory("");
    }
    UserDefault* restart() {
        UserDefault::destroyInstance();
        return UserDefault::makeInstance();
    }
    void writeLegacy(const std::string& entries) {
        std::ofstream(legacyPath()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot>" << entries
                                    << "</userDefaultRoot>\n";
    }
    fs::path legacyPath() const { return data.path() / UserDefault::kLegacyFileName; }
    fs::path storePath() const { return data.path() / UserDefault::kFileName; }

    test::TempDir data;
};

TEST_F(UserDefaultTest, ValuesKeepTheirTypeAcrossARestart) {
    UserDefault::destroyInstance(); // tolerated without a store
    UserDefault* store = UserDefault::makeInstance();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->getBoolForKey("never"));
    EXPECT_EQ(store->getIntegerForKey("never"), 0);
    EXPECT_EQ(store->getIntegerForKey("never", 9), 9);
    EXPECT_TRUE(store->getBoolForKey("never", true));

    store->setBoolForKey("sound", true);
    store->setBoolForKey("music", false);
    store->setIntegerForKey("best", -123456);
    store->setIntegerForKey("five", 5);
    store->flush();
    store = restart();
    EXPECT_TRUE(store->getBoolForKey("sound"));
    EXPECT_FALSE(store->getBoolForKey("music", true));
    EXPECT_EQ(store->getIntegerForKey("best"), -123456);
    // Cross-type reads.
    EXPECT_TRUE(store->getBoolForKey("five"));
    EXPECT_EQ(store->getIntegerForKey("sound"), 1);

    // Unflushed values are written when the store is destroyed.
    store->setIntegerForKey("best", 7);
    store = restart();
    EXPECT_EQ(store->getIntegerForKey("best"), 7);
}

TEST_F(UserDefaultTest, TextValuesAreReadOnlyAsText) {
    std::ofstream(storePath()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                  "<key>name</key><string>abc def</string><key>best</key><integer>3</integer>"
                                  "</dict></plist>\n";
    writeLegacy("<old>legacy text</old>");
    UserDefault* store = UserDefault::makeInstance();
    EXPECT_EQ(store->getStringForKey("name", "d"), "abc def");
    EXPECT_EQ(store->getStringForKey("best", "d"), "d");
    EXPECT_EQ(store->getStringForKey("never", "d"), "d");
    EXPECT_EQ(store->getStringForKey(nullptr, "d"), "d");
    EXPECT_EQ(store->getStringForKey("old", "d"), "legacy text");
}

TEST_F(UserDefaultTest, InterruptedWritesLeaveTheOldOrTheNewFile) {
    UserDefault* store = UserDefault::makeInstance();
    store->setIntegerForKey("coins", 10);
    store->flush();
    const std::string before = readFile(storePath());

    // Temporary files a killed flush left behind are not read, and are removed when the store opens;
    // files that only look alike stay, and so does one of the legacy file's name, which the store
    // never writes.
    const char* stale[] = {".defaults.plist.tmp.AbC123", ".defaults.plist.bak.tmp.x9Y8z7"};
    const char* kept[] = {".defaults.plist.tmp.AbC12",
                          ".defaults.plist.tmp.AbC1234",
                          ".defaults.plist.tmp.AbC-12",
                          "defaults.plist.tmp.AbC123",
                          ".other.plist.tmp.AbC123",
                          ".UserDefault.xml.tmp.zz9Q0a",
                          "notes.txt"};
    for (const char* name : stale) {
        std::ofstream(data.path() / name) << "<plist><dict><key>coins</key>";
    }
    for (const char* name : kept) {
        std::ofstream(data.path() / name) << "x";
    }
    fs::create_directory(data.path() / ".defaults.plist.tmp.Folder");
    store = restart();
    EXPECT_EQ(store->getIntegerForKey("coins"), 10);
    for (const char* name : stale) {
        EXPECT_FALSE(fs::exists(data.path() / name)) << name;
    }
    for (const char* name : kept) {
        EXPECT_TRUE(fs::exists(data.path() / name)) << name;
    }
    EXPECT_TRUE(fs::is_directory(data.path() / ".defaults.plist.tmp.Folder"));

    // A flush that fails midway (out of room) keeps the old file; the value stays for the next flush.
    store->setIntegerForKey("coins", 20);
    store->setIntegerForKey("padding", 1);
    for (int i = 0; i < 200; ++i) {
        store->setIntegerForKey(("key" + std::to_string(i)).c_str(), i);
    }
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = before.size() + 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    store->flush();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(readFile(storePath()), before);
    store->flush();
    store = restart();
    EXPECT_EQ(store->getIntegerForKey("coins"), 20);
}

// What the store mends when it opens, support reads in the log: the temporary files interrupted
// flushes left, swept in one line, and a backup that no longer holds the file's flush, replaced in one
// line whether it was missing, damaged (set aside: its own line first) or a flush behind.
TEST_F(UserDefaultTest, WhatTheStoreMendsAtOpenIsLoggedOnceEach) {
    UserDefault* store = UserDefault::makeInstance();
    store->setIntegerForKey("coins", 12);
    store->flush();
    const std::string flushed = readFile(storePath());
    store->setIntegerForKey("coins", 11);
    store->flush();
    UserDefault::destroyInstance();
    const std::string behind = readFile(storePath());
    const std::string folder = data.path().string() + "/";
    struct Case {
        const char* name;
        test::Files files;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"both in step", {{"defaults.plist", flushed}, {"defaults.plist.bak", flushed}}, {}},
        {"two temporary files",
         {{"defaults.plist", flushed},
          {"defaults.plist.bak", flushed},
          {".defaults.plist.tmp.AbC123", "x"},
          {".defaults.plist.bak.tmp.x9Y8z7", "y"}},
         {"USERDEFAULT: removed 2 temporary file(s) left by an interrupted write"}},
        {"backup a flush behind",
         {{"defaults.plist", flushed}, {"defaults.plist.bak", behind}},
         {"USERDEFAULT: [" + folder + "defaults.plist.bak] restored from the store's file"}},
        {"backup missing",
         {{"defaults.plist", flushed}},
         {"USERDEFAULT: [" + folder + "defaults.plist.bak] restored from the store's file"}},
        {"backup damaged",
         {{"defaults.plist", flushed}, {"defaults.plist.bak", "damaged"}},
         {"USERDEFAULT: [" + folder + "defaults.plist.bak] damaged, kept as " + folder + "defaults.plist.bak.bad",
          "USERDEFAULT: [" + folder + "defaults.plist.bak] restored from the store's file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data.path());
        fs::create_directory(data.path());
        test::writeFiles(data.path(), c.files);
        std::vector<std::string> lines;
        detail::setLogObserver([&](std::string_view line) { lines.emplace_back(line.substr(0, line.find('\n'))); });
        store = UserDefault::makeInstance();
        detail::setLogObserver({});
        EXPECT_EQ(store->getIntegerForKey("coins"), 12);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(readFile(data.path() / "defaults.plist.bak"), flushed);
        UserDefault::destroyInstance();
    }
}

TEST_F(UserDefaultTest, DamagedStoreIsKeptAsideAndStartsEmpty) {
    std::ofstream(storePath()) << "<plist><dict><key>coins</key><integer>1";
    UserDefault* store = UserDefault::makeInstance();
    EXPECT_EQ(store->getIntegerForKey("coins", -1), -1);
    EXPECT_TRUE(fs::exists(data.path() / "defaults.plist.bad"));
    store->setIntegerForKey("coins", 3);
    store = restart();
    EXPECT_EQ(store->getIntegerForKey("coins"), 3);

    // A second damaged store is kept beside the first, which stays as it was.
    UserDefault::destroyInstance();
    std::ofstream(storePath()) << "second damage";
    std::string lines;
    detail::setLogObserver([&lines](std::string_view line) { lines.append(line).append("\n"); });
    store = UserDefault::makeInstance();
    detail::setLogObserver({});
    EXPECT_EQ(store->getIntegerForKey("coins", -1), 3); // restored from the backup
    EXPECT_EQ(readFile(data.path() / "defaults.plist.bad"), "<plist><dict><key>coins</key><integer>1");
    EXPECT_EQ(readFile(data.path() / "defaults.plist.bad.1"), "second damage");
    EXPECT_NE(lines.find("kept as " + storePath().string() + ".bad.1"), std::string::npos) << lines;
}

TEST_F(UserDefaultTest, LegacyEntriesMoveOverOnceAndTheFileGoes) {
    {
        UserDefault* store = UserDefault::makeInstance();
        store->setBoolForKey("k", false);
        store->setIntegerForKey("kept", 3);
        store->flush();
    }
    UserDefault::destroyInstance();
    writeLegacy("<k>true</k><yes>yes</yes><n>42abc</n><blank></blank><w>5</w><n>7</n><name> a b </name>");
    UserDefault* store = UserDefault::makeInstance();
    EXPECT_FALSE(fs::exists(legacyPath())); // read once, then removed

    EXPECT_TRUE(store->getBoolForKey("k", false)); // a legacy entry wins over the store's value
    EXPECT_FALSE(store->getBoolForKey("yes", true));
    EXPECT_EQ(store->getIntegerForKey("n"), 42);       // the first element of a name counts
    EXPECT_EQ(store->getIntegerForKey("blank", 8), 8); // an element without text is dropped
    EXPECT_EQ(store->getIntegerForKey("kept"), 3);
    EXPECT_EQ(store->getStringForKey("name", ""), " a b ");
    store->setIntegerForKey("w", 6);
    EXPECT_EQ(store->getIntegerForKey("w"), 6);

    // The moved values were flushed before the legacy file went.
    store = restart();
    EXPECT_TRUE(store->getBoolForKey("k"));
    EXPECT_EQ(store->getIntegerForKey("n"), 42);
    EXPECT_EQ(store->getIntegerForKey("w"), 6);

    // An empty legacy root has nothing to move and goes too.
    UserDefault::destroyInstance();
    writeLegacy("");
    UserDefault::makeInstance();
    EXPECT_FALSE(fs::exists(legacyPath()));
}

// Left alone and named once, with the store's tag and the file, however often keys are looked up.
TEST_F(UserDefaultTest, UnreadableLegacyFileIsLeftAlone) {
    struct Case {
        std::string text;
        const char* logged;
    };
    const Case cases[] = {{std::string(), "can not read xml file"},
                          {"no xml here <", "read root node error"},
                          {std::string("\0abc", 4), "can not read xml file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        std::ofstream(legacyPath(), std::ios::binary) << c.text;
        std::vector<std::string> lines;
        detail::setLogObserver([&lines](std::string_view line) { lines.emplace_back(line); });
        UserDefault* store = restart();
        store->setIntegerForKey("a", 2);
        EXPECT_EQ(store->getIntegerForKey("a"), 2);
        EXPECT_FALSE(store->getBoolForKey("b"));
        EXPECT_EQ(store->getIntegerForKey("c", 4), 4);
        detail::setLogObserver({});
        EXPECT_TRUE(fs::exists(legacyPath()));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "USERDEFAULT: [" + legacyPath().string() + "] " + c.logged + "\n");
    }
}

// Every flush leaves "defaults.plist" and "defaults.plist.bak" holding it, two separate files: after
// any one of them is damaged in place or goes, the store opens with the last flush and makes two whole
// copies again, so the other one may go next.
TEST_F(UserDefaultTest, AFlushedValueSurvivesAnyOneDamagedOrMissingFile) {
    const fs::path store = storePath();
    const fs::path backup = data.path() / "defaults.plist.bak";
    struct Case {
        const char* name;
        fs::path damaged; // damaged first, then the other
        fs::path other;
        bool removed;
        std::string bytes; // written over the file in place
    };
    const Case cases[] = {
        {"random bytes over the store", store, backup, false, test::randomBytes(300, 1)},
        {"the store cut short", store, backup, false, "<plist><dict><key>best</key><integer>1"},
        {"the store gone", store, backup, true, ""},
        {"random bytes over the backup", backup, store, false, test::randomBytes(300, 2)},
        {"the backup gone", backup, store, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(data.path())) {
            fs::remove(entry.path());
        }
        UserDefault* settings = restart();
        settings->setIntegerForKey("best", 40);
        settings->setBoolForKey("sound", false);
        settings->flush();
        settings->setIntegerForKey("best", 41); // the last flush changes a value
        settings->flush();
        UserDefault::destroyInstance();
        for (const fs::path& path : {c.damaged, c.other}) {
            if (c.removed) {
                fs::remove(path);
            } else {
                test::writeFile(path, c.bytes);
            }
            settings = restart();
            EXPECT_EQ(settings->getIntegerForKey("best"), 41) << path;
            EXPECT_FALSE(settings->getBoolForKey("sound", true)) << path;
            EXPECT_EQ(readFile(store), readFile(backup)) << path;
            UserDefault::destroyInstance();
        }
        if (!c.removed) { // each damaged file was kept
            EXPECT_EQ(readFile(c.damaged.string() + ".bad"), c.bytes);
            EXPECT_EQ(readFile(c.other.string() + ".bad"), c.bytes);
        }
    }

    // Both damaged: empty, and both kept.
    std::ofstream(storePath()) << "x";
    std::ofstream(backup) << "y";
    EXPECT_EQ(restart()->getIntegerForKey("best", -1), -1);
    EXPECT_EQ(readFile(data.path() / "defaults.plist.bad"), "x");
    EXPECT_EQ(readFile(data.path() / "defaults.plist.bak.bad"), "y");
}

// The files a kill leaves after each step of a flush (each file's temporary file written and synced,
// then renamed over it) open to that flush or the one before, even with either file then damaged; once
// the flush is done only that flush.
TEST_F(UserDefaultTest, AFlushCutShortAfterAnyFileStepLeavesTheLastOrThePreviousFlush) {
    UserDefault* settings = UserDefault::makeInstance();
    settings->setIntegerForKey("best", 1);
    settings->flush();
    std::vector<test::Files> steps;
    detail::setWriteStepObserver([&](const std::string&) { steps.push_back(test::filesIn(data.path())); });
    settings->setIntegerForKey("best", 2);
    settings->flush();
    detail::setWriteStepObserver({});
    UserDefault::destroyInstance();
    ASSERT_EQ(steps.size(), 4u);
    for (std::size_t step = 0; step < steps.size(); ++step) {
        for (const char* damaged : {"", "defaults.plist", "defaults.plist.bak"}) {
            SCOPED_TRACE(testing::Message() << "after step " << step << ", damaged: " << damaged);
            for (const auto& entry : fs::directory_iterator(data.path())) {
                fs::remove(entry.path());
            }
            test::writeFiles(data.path(), steps[step]);
            if (*damaged) {
                test::writeFile(data.path() / damaged, "damaged");
            }
            const int best = restart()->getIntegerForKey("best");
            EXPECT_TRUE(best == 2 || (best == 1 && step + 1 < steps.size())) << best;
            EXPECT_EQ(restart()->getIntegerForKey("best"), best); // and it holds at the next launch
        }
    }
}

TEST_F(UserDefaultTest, FilesOverTheBoundAreSetAsideUnread) {
    const std::string huge =
        "<plist><dict><key>k</key><string>" + std::string(2 << 20, 'a') + "</string></dict></plist>";
    for (const fs::path& path : {storePath(), legacyPath()}) {
        SCOPED_TRACE(path.string());
        std::ofstream(path) << huge;
        std::vector<std::string> lines;
        detail::setLogObserver([&lines](std::string_view line) { lines.emplace_back(line); });
        UserDefault* store = restart();
        detail::setLogObserver({});
        EXPECT_FALSE(store->getBoolForKey("k", false));
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(fs::file_size(path.string() + ".bad"), huge.size()); // nothing lost
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("larger than 1048576 bytes"), std::string::npos) << lines[0];
    }
}

TEST_F(UserDefaultTest, TextsReadBackAsWritten) {
    const std::string texts[] = {"   ", "\t\n", "a\r\nb\rc", "\r", " lead and trail ", "x&<>\"'y", ""};
    // Appended rather than "t" + ...: GCC 12 warns falsely (-Wrestrict) on that form at -O3.
    auto keyOf = [](std::size_t i) { return std::string("t").append(std::to_string(i)); };
    SettingsStorage& storage = *UserDefault::makeInstance();
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        storage.writeString(keyOf(i).c_str(), texts[i]);
        storage.writeString(texts[i].c_str(), "as a key"); // keys too
    }
    ASSERT_TRUE(storage.save());
    SettingsStorage& reopened = *restart();
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(reopened.readString(keyOf(i).c_str(), "?"), texts[i]) << i;
        EXPECT_EQ(reopened.readString(texts[i].c_str(), "?"), "as a key") << i;
    }
}

TEST_F(UserDefaultTest, AsSettingsStorageKeepsTextsAndLargeTimes) {
    SettingsStorage& storage = *UserDefault::makeInstance();
    storage.writeString("server", "https://example.org/maps");
    storage.writeInt64("small", 1'700'000'000);
    storage.writeInt64("late", 5'000'000'000);
    storage.writeInt64("early", -5'000'000'000);
    ASSERT_TRUE(storage.save());
    SettingsStorage& reopened = *restart();
    EXPECT_EQ(reopened.readString("server", ""), "https://example.org/maps");
    EXPECT_EQ(reopened.readInt("small", 0), 1'700'000'000); // still a plain int for older readers
    EXPECT_EQ(reopened.readInt64("late", 0), 5'000'000'000);
    EXPECT_EQ(reopened.readInt64("early", 0), -5'000'000'000);
    EXPECT_EQ(reopened.readInt64("missing", 9), 9);
    EXPECT_EQ(reopened.readString("missing", "fallback"), "fallback");
}

} // namespace
} // namespace gale

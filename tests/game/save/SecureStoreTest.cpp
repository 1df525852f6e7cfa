#include "SaveTestSupport.h"

#include "core/FileIO.h"
#include "core/Log.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using savetest::SaveFolder;
namespace fs = std::filesystem;
using gale::test::readFile;
using gale::test::writeFile;

/// Names in the folder other than the store's own files.
std::vector<std::string> asideFiles(const SaveFolder& f) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(f.dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.find(".corrupt-") != std::string::npos) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SecureStoreTest, AFreshInstallWritesExactlyTheStyledDocument) {
    SaveFolder f;
    auto store = f.open();
    EXPECT_EQ(store->getInt("coins", 0), 0);
    EXPECT_TRUE(store->getBool("lock_5", true));
    EXPECT_EQ(store->getInt("theme", 1), 1);
    EXPECT_FALSE(fs::exists(f.file("secure")));

    EXPECT_TRUE(store->setInt("coins", 120));
    EXPECT_EQ(savetest::decipher(readFile(f.file("secure"))), "{\n   \"coins\" : 120\n}\n");
    EXPECT_EQ(store->addInt("played", 1), 1);
    EXPECT_EQ(store->addInt("played", 2), 3);
    EXPECT_EQ(store->saves, 3);
}

TEST(SecureStoreTest, EveryMemberSurvivesARestart) {
    SaveFolder f;
    const std::int64_t after2038 = 4'102'444'800; // 2100-01-01
    {
        auto store = f.open();
        store->setInt("coins", 351);
        store->setInt64("lastGift", after2038);
        store->setInt("played", 7);
        store->setInt("theme", 9);
        store->setBool("lock_9", false);
    }
    auto store = f.open();
    EXPECT_EQ(store->getInt("coins", 0), 351);
    EXPECT_EQ(store->getInt64("lastGift", 0), after2038);
    EXPECT_EQ(store->getInt("played", 0), 7);
    EXPECT_EQ(store->getInt("theme", 1), 9);
    EXPECT_FALSE(store->getBool("lock_9", true));
    EXPECT_TRUE(store->getBool("lock_10", true));
    EXPECT_TRUE(asideFiles(f).empty());
}

TEST(SecureStoreTest, AMissingFileIsLookedForAgainUntilTheFirstSet) {
    SaveFolder f;
    auto store = f.open();
    EXPECT_EQ(store->getInt("coins", 0), 0);
    writeFile(f.file("secure"), savetest::encipher("{\"coins\" : 8}"));
    EXPECT_EQ(store->getInt("coins", 0), 8); // a save that appears later is seen

    // A damaged file is kept aside; a good one that takes its place is seen too.
    SaveFolder g;
    writeFile(g.file("secure"), "damaged");
    auto other = g.open();
    EXPECT_EQ(other->getInt("coins", 0), 0);
    writeFile(g.file("secure"), savetest::encipher("{\"coins\" : 9}"));
    EXPECT_EQ(other->getInt("coins", 0), 9);

    // Once a value is set, memory is the truth: a file written behind the store's back is not read.
    SaveFolder h;
    auto set = h.open();
    set->setInt("played", 1);
    writeFile(h.file("secure"), savetest::encipher("{\"coins\" : 10}"));
    EXPECT_EQ(set->getInt("coins", 0), 0);
}

TEST(SecureStoreTest, ADamagedFileGivesDefaultsAndIsKeptAsItWas) {
    const std::string good = savetest::encipher("{\"coins\" : 40}");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() - 4)},
        {"wrong key", savetest::encipher("{\"coins\" : 40}", "another key 1234")},
        {"array root", savetest::encipher("[]")},
        {"number root", savetest::encipher("5")},
        {"not JSON", savetest::encipher("coins = 40")},
        {"nested past the reader's limit", savetest::encipher(std::string(5000, '[') + std::string(5000, ']'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFolder f;
        writeFile(f.file("secure"), c.bytes);
        auto store = f.open();
        EXPECT_EQ(store->getInt("coins", 0), 0);
        EXPECT_TRUE(store->getBool("lock_3", true));
        const std::vector<std::string> aside = asideFiles(f);
        ASSERT_EQ(aside, std::vector<std::string>{"secure.corrupt-1700000000"});
        EXPECT_EQ(readFile(f.file(aside[0])), c.bytes);

        EXPECT_TRUE(store->setInt("coins", 1));
        EXPECT_EQ(readFile(f.file(aside[0])), c.bytes); // never overwritten
        EXPECT_EQ(f.open()->getInt("coins", 0), 1);
    }
}

TEST(SecureStoreTest, MembersOfTheWrongTypeReadAsDefaultsAndTheFileIsKeptBeforeItIsReplaced) {
    struct Case {
        const char* text;
    };
    const Case cases[] = {{"{\"coins\" : \"x\", \"played\" : 3}"},
                          {"{\"coins\" : 1e20, \"played\" : 3}"},
                          {"{\"coins\" : 5000000000, \"played\" : 3}"},
                          {"{\"coins\" : -3000000000, \"played\" : 3, \"lock_4\" : 5000000000}"},
                          {"{\"coins\" : [1], \"played\" : 3, \"lock_4\" : 0}"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SaveFolder f;
        const std::string bytes = savetest::encipher(c.text);
        writeFile(f.file("secure"), bytes);
        auto store = f.open();
        std::string logged;
        gale::detail::setLogObserver([&](std::string_view line) { logged += line; });
        EXPECT_EQ(store->getInt("coins", 0), 0);
        gale::detail::setLogObserver(nullptr);
        EXPECT_NE(logged.find("member \"coins\" has the wrong type"), std::string::npos) << logged;
        EXPECT_EQ(store->getInt("played", 0), 3);
        EXPECT_TRUE(store->getBool("lock_4", true));
        EXPECT_TRUE(asideFiles(f).empty()); // the good members still load from it

        store->setInt("coins", 2);
        ASSERT_EQ(asideFiles(f), std::vector<std::string>{"secure.corrupt-1700000000"});
        EXPECT_EQ(readFile(f.file("secure.corrupt-1700000000")), bytes);
        EXPECT_EQ(readFile(f.file("secure.bak")), readFile(f.file("secure"))); // the save, not the wrong state
        auto reopened = f.open();
        EXPECT_EQ(reopened->getInt("coins", 0), 2);
        EXPECT_EQ(reopened->getInt("played", 0), 3);
        EXPECT_TRUE(reopened->getBool("lock_4", true));
        // The next launches find nothing wrong: no further copy kept aside.
        f.clock.advance(1);
        reopened->setInt("played", 4);
        f.clock.advance(1);
        f.open()->setInt("played", 5);
        EXPECT_EQ(asideFiles(f), std::vector<std::string>{"secure.corrupt-1700000000"});
    }

    // A good backup that holds another state is not replaced by the save that follows a wrong member.
    for (const char* theme : {"true", "\"12\"", "2.5", "5000000000", "-3000000000"}) {
        SCOPED_TRACE(theme);
        SaveFolder f;
        const std::string backup = savetest::encipher("{\"coins\" : 50}");
        writeFile(f.file("secure.bak"), backup);
        writeFile(f.file("secure"), savetest::encipher(std::string("{\"coins\" : 60, \"theme\" : ") + theme + "}"));
        auto store = f.open();
        EXPECT_EQ(store->getInt("theme", 1), 1);
        store->setInt("played", 1);
        EXPECT_EQ(readFile(f.file("secure.bak")), backup);
        EXPECT_EQ(asideFiles(f), std::vector<std::string>{"secure.corrupt-1700000000"});
        store->setInt("played", 2); // from here on the file is good and both files hold every save
        EXPECT_EQ(savetest::decipher(readFile(f.file("secure.bak"))), "{\n   \"coins\" : 60,\n   \"played\" : 2\n}\n");
        EXPECT_EQ(readFile(f.file("secure.bak")), readFile(f.file("secure")));
    }
}

TEST(SecureStoreTest, AMemberNameWithANulByteNeverStandsForAnotherKey) {
    SaveFolder f;
    const char text[] = "{\"coins\0\0\" : 75, \"played\" : 3}"; // two raw NUL bytes in a name
    writeFile(f.file("secure"), savetest::encipher(std::string(text, sizeof text - 1)));
    auto store = f.open();
    EXPECT_EQ(store->getInt("coins", 0), 0);
    EXPECT_EQ(store->addInt("coins", 1), 1);
    auto reopened = f.open();
    EXPECT_EQ(reopened->getInt("coins", 0), 1); // not the 75 of a name cut at its NUL
    EXPECT_EQ(reopened->getInt("played", 0), 3);
}

// Every save leaves "secure" and "secure.bak" holding it, two separate files: after any one of them
// is damaged in place or goes, the next launch reads the last save and makes two whole copies again,
// so the other one may go next.
TEST(SecureStoreTest, ASavedValueSurvivesAnyOneDamagedOrMissingFile) {
    struct Case {
        const char* name;
        const char* damaged; // the file that is damaged, then the other
        const char* other;
        bool removed;
        std::string bytes; // written over the file in place
    };
    const Case cases[] = {
        {"random bytes over secure", "secure", "secure.bak", false, gale::test::randomBytes(300, 1)},
        {"secure emptied", "secure", "secure.bak", false, ""},
        {"secure gone", "secure", "secure.bak", true, ""},
        {"random bytes over secure.bak", "secure.bak", "secure", false, gale::test::randomBytes(300, 2)},
        {"secure.bak gone", "secure.bak", "secure", true, ""},
    };
    for (const SecureStore::Writes writes : {SecureStore::Writes::NOW, SecureStore::Writes::IN_BACKGROUND}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SaveFolder f;
            {
                auto store = f.open(writes);
                store->setInt("coins", 5);
                store->setBool("lock_3", false);
                store->setInt("coins", 6); // the last save changes a value
            }
            for (const char* name : {c.damaged, c.other}) {
                if (c.removed) {
                    fs::remove(f.file(name));
                } else {
                    writeFile(f.file(name), c.bytes);
                }
                auto store = f.open(writes);
                EXPECT_EQ(store->getInt("coins", 0), 6) << name;
                EXPECT_FALSE(store->getBool("lock_3", true)) << name;
                EXPECT_EQ(readFile(f.file("secure")), readFile(f.file("secure.bak"))) << name;
                f.clock.advance(1);
            }
            EXPECT_EQ(asideFiles(f).size(), c.removed ? 0u : 2u); // each damaged file was kept
        }
    }

    // Both damaged: defaults, and both kept.
    SaveFolder f;
    f.open()->setInt("coins", 7);
    writeFile(f.file("secure"), "x");
    writeFile(f.file("secure.bak"), "y");
    EXPECT_EQ(f.open()->getInt("coins", 0), 0);
    EXPECT_EQ(asideFiles(f), (std::vector<std::string>{"secure.bak.corrupt-1700000000", "secure.corrupt-1700000000"}));
    EXPECT_EQ(readFile(f.file("secure.bak.corrupt-1700000000")), "y");
}

// The files a kill leaves after each step of a save (each file's temporary file written and synced,
// then renamed over it) reopen to that save or the one before, even with either file then damaged;
// once the save is done only that save.
TEST(SecureStoreTest, ASaveCutShortAfterAnyFileStepLeavesTheLastOrThePreviousSave) {
    SaveFolder f;
    auto store = f.open();
    store->setInt("coins", 1);
    std::vector<gale::test::Files> steps;
    gale::detail::setWriteStepObserver([&](const std::string&) { steps.push_back(gale::test::filesIn(f.folder())); });
    store->setInt("coins", 2);
    gale::detail::setWriteStepObserver({});
    ASSERT_EQ(steps.size(), 4u);
    for (std::size_t step = 0; step < steps.size(); ++step) {
        for (const char* damaged : {"", "secure", "secure.bak"}) {
            SCOPED_TRACE(testing::Message() << "after step " << step << ", damaged: " << damaged);
            SaveFolder g;
            gale::test::writeFiles(g.folder(), steps[step]);
            if (*damaged) {
                writeFile(g.file(damaged), "damaged");
            }
            const int coins = g.open()->getInt("coins", 0);
            EXPECT_TRUE(coins == 2 || (coins == 1 && step + 1 < steps.size())) << coins;
            EXPECT_EQ(g.open()->getInt("coins", 0), coins); // and it holds at the next launch
        }
    }
}

// Saves killed between the two files, several in a row, leave "secure.bak" behind; each launch makes it
// hold the file's save again, so "secure" may be damaged next and the last save still reads.
TEST(SecureStoreTest, ALaunchAfterASaveCutShortBetweenTheFilesMakesTheBackupHoldItsSave) {
    gale::test::Files files = {{"secure", savetest::encipher("{\"coins\" : 24}")},
                               {"secure.bak", savetest::encipher("{\"coins\" : 24}")}};
    int last = 24;
    for (const int coins : {28, 29, 30}) {
        SaveFolder f;
        gale::test::writeFiles(f.folder(), files);
        auto store = f.open();
        EXPECT_EQ(store->getInt("coins", 0), last);
        std::vector<gale::test::Files> steps;
        gale::detail::setWriteStepObserver(
            [&](const std::string&) { steps.push_back(gale::test::filesIn(f.folder())); });
        store->setInt("coins", coins);
        gale::detail::setWriteStepObserver({});
        ASSERT_EQ(steps.size(), 4u);
        files = steps[1]; // killed once "secure" is renamed into place, before "secure.bak" is written
        last = coins;
    }
    SaveFolder f;
    gale::test::writeFiles(f.folder(), files);
    EXPECT_EQ(f.open()->getInt("coins", 0), 30);
    writeFile(f.file("secure"), "damaged");
    EXPECT_EQ(f.open()->getInt("coins", 0), 30);

    // Not beside a file holding a member the game reads as another type: there the backup may be the
    // better copy. A member of the right type, or one the game does not read, is no reason to keep it.
    struct Case {
        const char* member;
        bool backupKept;
    };
    const Case cases[] = {
        {"\"coins\" : \"x\"", true},          {"\"played\" : 5000000000", true}, {"\"theme\" : true", true},
        {"\"lastGift\" : 1.5", true},         {"\"lock_2\" : 0", true},          {"\"lock_21\" : \"no\"", true},
        {"\"lastGift\" : 5000000000", false}, {"\"lock_22\" : 0", false},        {"\"other\" : [1]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        SaveFolder g;
        const std::string backup = savetest::encipher("{\"coins\" : 29, \"lock_5\" : false}");
        writeFile(g.file("secure.bak"), backup);
        writeFile(g.file("secure"), savetest::encipher(std::string("{\"lock_5\" : false, ") + c.member + "}"));
        EXPECT_FALSE(g.open()->getBool("lock_5", true));
        EXPECT_EQ(readFile(g.file("secure.bak")), c.backupKept ? backup : readFile(g.file("secure")));
        EXPECT_TRUE(asideFiles(g).empty());
    }
}

// What the store mends when it opens, support reads in the log: the temporary files interrupted saves
// left, swept in one line, and a backup that no longer holds the file's save, replaced in one line
// whether it was missing, damaged (set aside: its own line first) or a save behind.
TEST(SecureStoreTest, WhatTheStoreMendsAtOpenIsLoggedOnceEach) {
    const std::string save = savetest::encipher("{\"coins\" : 12}");
    struct Case {
        const char* name;
        gale::test::Files files;
        std::vector<std::string> lines; // each the start of a line after the folder's path
    };
    const Case cases[] = {
        {"both in step", {{"secure", save}, {"secure.bak", save}}, {}},
        {"two temporary files",
         {{"secure", save}, {"secure.bak", save}, {".secure.tmp.AbC123", "x"}, {".secure.bak.tmp.x9Y8z7", "y"}},
         {"SAVE: removed 2 temporary file(s) left by an interrupted write"}},
        {"backup a save behind",
         {{"secure", save}, {"secure.bak", savetest::encipher("{\"coins\" : 11}")}},
         {"SAVE: [<folder>secure.bak] restored from the file"}},
        {"backup missing", {{"secure", save}}, {"SAVE: [<folder>secure.bak] restored from the file"}},
        {"backup damaged",
         {{"secure", save}, {"secure.bak", "damaged"}},
         {"SAVE: [<folder>secure.bak] damaged, kept as <folder>secure.bak.corrupt-1700000000",
          "SAVE: [<folder>secure.bak] restored from the file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFolder f;
        gale::test::writeFiles(f.folder(), c.files);
        std::vector<std::string> lines;
        gale::detail::setLogObserver(
            [&](std::string_view line) { lines.emplace_back(line.substr(0, line.find('\n'))); });
        auto store = f.open();
        EXPECT_EQ(store->getInt("coins", 0), 12);
        gale::detail::setLogObserver({});
        std::vector<std::string> expected;
        for (std::string line : c.lines) {
            for (std::size_t at; (at = line.find("<folder>")) != std::string::npos;) {
                line.replace(at, 8, f.folder());
            }
            expected.push_back(line);
        }
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(readFile(f.file("secure.bak")), save);
    }
}

TEST(SecureStoreTest, AKillAtAnyPointOfASaveLeavesAFileThatLoads) {
    SaveFolder f;
    f.open()->setInt("coins", 1000);
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = f.open();
            for (int i = 0;; ++i) {
                store->addInt("coins", 1);
            }
        }
        ::usleep(static_cast<useconds_t>(500 + round * 700));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        auto store = f.open();
        EXPECT_GE(store->getInt("coins", 0), 1000) << "round " << round;
        EXPECT_TRUE(asideFiles(f).empty()) << "round " << round;
    }
}

TEST(SecureStoreTest, AFolderThatCannotBeWrittenFailsTheSaveAndTheNextSetRetries) {
    SaveFolder f;
    const std::string folder = f.file("data");
    writeFile(folder, "a file where the folder should be");
    ManualClock clock(1);
    savetest::CountingStore store(folder + "/", SecureStore::kShippedKey, clock);
    std::string logged;
    gale::detail::setLogObserver([&](std::string_view line) { logged += line; });
    EXPECT_FALSE(store.setInt("coins", 9));
    gale::detail::setLogObserver(nullptr);
    EXPECT_NE(logged.find("data/secure"), std::string::npos) << logged;
    EXPECT_EQ(store.getInt("coins", 0), 9); // memory keeps it

    fs::remove(folder);
    fs::create_directory(folder);
    EXPECT_TRUE(store.setInt("played", 1));
    savetest::CountingStore reopened(folder + "/", SecureStore::kShippedKey, clock);
    EXPECT_EQ(reopened.getInt("coins", 0), 9);
    EXPECT_EQ(reopened.getInt("played", 0), 1);
}

TEST(SecureStoreTest, BackgroundWritesEndWithTheNewestStateOnDisk) {
    SaveFolder f;
    {
        auto store = f.open(SecureStore::Writes::IN_BACKGROUND);
        for (int i = 1; i <= 200; ++i) {
            EXPECT_TRUE(store->setInt("coins", i));
        }
        EXPECT_TRUE(store->drain());
        EXPECT_EQ(f.open()->getInt("coins", 0), 200);
        store->setInt("played", 4); // written by the store's end
    }
    auto store = f.open();
    EXPECT_EQ(store->getInt("coins", 0), 200);
    EXPECT_EQ(store->getInt("played", 0), 4);

    const std::string folder = f.file("blocked");
    writeFile(folder, "");
    SecureStore blocked(folder + "/", SecureStore::kShippedKey, f.clock, SecureStore::Writes::IN_BACKGROUND);
    blocked.setInt("coins", 1);
    EXPECT_FALSE(blocked.drain());
    fs::remove(folder);
    fs::create_directory(folder);
    EXPECT_TRUE(blocked.drain()); // the newest state is tried again
    SecureStore reopened(folder + "/", SecureStore::kShippedKey, f.clock);
    EXPECT_EQ(reopened.getInt("coins", 0), 1);
}

// The store writes the text of a document of scalar members itself, into a buffer it keeps; every
// document must still come out as JsonCpp's styled writer gives it, byte for byte, and the file as
// the cipher makes it of that text. The table mixes documents the store writes itself with those it
// hands to the styled writer (comments, nesting, reals, escapes).
TEST(SecureStoreTest, TheSavedTextIsTheStyledWritersForEveryDocument) {
    const char* documents[] = {
        "{}",
        R"({"coins": 120})",
        R"({"lastGift": 4102444800, "played": -7, "min": -9223372036854775808, "big": 18446744073709551615})",
        R"({"lock_2": true, "lock_3": false, "theme": 9, "nothing": null, "name": "luke 2"})",
        R"({"b": 1, "a": 2, "ab": 3, "a b": 4})",
        R"({"text": "a \"quoted\" \\ line\n", "path": "a/b"})",
        R"({"caf\u00e9": "\u00fcber", "tab": "\t"})",
        R"({"ratio": 0.1, "whole": 2.0})",
        R"({"list": [1, 2, 3], "inner": {"x": 1}, "empty": {}, "none": []})",
        "// the player's\n{\"coins\": 3 // counted\n}",
        R"({"a": 1 /* note */, "b": 2})",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        Json::Value parsed;
        ASSERT_TRUE(Json::Reader().parse(document, parsed, true));
        const std::string styled = Json::StyledWriter().write(parsed);
        SaveFolder f;
        auto store = f.open();
        ASSERT_TRUE(store->loadFromBytes(savetest::encipher(document)));
        EXPECT_EQ(store->text(), styled);
        EXPECT_EQ(store->encode(), savetest::encipher(styled));
        ASSERT_TRUE(store->save());
        EXPECT_EQ(readFile(f.file("secure")), savetest::encipher(styled));
    }
}

// Saves made one after another, now and in the background, each write the state of their moment:
// the kept buffers never carry a longer earlier text into a shorter later one.
TEST(SecureStoreTest, AShorterDocumentAfterALongerOneIsWrittenWhole) {
    for (const SecureStore::Writes writes : {SecureStore::Writes::NOW, SecureStore::Writes::IN_BACKGROUND}) {
        SaveFolder f;
        auto store = f.open(writes);
        for (int id = 2; id <= 21; ++id) {
            store->setBool(("lock_" + std::to_string(id)).c_str(), true);
        }
        store->setInt("coins", 123456);
        ASSERT_TRUE(store->drain());
        ASSERT_TRUE(store->loadFromBytes(savetest::encipher(R"({"coins": 5})")));
        store->setInt("coins", 6);
        ASSERT_TRUE(store->drain());
        EXPECT_EQ(savetest::decipher(readFile(f.file("secure"))), "{\n   \"coins\" : 6\n}\n");
    }
}

} // namespace

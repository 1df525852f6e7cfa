/*
 * Tests how FileUtils reads and writes XML property lists: the filename lookup dictionary, how
 * each element kind reads into a Value, round trips through writeToFile, rejection of malformed
 * input, and failed writes that must leave the old file intact. Each test gets a fresh temporary
 * folder and its own initialized PlainFileUtils whose only search path is that folder, so relative
 * names resolve there. Files are written to disk and read back through the FileUtils API, or
 * parsed directly from memory with getValueMapFromData.
 */
#include "core/FileUtils.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace gale {
namespace {

namespace fs = std::filesystem;

// Wraps a body in the XML declaration and the plist root element, so each case only spells out the
// part it changes.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// Core's own file utilities, looking in a temporary folder.
struct PlainFileUtils : FileUtils {
    // Initialized in the constructor so each fixture owns a working instance.
    PlainFileUtils() { init(); }
};

class PropertyListTest : public ::testing::Test {
protected:
    // Points lookups at the per-test folder so relative names like "lookup.plist" resolve there.
    void SetUp() override { files.setSearchPaths({dir.path().string()}); }
    test::TempDir dir;
    PlainFileUtils files;
};

// The lookup table applies only when metadata is a dictionary whose version is 1 and filenames is
// a dictionary; otherwise alias.png stays unknown.
TEST_F(PropertyListTest, LookupDictionaryNeedsVersionOneAndDictionaries) {
    test::writeFile(dir.path() / "real.png", "r");
    struct Case {
        const char* name;
        const char* metadata;
        const char* filenames;
        bool applies;
    };
    const Case cases[] = {
        {"version 1", "<dict><key>version</key><integer>1</integer></dict>",
         "<dict><key>alias.png</key><string>real.png</string></dict>", true},
        {"version 2", "<dict><key>version</key><integer>2</integer></dict>",
         "<dict><key>alias.png</key><string>real.png</string></dict>", false},
        {"metadata not a dictionary", "<string>1</string>",
         "<dict><key>alias.png</key><string>real.png</string></dict>", false},
        {"filenames not a dictionary", "<dict><key>version</key><integer>1</integer></dict>",
         "<array><string>real.png</string></array>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case so an earlier table cannot make alias.png resolve.
        files.setFilenameLookupDictionary({});
        test::writeFile(dir.path() / "lookup.plist", plist(std::string("<dict><key>metadata</key>") + c.metadata +
                                                           "<key>filenames</key>" + c.filenames + "</dict>"));
        files.loadFilenameLookupDictionaryFromFile("lookup.plist");
        // No alias.png exists on disk, so without an applied table the lookup finds nothing and
        // returns an empty string.
        EXPECT_EQ(files.fullPathForFilename("alias.png"), c.applies ? dir.file("real.png") : "");
    }
}

// Element kinds with no Value counterpart, date and data, are dropped, even inside arrays, so ten
// keys read as eight and the list keeps two of its three items; integers tolerate surrounding
// spaces, and strings keep their whitespace while decoding entities.
TEST_F(PropertyListTest, PropertyListKindsReadAsTheirValues) {
    test::writeFile(dir.path() / "kinds.plist",
              plist("<dict><key>real</key><real>1.5</real><key>int</key><integer>3</integer>"
                    "<key>yes</key><true/><key>no</key><false/><key>when</key><date>2020-01-01T00:00:00Z</date>"
                    "<key>blob</key><data>AAEC</data><key>big</key><integer>8589934593</integer>"
                    "<key>neg</key><integer> -7 </integer><key>text</key><string> a &amp; b\n</string>"
                    "<key>list</key><array><integer>1</integer><data>AA==</data><string>x</string></array>"
                    "</dict>"));
    const ValueMap map = files.getValueMapFromFile("kinds.plist");
    EXPECT_EQ(map.size(), 8u);
    EXPECT_EQ(map.at("real"), Value(1.5));
    EXPECT_EQ(map.at("int"), Value(3));
    EXPECT_EQ(map.at("yes"), Value(true));
    EXPECT_EQ(map.at("no"), Value(false));
    EXPECT_EQ(map.count("when"), 0u);
    EXPECT_EQ(map.count("blob"), 0u);
    EXPECT_EQ(map.at("big"), Value(1)); // 2^33 + 1 cut to 32 bits
    EXPECT_EQ(map.at("neg"), Value(-7));
    EXPECT_EQ(map.at("text"), Value(" a & b\n"));
    EXPECT_EQ(map.at("list"), Value(ValueVector{Value(1), Value("x")}));
}

// Writes one entry of every Value kind and reads it back; floats come back as doubles, and null
// and BYTE entries are not written at all.
TEST_F(PropertyListTest, EveryValueKindRoundTrips) {
    ValueMap nested;
    nested["deep"] = Value(ValueVector{Value(1), Value(ValueMap{{"k", Value("v")}}), Value(ValueVector{})});
    ValueMap map;
    map["float"] = Value(0.5f);
    map["double"] = Value(0.1);
    // Written as a subtraction because the literal 2147483648 does not fit in an int.
    map["int"] = Value(-2147483647 - 1);
    map["true"] = Value(true);
    map["false"] = Value(false);
    map["text"] = Value("<tag> & \"quotes\" \xC3\xA9 \xE2\x9C\x93  two  spaces");
    map["empty"] = Value("");
    map["nested"] = Value(nested);
    map["emptyMap"] = Value(ValueMap{});
    map["none"] = Value();
    Value byte;
    byte.reset(Value::Type::BYTE);
    map["byte"] = byte;

    const std::string path = dir.file("round.plist");
    ASSERT_TRUE(files.writeToFile(map, path));
    const ValueMap back = files.getValueMapFromFile(path);

    ValueMap expected = map;
    expected.erase("none");
    expected.erase("byte");
    expected["float"] = Value(0.5); // reals read back as DOUBLE
    EXPECT_EQ(back, expected);
    EXPECT_EQ(test::readFile(path).find("none"), std::string::npos);
    // The same map writes the same bytes: keys are written in order.
    const std::string first = test::readFile(path);
    ASSERT_TRUE(files.writeToFile(back, path));
    EXPECT_EQ(test::readFile(path), first);
    EXPECT_EQ(files.getValueMapFromData(first.data(), static_cast<int>(first.size())), expected);
}

// Each malformed or wrong-rooted input must read as an empty map, both from the file and from
// memory, never as a partial result.
TEST_F(PropertyListTest, BrokenOrWrongKindPropertyListsReadEmpty) {
    std::string deep;
    // Builds three hundred nested arrays, deeper than the reader is expected to accept.
    for (int i = 0; i < 300; ++i) {
        deep += "<array>";
    }
    for (int i = 0; i < 300; ++i) {
        deep += "</array>";
    }
    const std::string good = plist("<dict><key>a</key><integer>1</integer></dict>");
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not xml", "hello"},
        {"binary", std::string("bplist00\xd1\x01\x02", 11)},
        {"root is an array", plist("<array><integer>1</integer></array>")},
        {"empty plist", plist("")},
        {"unknown element", plist("<dict><key>a</key><widget/></dict>")},
        {"key without value", plist("<dict><key>a</key></dict>")},
        {"value without key", plist("<dict><integer>1</integer></dict>")},
        {"bad integer", plist("<dict><key>a</key><integer>12x</integer></dict>")},
        {"bad real", plist("<dict><key>a</key><real></real></dict>")},
        {"too deep", plist("<dict><key>a</key>" + deep + "</dict>")},
        {"far too deep", plist(std::string(100000, '<'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(dir.path() / "broken.plist", c.text);
        // The same file name is rewritten for each case; purging first keeps an earlier case's
        // result from being reused.
        files.purgeCachedEntries();
        EXPECT_TRUE(files.getValueMapFromFile("broken.plist").empty());
        EXPECT_TRUE(files.getValueMapFromData(c.text.data(), static_cast<int>(c.text.size())).empty());
    }
    EXPECT_TRUE(files.getValueMapFromFile("missing.plist").empty());
    // A null buffer reads as empty even when a non-zero size is given.
    EXPECT_TRUE(files.getValueMapFromData(nullptr, 5).empty());

    test::writeFile(dir.path() / "list.plist", plist("<array><integer>1</integer><true/></array>"));
    // The vector reader needs an array root; a dictionary root, like a broken file, gives an empty
    // vector.
    EXPECT_EQ(files.getValueVectorFromFile("list.plist"), (ValueVector{Value(1), Value(true)}));
    EXPECT_TRUE(files.getValueVectorFromFile("broken.plist").empty());
    test::writeFile(dir.path() / "dict.plist", good);
    EXPECT_TRUE(files.getValueVectorFromFile("dict.plist").empty());
}

// Write targets that cannot work: a missing parent folder, a parent that is a regular file, a path
// under /proc, and an existing folder.
TEST_F(PropertyListTest, FailedWritesAnswerFalseAndKeepTheOldFile) {
    const ValueMap map{{"k", Value(1)}};
    test::writeFile(dir.path() / "file", "x");
    std::vector<std::string> targets = {dir.file("missing/out.plist"), dir.file("file/out.plist"), "/proc/out.plist",
                                        dir.file("folder")};
    fs::create_directories(dir.path() / "folder"); // rename cannot replace a folder
    // A read-only folder stops everyone but root, who is stopped by /proc above instead.
    fs::create_directories(dir.path() / "readonly");
    fs::permissions(dir.path() / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    // Root can write into a read-only folder, so that target is added only when access() confirms
    // writing really is refused.
    if (::access(dir.file("readonly").c_str(), W_OK) != 0) {
        targets.push_back(dir.file("readonly/out.plist"));
    }
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(files.writeToFile(map, target));
    }
    // Write permission is restored before the checks so the temporary folder can be removed
    // afterwards.
    fs::permissions(dir.path() / "readonly", fs::perms::owner_all);
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
    // A failed write must not leave a temporary file behind; names containing ".tmp." would be
    // such leftovers.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
    }

    // A write that runs out of room (a file-size limit) keeps the old file whole.
    const std::string path = dir.file("keep.plist");
    ASSERT_TRUE(files.writeToFile(map, path));
    const std::string before = test::readFile(path);
    // 64 KiB of text is far over the 4096-byte soft file-size limit set below.
    ValueMap large{{"k", Value(std::string(64 * 1024, 'x'))}};
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring it turns
    // the overflow into a write error.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = files.writeToFile(large, path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    // The earlier, smaller file must survive byte for byte.
    EXPECT_EQ(test::readFile(path), before);
}

} // namespace
} // namespace gale

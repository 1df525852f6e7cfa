/*
 * Checks the core file utilities against a fresh temporary folder: lookup through search paths and
 * resolution orders, the remembered full paths, installing the shared instance, list
 * normalisation, readers, directory operations and reading ZIP entries. Each fixture test gets its
 * own TempDir and a ProbeFileUtils that records every existence probe, so a test can assert both
 * the answer and the exact order of candidate paths tried, and see when a remembered answer spares
 * the search. At the bottom, helpers build a small archive with minizip and patch its header
 * fields to make damaged copies. Tests that move the current folder or the installed instance put
 * them back before they end.
 */
#include "core/FileUtils.h"
#include "core/Services.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace gale {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::writeFile;

// Core's own file utilities, recording every path its existence test is asked about.
class ProbeFileUtils : public FileUtils {
public:
    // Runs init itself because the fixture builds this object directly rather than through
    // makeInstance; init leaves a single empty search path, as the instance test shows.
    ProbeFileUtils() { init(); }
    // Mutable because the probe hook it fills is a const method.
    mutable std::vector<std::string> probes;

protected:
    // Records the path, then defers to the base check, so answers are unchanged and only the order
    // of probes becomes visible.
    bool isFileExistInternal(const std::string& path) const override {
        probes.push_back(path);
        return FileUtils::isFileExistInternal(path);
    }
};

class FileUtilsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ProbeFileUtils files;
    // Trailing slash so that paths joined by plain concatenation have the same form the utilities
    // return.
    std::string root() const { return dir.path().string() + "/"; }
};

TEST_F(FileUtilsTest, SearchPathsOuterResolutionOrdersInner) {
    writeFile(dir.path() / "b/ui/ok.png", "b");
    files.setSearchPaths({root() + "a", root() + "b"});
    files.setSearchResolutionsOrder({"hd"});
    const std::string found = files.fullPathForFilename("ui/ok.png");
    EXPECT_EQ(found, root() + "b/ui/ok.png");
    // The search path is the outer loop and the resolution the inner one, and the resolution
    // folder goes between the name's own folder and its file: "ui/ok.png" with "hd/" gives
    // "ui/hd/ok.png". The "hd" order is stored as {"hd/", ""}, so there are two probes for each
    // path, and the search stops at the first hit.
    const std::vector<std::string> expected = {root() + "a/ui/hd/ok.png", root() + "a/ui/ok.png",
                                               root() + "b/ui/hd/ok.png", root() + "b/ui/ok.png"};
    EXPECT_EQ(files.probes, expected);

    // The answer is remembered under the requested name, even after the file is gone.
    files.probes.clear();
    fs::remove(dir.path() / "b/ui/ok.png");
    EXPECT_EQ(files.fullPathForFilename("ui/ok.png"), root() + "b/ui/ok.png");
    EXPECT_TRUE(files.probes.empty());
    // Only after the remembered answers are purged does the lookup search again and find nothing.
    files.purgeCachedEntries();
    EXPECT_EQ(files.fullPathForFilename("ui/ok.png"), "");
}

// The kept path is the lookup's own remembered answer, asked for again without a search; a name not
// found is not kept, and a changed search path finds the file in its new place.
TEST_F(FileUtilsTest, KeptFullPathsFollowTheSearch) {
    writeFile(dir.path() / "a/tone.wav", "a");
    writeFile(dir.path() / "b/tone.wav", "b");
    files.setSearchPaths({root() + "a"});
    const std::string& kept = files.keptFullPathForFilename("tone.wav");
    EXPECT_EQ(kept, root() + "a/tone.wav");
    files.probes.clear();
    // Same address: the second call hands back the stored string itself, not a fresh copy.
    EXPECT_EQ(&files.keptFullPathForFilename("tone.wav"), &kept);
    EXPECT_EQ(&files.keptFullPathForFilename("tone.wav"), &files.getFullPathCache().at("tone.wav"));
    EXPECT_TRUE(files.probes.empty());

    // A miss returns an empty string and leaves no entry, so a file created afterwards is still
    // found.
    EXPECT_EQ(files.keptFullPathForFilename("late.wav"), "");
    EXPECT_EQ(files.getFullPathCache().count("late.wav"), 0u);
    writeFile(dir.path() / "a/late.wav", "a");
    EXPECT_EQ(files.keptFullPathForFilename("late.wav"), root() + "a/late.wav");

    files.setSearchPaths({root() + "b"});
    EXPECT_EQ(files.keptFullPathForFilename("tone.wav"), root() + "b/tone.wav");
    // An absolute name comes back unchanged, with no search.
    EXPECT_EQ(files.keptFullPathForFilename(root() + "a/tone.wav"), root() + "a/tone.wav");
    EXPECT_EQ(files.keptFullPathForFilename(""), "");
}

TEST_F(FileUtilsTest, EmptyAbsoluteAndMissingNames) {
    EXPECT_EQ(files.fullPathForFilename(""), "");
    // An absolute path is returned as given, whether or not it exists.
    EXPECT_EQ(files.fullPathForFilename("/no/such/file"), "/no/such/file");
    EXPECT_EQ(files.fullPathForFilename("no-such-file.png"), "");
    EXPECT_FALSE(files.isFileExist("no-such-file.png"));
    EXPECT_FALSE(files.isAbsolutePath(""));
    // The two misses differ: a relative name the search cannot find gives 0, an absolute path that
    // does not exist gives -1.
    EXPECT_EQ(files.getFileSize("no-such-file.png"), 0);
    EXPECT_EQ(files.getFileSize(root() + "missing"), -1);
    writeFile(dir.path() / "five", "12345");
    EXPECT_EQ(files.getFileSize(root() + "five"), 5);
}

// Existence is a regular file; the writable path is the one stored.
TEST_F(FileUtilsTest, PlainFilesExistAndTheWritablePathIsTheStoredOne) {
    writeFile(dir.path() / "f", "x");
    fs::create_directories(dir.path() / "folder");
    EXPECT_TRUE(files.isFileExist(root() + "f"));
    // A folder does not count as an existing file.
    EXPECT_FALSE(files.isFileExist(root() + "folder"));
    EXPECT_FALSE(files.isFileExist(root() + "missing"));
    // Nothing is stored until setWritablePath is called, so the getter returns an empty string.
    EXPECT_EQ(files.getWritablePath(), "");
    files.setWritablePath(root());
    EXPECT_EQ(files.getWritablePath(), root());
}

// Reports its deletion, and refuses its init when asked to.
class CountedFileUtils : public FileUtils {
public:
    CountedFileUtils(bool refuse, bool* gone) : _refuse(refuse), _gone(gone) {}
    // Lets the test see exactly when the instance machinery deletes this object.
    ~CountedFileUtils() override { *_gone = true; }

protected:
    // A refusal returns before the base init runs.
    bool init() override { return !_refuse && FileUtils::init(); }

private:
    bool _refuse;
    bool* _gone;
};

TEST(FileUtilsInstanceTest, InstalledInstanceServesUntilReplacedOrDestroyed) {
    // Starts from no installed instance, whatever earlier tests left behind.
    FileUtils::destroyInstance();
    FileUtils* plain = FileUtils::makeInstance();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(FileUtils::getInstance(), plain);
    EXPECT_EQ(plain->getSearchPaths(), std::vector<std::string>{""}); // init ran

    bool firstGone = false;
    auto* first = new CountedFileUtils(false, &firstGone);
    ASSERT_TRUE(FileUtils::setInstance(first));
    EXPECT_EQ(FileUtils::getInstance(), first);
    EXPECT_EQ(FileUtils::makeInstance(), first); // one is installed: none is made
    EXPECT_TRUE(FileUtils::setInstance(first)); // installed already: init does not run twice
    EXPECT_EQ(first->getSearchPaths(), std::vector<std::string>{""});

    bool refusedGone = false;
    // A refused instance is deleted at once and the one already installed stays in place.
    EXPECT_FALSE(FileUtils::setInstance(new CountedFileUtils(true, &refusedGone)));
    EXPECT_TRUE(refusedGone);
    EXPECT_FALSE(firstGone);
    EXPECT_EQ(FileUtils::getInstance(), first);

    bool secondGone = false;
    auto* second = new CountedFileUtils(false, &secondGone);
    ASSERT_TRUE(FileUtils::setInstance(second));
    // Installing a replacement deletes the previous instance.
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(FileUtils::getInstance(), second);

    FileUtils::destroyInstance();
    EXPECT_TRUE(secondGone);
    EXPECT_FALSE(Service<FileUtils>::get()); // none is made on demand
    EXPECT_EQ(dynamic_cast<CountedFileUtils*>(FileUtils::makeInstance()), nullptr); // a plain one again
    // Leaves nothing installed for later tests.
    FileUtils::destroyInstance();
}

TEST_F(FileUtilsTest, ThePopUpFlagIsEachInstancesOwn) {
    // Notification is on by default, and turning it off on one instance does not reach another.
    EXPECT_TRUE(files.isPopupNotify());
    files.setPopupNotify(false);
    EXPECT_FALSE(files.isPopupNotify());
    ProbeFileUtils next; // the file utilities a later start-up makes
    EXPECT_TRUE(next.isPopupNotify());
    EXPECT_FALSE(files.isPopupNotify());
    EXPECT_TRUE(next.fullPathForFilename("missing.png").empty()); // nothing shown, nothing cached
}

TEST_F(FileUtilsTest, SettersNormaliseTheirLists) {
    using List = std::vector<std::string>;
    files.setSearchPaths({"x"});
    // A non-empty entry gets a trailing slash, and an empty entry is appended when none is
    // present.
    EXPECT_EQ(files.getSearchPaths(), (List{"x/", ""}));
    files.setSearchPaths({});
    EXPECT_EQ(files.getSearchPaths(), (List{""}));
    files.setSearchPaths({"/abs", ""});
    // An explicit empty entry is kept where it stands and is not added a second time.
    EXPECT_EQ(files.getSearchPaths(), (List{"/abs/", ""}));

    files.setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(files.getSearchResolutionsOrder(), (List{"hd/", ""}));
    files.setSearchResolutionsOrder({"", "hd"});
    // The empty resolution keeps its given position instead of moving to the end.
    EXPECT_EQ(files.getSearchResolutionsOrder(), (List{"", "hd/"}));
    files.setSearchResolutionsOrder({});
    EXPECT_EQ(files.getSearchResolutionsOrder(), (List{""}));
    files.addSearchResolutionsOrder("sd", true);
    files.addSearchResolutionsOrder("ld/");
    // "sd" goes in front and "ld/" at the back, past the empty entry, and a slash that is already
    // there is not doubled.
    EXPECT_EQ(files.getSearchResolutionsOrder(), (List{"sd/", "", "ld/"}));
}

TEST_F(FileUtilsTest, AddingAResolutionOrderKeepsCachedAnswers) {
    writeFile(dir.path() / "a/x.png", "low");
    writeFile(dir.path() / "a/hd/x.png", "high");
    files.setSearchPaths({root() + "a"});
    EXPECT_EQ(files.fullPathForFilename("x.png"), root() + "a/x.png");
    files.addSearchResolutionsOrder("hd", true);
    // Adding a resolution keeps the remembered answer, so "hd" is not consulted yet.
    EXPECT_EQ(files.fullPathForFilename("x.png"), root() + "a/x.png");
    files.setSearchResolutionsOrder({"hd"});
    // Setting the whole order drops the remembered answer, so the "hd" copy now wins.
    EXPECT_EQ(files.fullPathForFilename("x.png"), root() + "a/hd/x.png");
}

TEST_F(FileUtilsTest, LookupDictionaryRenamesBeforeTheSearch) {
    writeFile(dir.path() / "a/real.png", "r");
    files.setSearchPaths({root() + "a"});
    ValueMap dict;
    dict["alias.png"] = Value("real.png");
    files.setFilenameLookupDictionary(dict);
    EXPECT_EQ(files.fullPathForFilename("alias.png"), root() + "a/real.png");
    // The rename happens first, then the name is placed in the folder of the relative file:
    // "sheets/ui.plist" gives "sheets/real.png". The "sheets" folder does not exist, so no
    // existence check decides this result.
    EXPECT_EQ(files.fullPathFromRelativeFile("alias.png", "sheets/ui.plist"), "sheets/real.png");
    // A relative file with no folder leaves the renamed name bare.
    EXPECT_EQ(files.fullPathFromRelativeFile("b.png", "ui.plist"), "b.png");
    // A file that is no property list changes nothing.
    files.loadFilenameLookupDictionaryFromFile("real.png");
    EXPECT_EQ(files.fullPathForFilename("alias.png"), root() + "a/real.png");
}

TEST_F(FileUtilsTest, ReadersGiveTextBytesAndNullForEmptyOrMissing) {
    writeFile(dir.path() / "nul.txt", std::string("ab\0cd", 5));
    writeFile(dir.path() / "empty", "");
    const std::string nul = root() + "nul.txt";

    // The string reader stops at the first NUL, while the data reader keeps all five bytes.
    EXPECT_EQ(files.getStringFromFile(nul), "ab");
    const Data bytes = files.getDataFromFile(nul);
    ASSERT_EQ(bytes.getSize(), 5);
    EXPECT_EQ(std::memcmp(bytes.getBytes(), "ab\0cd", 5), 0);

    std::int64_t size = -7;
    // The buffer comes from the C allocator and is released with std::free; the -7 shows that the
    // size is written.
    unsigned char* buffer = files.getFileData(nul, "rb", &size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, 5);
    std::free(buffer);

    // An empty file reads as null Data, not as an empty buffer.
    EXPECT_TRUE(files.getDataFromFile(root() + "empty").isNull());
    EXPECT_TRUE(files.getDataFromFile("").isNull());
    EXPECT_TRUE(files.getDataFromFile(root() + "missing").isNull());
    EXPECT_EQ(files.getStringFromFile(root() + "missing"), "");
}

TEST_F(FileUtilsTest, FoldersAndFifosReadAsNull) {
    const std::string fifo = root() + "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Covers the root with its trailing slash, a plain subfolder and a named pipe. Opening the
    // pipe for a blocking read would wait for a writer that never comes, so this loop finishes
    // only if the pipe is not read that way.
    for (const std::string& path : {root(), root() + "sub", fifo}) {
        SCOPED_TRACE(path);
        fs::create_directories(dir.path() / "sub");
        EXPECT_TRUE(files.getDataFromFile(path).isNull());
        EXPECT_EQ(files.getStringFromFile(path), "");
        std::int64_t size = -1;
        EXPECT_EQ(files.getFileData(path, "rb", &size), nullptr);
        // Even on refusal the size output is reset, here from -1 to 0.
        EXPECT_EQ(size, 0);
    }
}

TEST_F(FileUtilsTest, DirectoriesAreMadeRemovedAndRenamed) {
    const std::string deep = root() + "a/b/c";
    // Every missing intermediate folder is made, and a second call on an existing folder still
    // succeeds.
    EXPECT_TRUE(files.createDirectory(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(files.isDirectoryExist(deep));
    EXPECT_TRUE(files.createDirectory(deep)); // already there

    // A name without a separator is made too, in the current folder.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_TRUE(files.createDirectory("single"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "single"));
    // Restores the process's current folder so that other tests are not affected.
    fs::current_path(previous);

    // A file in the way is a failure, not a success.
    writeFile(dir.path() / "file", "x");
    // A regular file standing at the path, or anywhere along it, makes creation fail.
    EXPECT_FALSE(files.createDirectory(root() + "file/sub"));
    EXPECT_FALSE(files.createDirectory(root() + "file"));

    // Removal needs the trailing "/" and does not follow links out of the tree.
    fs::create_directories(dir.path() / "outside");
    writeFile(dir.path() / "outside/keep", "k");
    writeFile(dir.path() / "a/b/c/f", "f");
    // A link inside the tree that points at a folder outside it; "outside/keep" must survive the
    // removal.
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "a/link");
    EXPECT_FALSE(files.removeDirectory(root() + "a"));
    EXPECT_TRUE(fs::exists(dir.path() / "a"));
    EXPECT_TRUE(files.removeDirectory(root() + "a/"));
    EXPECT_FALSE(fs::exists(dir.path() / "a"));
    EXPECT_TRUE(fs::exists(dir.path() / "outside/keep"));
    EXPECT_FALSE(files.removeDirectory(""));

    // The folder and the two names are joined as they stand, so the folder needs its own trailing
    // slash.
    EXPECT_TRUE(files.renameFile(root() + "outside/", "keep", "kept"));
    EXPECT_TRUE(fs::exists(dir.path() / "outside/kept"));
    EXPECT_FALSE(files.renameFile(root() + "outside", "kept", "again")); // no separator is added
    EXPECT_TRUE(files.removeFile(root() + "outside/kept"));
    // Removing a file that is already gone reports failure.
    EXPECT_FALSE(files.removeFile(root() + "outside/kept"));
}

// A ZIP made with minizip: "stored.txt" kept as is, "packed.txt" deflated.
const std::string kStored = "plain stored entry";
// A long run of one byte, so the deflated data is far shorter than the content.
const std::string kPacked(4000, 'z');

// An ASSERT failure here ends only this helper, but the failure is still recorded against the
// calling test.
void makeZip(const std::string& path) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    const std::pair<const char*, const std::string*> entries[] = {{"stored.txt", &kStored}, {"packed.txt", &kPacked}};
    for (const auto& [name, content] : entries) {
        // Method 0 stores the content as it is; the entry is chosen by comparing against the
        // address of kStored.
        const int method = content == &kStored ? 0 : Z_DEFLATED;
        ASSERT_EQ(
            zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, method, Z_DEFAULT_COMPRESSION),
            ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, content->data(), static_cast<unsigned>(content->size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

TEST_F(FileUtilsTest, ZipEntriesReadByExactName) {
    const std::string zipPath = root() + "good.zip";
    makeZip(zipPath);
    for (const auto& [name, content] : {std::pair{"stored.txt", kStored}, std::pair{"packed.txt", kPacked}}) {
        SCOPED_TRACE(name);
        std::int64_t size = 0;
        unsigned char* bytes = files.getFileDataFromZip(zipPath, name, &size);
        ASSERT_NE(bytes, nullptr);
        // The returned size bounds the copy, since the buffer is not terminated.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(size)), content);
        std::free(bytes);
    }
    struct Case {
        const char* name;
        std::string zip;
        const char* entry;
    };
    // Each miss must return null and reset the size from 99 to 0.
    const Case misses[] = {{"no archive path", "", "stored.txt"},
                           {"missing archive", root() + "none.zip", "stored.txt"},
                           {"missing entry", zipPath, "other.txt"},
                           {"case differs", zipPath, "STORED.txt"},
                           {"not a zip", root() + "nul.txt", "stored.txt"}};
    // Written after the table is built, but only its existence at read time matters.
    writeFile(dir.path() / "nul.txt", "not a zip at all");
    for (const Case& c : misses) {
        SCOPED_TRACE(c.name);
        std::int64_t size = 99;
        EXPECT_EQ(files.getFileDataFromZip(c.zip, c.entry, &size), nullptr);
        EXPECT_EQ(size, 0);
    }
}

// Offset of the first occurrence of text in bytes.
std::size_t offsetOf(const std::string& bytes, const std::string& text) {
    // Records a failure when the text is absent but still returns what find gave.
    const std::size_t at = bytes.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return at;
}

// Writes a 32-bit field in little-endian order, as ZIP headers store it: 100 becomes the bytes
// 0x64, 0, 0, 0.
void putLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

TEST_F(FileUtilsTest, DamagedZipEntriesFailClearly) {
    const std::string zipPath = root() + "good.zip";
    makeZip(zipPath);
    const std::string good = readFile(zipPath);
    const std::string centralSig("PK\x01\x02", 4);
    // Central directory records, in entry order: stored.txt first, packed.txt second.
    const std::size_t central1 = offsetOf(good, centralSig);
    // Searching resumes past the first signature, so the second match is the record for
    // packed.txt.
    const std::size_t central2 = good.find(centralSig, central1 + 4);
    // The first copy of the content is the stored entry's data; the central records that follow
    // hold no content.
    const std::size_t storedData = good.find(kStored);
    const std::string localSig("PK\x03\x04", 4);
    const std::size_t local1 = offsetOf(good, localSig);
    const std::size_t local2 = good.find(localSig, local1 + 4);

    struct Case {
        const char* name;
        const char* entry;
        std::string bytes;
    };
    std::vector<Case> cases;
    // Keeping only the first half cuts off the central directory at the end of the file.
    cases.push_back({"truncated archive", "packed.txt", good.substr(0, good.size() / 2)});
    {
        std::string b = good;
        b[storedData + 3] ^= 0x55; // stored bytes changed: CRC no longer matches
        cases.push_back({"stored entry corrupted", "stored.txt", b});
    }
    {
        std::string b = good;
        const std::size_t packed = good.find("packed.txt") + 10; // data follows the local header's name
        // Inverts ten bytes, starting from the third byte of the deflated data.
        for (std::size_t i = packed + 2; i < packed + 12; ++i) {
            b[i] = static_cast<char>(~b[i]);
        }
        cases.push_back({"deflated entry corrupted", "packed.txt", b});
    }
    {
        std::string b = good;
        // Both headers claim more than there is: the read comes up short.
        putLe32(b, local1 + 22, static_cast<std::uint32_t>(kStored.size() + 10));
        putLe32(b, central1 + 24, static_cast<std::uint32_t>(kStored.size() + 10));
        cases.push_back({"size larger than the data", "stored.txt", b});
    }
    {
        std::string b = good;
        // Both headers claim less: the CRC over the part read fails.
        putLe32(b, local2 + 22, 100);
        putLe32(b, central2 + 24, 100);
        cases.push_back({"size smaller than the data", "packed.txt", b});
    }
    {
        std::string b = good;
        // Only the central record is changed here; the local header keeps its true size.
        putLe32(b, central2 + 24, 0xF0000000u); // far above the cap: refused before any allocation
        cases.push_back({"absurd size", "packed.txt", b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root() + "bad.zip";
        // Every case overwrites the same path, so each read sees only that case's bytes.
        writeFile(path, c.bytes);
        std::int64_t size = 99;
        unsigned char* bytes = files.getFileDataFromZip(path, c.entry, &size);
        EXPECT_EQ(bytes, nullptr);
        EXPECT_EQ(size, 0);
        // The result is freed in case a damaged archive is ever read, which std::free allows even
        // when it is null.
        std::free(bytes);
    }
}

} // namespace
} // namespace gale

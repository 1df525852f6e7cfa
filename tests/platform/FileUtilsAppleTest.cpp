/*
 * Checks the platform file utilities against two temporary folders, one set as the resource root
 * and one as the data folder. Before each test the fixture sets both static paths and then
 * installs a fresh instance. After each test the instance is destroyed and both paths are cleared,
 * so no test sees another's roots. The tests cover name lookup under the resource root, the
 * writable folder and its environment fallback, and the Application installing these utilities in
 * place of core's.
 */
#include "platform/linux/FileUtilsApple.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include "platform/linux/Application.h"

#include <cstdlib>
#include <string>

namespace gale {
namespace {

namespace fs = std::filesystem;

using test::writeFile;

// The concrete class with its protected lookups opened for the tests.
struct OpenFileUtils : FileUtilsApple {
    using FileUtilsApple::getFullPathForDirectoryAndFilename;
    using FileUtilsApple::isFileExistInternal;
};

class FileUtilsAppleTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtilsApple::setResourceRoot(resources.path().string());
        FileUtilsApple::setDataDirectory(data.file("data"));
        ASSERT_TRUE(FileUtils::setInstance(new FileUtilsApple()));
        files = FileUtils::getInstance();
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        FileUtilsApple::setResourceRoot("");
        FileUtilsApple::setDataDirectory("");
    }
    // Absolute path of a name under the resource root.
    std::string res(const std::string& name) const { return resources.path().string() + "/" + name; }

    test::TempDir resources;
    test::TempDir data;
    FileUtils* files = nullptr;
};

TEST_F(FileUtilsAppleTest, ThePackageIsTheResourceFolder) {
    writeFile(resources.path() / "fonts/a.ttf", "font");
    writeFile(resources.path() / "a.png", "png");
    OpenFileUtils probe;
    EXPECT_FALSE(probe.isFileExistInternal(""));
    EXPECT_TRUE(probe.isFileExistInternal("fonts/a.ttf"));
    EXPECT_TRUE(probe.isFileExistInternal("a.png"));
    EXPECT_FALSE(probe.isFileExistInternal("fonts/")); // a folder is not a resource
    // An absolute path inside the root is found as well.
    EXPECT_TRUE(probe.isFileExistInternal(res("a.png")));
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename("fonts/", "a.ttf"), res("fonts/a.ttf"));
    // An empty folder means the root itself, where no a.ttf exists.
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename("", "a.ttf"), "");
    // An absolute folder is joined without a separator.
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename(res("fonts/"), "a.ttf"), res("fonts/a.ttf"));
    // res("fonts") plus "a.ttf" is .../fontsa.ttf, which does not exist yet; once it is written,
    // the same call finds it.
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename(res("fonts"), "a.ttf"), "");
    writeFile(resources.path() / "fontsa.ttf", "x");
    EXPECT_EQ(probe.getFullPathForDirectoryAndFilename(res("fonts"), "a.ttf"), res("fontsa.ttf"));

    EXPECT_EQ(files->fullPathForFilename("fonts/a.ttf"), res("fonts/a.ttf"));
    EXPECT_EQ(files->getStringFromFile("a.png"), "png");
}

TEST_F(FileUtilsAppleTest, WritableFolderIsMadeAndIgnoresSetWritablePath) {
    // The writable path stays the data folder plus a trailing slash, whatever setWritablePath is
    // given, and the folder is created.
    files->setWritablePath("/elsewhere/");
    EXPECT_EQ(files->getWritablePath(), data.file("data") + "/");
    EXPECT_TRUE(fs::is_directory(data.file("data")));

    // With no data folder the path falls back to XDG_DATA_HOME plus the program's folder, made
    // with owner-only permissions; the variable is restored afterwards.
    FileUtilsApple::setDataDirectory("");
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", data.file("xdg").c_str(), 1);
    EXPECT_EQ(files->getWritablePath(), data.file("xdg") + "/tarrowind/");
    EXPECT_TRUE(fs::is_directory(data.file("xdg") + "/tarrowind"));
    EXPECT_EQ(fs::status(data.file("xdg") + "/tarrowind").permissions() & fs::perms::all, fs::perms::owner_all);
    saved ? ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

// The application object installs the platform's file utilities; before it, core's plain ones answer
// (relative names from the current folder, not the resource folder).
TEST_F(FileUtilsAppleTest, TheApplicationInstallsThePlatformFileUtils) {
    writeFile(resources.path() / "only-in-resources.png", "png");
    // With no instance, makeInstance builds core's kind, which cannot see a file that is only
    // under the resource root.
    FileUtils::destroyInstance();
    EXPECT_EQ(dynamic_cast<FileUtilsApple*>(FileUtils::makeInstance()), nullptr);
    EXPECT_EQ(FileUtils::getInstance()->fullPathForFilename("only-in-resources.png"), "");

    // Constructing the application is what installs the platform instance; the overrides are there
    // only so it can be made.
    struct App : Application {
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    files = FileUtils::getInstance();
    EXPECT_NE(dynamic_cast<FileUtilsApple*>(files), nullptr);
    EXPECT_EQ(files->fullPathForFilename("only-in-resources.png"), res("only-in-resources.png"));
    EXPECT_EQ(files->getWritablePath(), data.file("data") + "/");
}

} // namespace
} // namespace gale

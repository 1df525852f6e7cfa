/*
 * Works out where resources are read from and where data is written, each either from a file-scope
 * override or from a default. The instance copies the resource root when it is built;
 * setResourceRoot changes the override and also updates and purges the live FileUtils service. The
 * data folder is static and needs no instance: it is computed at every call and made when missing.
 */
#include "platform/linux/FileUtilsApple.h"

#include "core/FileIO.h"
#include "core/Services.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace gale {

namespace {

std::string s_resourceRootOverride;  // absolute, ending with "/"; empty: beside the executable
std::string s_dataDirectoryOverride; // ending with "/"; empty: the XDG data folder

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

std::string absoluteFolder(const std::string& directory) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(directory, error);
    // When the absolute path cannot be formed, the name is kept as given.
    return withSlash(error ? directory : absolute.string());
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string defaultResourceRoot() {
    std::error_code error;
    // The executable's real path is read through /proc; if that fails, "resources" is taken from
    // the current folder.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return absoluteFolder("resources");
    }
    return withSlash((executable.parent_path() / "resources").string());
}

std::string defaultDataDirectory() {
    // $XDG_DATA_HOME counts only when absolute, as the base-directory rules say.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Example: XDG_DATA_HOME=/x gives "/x/tarrowind/"; a relative value is ignored.
    if (dataHome != nullptr && dataHome[0] == '/') {
        return withSlash(dataHome) + "tarrowind/";
    }
    const char* home = std::getenv("HOME");
    // A HOME that is unset or empty falls back to "/tmp/.local/share/tarrowind/".
    return withSlash(home != nullptr && home[0] != 0 ? home : "/tmp") + ".local/share/tarrowind/";
}

} // namespace

FileUtilsApple::FileUtilsApple() : _resourceRoot(getResourceRoot()) {}

FileUtilsApple::~FileUtilsApple() = default;

void FileUtilsApple::setResourceRoot(const std::string& directory) {
    s_resourceRootOverride = directory.empty() ? std::string() : absoluteFolder(directory);
    if (auto* live = dynamic_cast<FileUtilsApple*>(Service<FileUtils>::get())) {
        live->_resourceRoot = getResourceRoot();
        live->purgeCachedEntries();
    }
}

std::string FileUtilsApple::getResourceRoot() {
    return s_resourceRootOverride.empty() ? defaultResourceRoot() : s_resourceRootOverride;
}

void FileUtilsApple::setDataDirectory(const std::string& directory) {
    // An empty name stays empty, which selects the default folder again.
    s_dataDirectoryOverride = withSlash(directory);
}

std::string FileUtilsApple::getDataDirectory() {
    const std::string folder = s_dataDirectoryOverride.empty() ? defaultDataDirectory() : s_dataDirectoryOverride;
    struct stat info {};
    // The folder is made with mode 0700 whenever stat fails, whatever the reason.
    if (::stat(folder.c_str(), &info) != 0) {
        makeDirectories(folder, 0700);
    }
    return folder;
}

std::string FileUtilsApple::getWritablePath() const {
    return getDataDirectory();
}

bool FileUtilsApple::isFileExistInternal(const std::string& filename) const {
    if (filename.empty()) {
        return false;
    }
    // Example: "img/a.png" is checked as the resource root followed by "img/a.png".
    return isRegularFile(isAbsolutePath(filename) ? filename : _resourceRoot + filename);
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    std::string path =
        isAbsolutePath(directory) ? directory + filename : _resourceRoot + withSlash(directory) + filename;
    return isRegularFile(path) ? path : std::string();
}

} // namespace gale

// FileUtilsApple - the platform's file utilities: what is Linux's about files. The "package" is a
// read-only resource folder (beside the executable, or the one named with setResourceRoot); the
// writable folder is the program's data folder under $XDG_DATA_HOME. Everything else (lookup, reads,
// property lists) is core's FileUtils. The application object installs one at start-up
// (FileUtils::setInstance). Depends on core.
#pragma once

#include "core/FileUtils.h"

#include <string>

namespace gale {

class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    /// Names the resource folder (the program's --resources option); a relative folder is taken from
    /// the current folder. An empty name goes back to "resources/" beside the executable. The live
    /// instance, if any, switches at once and forgets its remembered paths.
    static void setResourceRoot(const std::string& directory);
    /// The resource folder in force, absolute and ending with "/".
    static std::string getResourceRoot();

    /// Names the writable folder (the program's --data-dir option, and tests); empty goes back to
    /// $XDG_DATA_HOME/tarrowind/ (default ~/.local/share/tarrowind/).
    static void setDataDirectory(const std::string& directory);
    /// The writable folder in force, ending with "/", made (mode 0700) when missing. Needs no instance.
    static std::string getDataDirectory();

    /// getDataDirectory(), computed at every call; a path stored with setWritablePath is not used.
    std::string getWritablePath() const override;
    /// The resource folder that relative names are read from.
    const std::string& getDefaultResourceRootPath() const override { return _resourceRoot; }

protected:
    /// "" is false; an absolute path must be a regular file; a relative one a regular file in the package.
    bool isFileExistInternal(const std::string& filename) const override;
    /// An absolute directory is joined to filename with nothing between them; a relative one is looked
    /// up in the package. "" when no regular file is there.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    std::string _resourceRoot; // the package: absolute, ending with "/"
};

} // namespace gale

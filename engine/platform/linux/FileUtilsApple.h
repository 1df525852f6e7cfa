// FileUtilsApple - the one concrete file-utilities class. The "package" is a read-only resource folder
// (beside the executable, or the one named with setResourceRoot); the writable folder is the
// program's data folder under $XDG_DATA_HOME; property lists are XML, read and written here.
// Depends on core; tinyxml2 stays inside the sources.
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

    /// The XML property list at the resolved name as a dictionary. Missing, unreadable, broken or of
    /// another root kind: an empty map (a broken file is logged once).
    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    /// Writes dict as an XML property list to fullPath atomically. False, with the old file kept, when
    /// any step fails.
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

protected:
    /// "" is false; an absolute path must be a regular file; a relative one a regular file in the package.
    bool isFileExistInternal(const std::string& filename) const override;
    /// An absolute directory is joined to filename with nothing between them; a relative one is looked
    /// up in the package. "" when no regular file is there.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    bool readPropertyList(const std::string& filename, Value& root);

    std::string _resourceRoot; // the package: absolute, ending with "/"
};

} // namespace gale

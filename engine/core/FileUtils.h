// FileUtils - the engine's one gateway to the file system: turns short resource names into full paths
// through search paths, resolution-order directories and a lookup dictionary (remembering each answer),
// reads files as text, bytes or one ZIP entry, reads and writes XML property lists, and makes, removes and
// renames files and folders. On its own it works on the plain file system: a name exists when it is a
// regular file, relative to the current folder. A platform refines the lookup (its resource folder, its
// writable folder) in a subclass that it installs with setInstance at start-up. Main thread only; depends
// on core, POSIX, minizip and tinyxml2 (inside the sources).
#pragma once

#include "core/Data.h"
#include "core/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gale {

class FileUtils {
public:
    /// Hashes names as strings or string views alike, so the remembered paths can be asked by a view.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    /// Requested names and the full paths found for them.
    using FullPathCache = std::unordered_map<std::string, std::string, NameHash, std::equal_to<>>;

    /// Largest ZIP entry getFileDataFromZip accepts (its size comes from the archive's header).
    static constexpr std::int64_t kMaxZipEntrySize = 128 * 1024 * 1024;

    /// The process-wide instance, installed with setInstance or made by makeInstance at start-up.
    static FileUtils* getInstance();
    /// Installs a plain FileUtils unless one is installed; the installed one (null when init fails).
    static FileUtils* makeInstance();
    /// Installs instance as the process-wide one. The FileUtils class takes ownership: init runs on it,
    /// and destroyInstance (or the next setInstance) deletes it. When init fails the instance is deleted,
    /// the result is false and nothing changes. Any instance installed before is deleted, so pointers to it
    /// must be dropped: install before anything reads files. Null deletes the installed one, as
    /// destroyInstance does.
    static bool setInstance(FileUtils* instance);
    /// Deletes the instance, if there is one, and clears the pointer.
    static void destroyInstance();

    virtual ~FileUtils();

    /// Forgets every remembered full path.
    virtual void purgeCachedEntries();

    /// The file's text up to its first zero byte; "" when it cannot be read or is empty.
    virtual std::string getStringFromFile(const std::string& filename);
    /// The file's bytes; null Data when it cannot be read, is empty or is not a regular file.
    virtual Data getDataFromFile(const std::string& filename);
    /// The whole file in a malloc'd buffer the caller frees with `free`, and its length in *size.
    /// Null with *size 0 when it cannot be read, is empty or is not a regular file (a folder, a FIFO).
    /// The file is always opened read-only; `mode` is accepted for callers that pass an fopen mode.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, std::int64_t* size);
    /// One entry of a ZIP archive (exact name) in a malloc'd buffer the caller frees, its length in
    /// *size. The archive path is used as given. Null with *size 0 when the archive or entry is missing,
    /// empty, larger than kMaxZipEntrySize, truncated or fails its CRC check.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              std::int64_t* size);

    /// The full path of a resource name: "" for "" and for a name no search finds; an absolute name as
    /// given. Found names are remembered under the name as requested.
    virtual std::string fullPathForFilename(const std::string& filename) const;
    /// The full path fullPathForFilename gives for the name, kept among the remembered full paths and
    /// handed out from there: asking again for a remembered name builds no string. The reference stays
    /// valid until the remembered paths are forgotten (search paths, resolutions or lookup dictionary
    /// set, a purge) or the instance goes. "" (nothing kept) when no search finds the name.
    const std::string& keptFullPathForFilename(std::string_view filename) const;
    /// Installs the "filenames" dictionary of a lookup-dictionary property list whose "metadata"
    /// "version" is 1; a file that is missing, of another version or of another shape changes nothing.
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    /// The relative file's folder (through its last "/") followed by the looked-up filename.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);
    /// Each entry gets a trailing "/"; "" is appended when no entry was empty.
    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    /// Adds one entry first or last; remembered full paths stay.
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    /// Relative paths are prefixed with the default resource root; each entry gets a trailing "/"; the
    /// root is appended when no entry equals it.
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;

    /// The folder the program may write, ending with "/". Here: the path stored with setWritablePath ("" when
    /// none was); a platform names its own folder.
    virtual std::string getWritablePath() const;
    /// Requested names and the full paths found for them, as cached by the lookup.
    const FullPathCache& getFullPathCache() const { return _fullPathCache; }
    /// The package's resource folder as the platform set it ("" when none), ending with "/".
    virtual const std::string& getDefaultResourceRootPath() const { return _defaultResRootPath; }
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    /// The XML property list at the resolved name as a dictionary. Missing, unreadable, broken or of
    /// another root kind: an empty map (a broken file is logged once).
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    /// The same for the bytes of a property list.
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    /// Writes dict as an XML property list to fullPath atomically. False, with the old file kept, when
    /// any step fails.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    /// The XML property list at the resolved name as an array; empty as for getValueMapFromFile.
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    /// True exactly when the first character is "/".
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    /// Makes the folder and every missing parent; true only when the folder exists afterwards. Folders
    /// made before a failure stay.
    virtual bool createDirectory(const std::string& path);
    /// Removes a folder tree depth first without following links; the path must end with "/".
    virtual bool removeDirectory(const std::string& path);
    virtual bool removeFile(const std::string& filepath);
    /// Renames path+oldname to path+newname (plain concatenation, no separator added).
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    /// Size in bytes; 0 for a relative name no search finds, -1 when stat fails.
    virtual std::int64_t getFileSize(const std::string& filepath);

protected:
    FileUtils();

    /// Adds the default resource root as the search path and "" as the resolution order.
    virtual bool init();
    /// The name the lookup dictionary gives for filename, else filename.
    virtual std::string getNewFilename(const std::string& filename) const;
    /// "" is false; otherwise the path (relative to the current folder) must be a regular file.
    virtual bool isFileExistInternal(const std::string& filename) const;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    /// Looks for filename's own folder part + resolutionDirectory inside searchPath.
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    /// directory (with a "/" added when missing) + filename when that exists, else "".
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    /// As fullPathForFilename, but a result equal to the name itself counts as not found ("").
    virtual std::string searchFullPathForFilename(const std::string& filename) const;

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrder; // each "" or ending in "/"
    std::vector<std::string> _searchPaths;            // each "" or ending in "/"
    std::string _defaultResRootPath;
    // Written by lookups, hence mutable: const queries such as isDirectoryExist remember what they find.
    mutable FullPathCache _fullPathCache;
    std::string _writablePath;

private:
    Data getData(const std::string& filename, bool forString);
    bool readPropertyList(const std::string& filename, Value& root);

    bool _popupNotify = true; // whether a file not found would be shown (nothing is shown on this platform)
};

} // namespace gale

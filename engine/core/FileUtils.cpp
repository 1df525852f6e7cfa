/*
 * Resolves relative file names to full paths and reads the files they name: whole files, text, raw
 * buffers, zip entries and property lists, plus helpers for folders and files. A name is first
 * mapped through the lookup dictionary, then tried under each search path with each resolution
 * folder in turn; the first existing regular file wins and is remembered in a cache keyed by the
 * name as asked. Replacing the search paths, the resolution order or the lookup dictionary clears
 * that cache. Reads go through readRegularFile and hold malloc'd memory in Buffer, so every
 * failing return frees it. One instance is installed as a service, and init must succeed before it
 * is kept.
 */
#include "core/FileUtils.h"

#include "core/FileIO.h"
#include "core/Log.h"
#include "core/Services.h"
#include "core/internal/PropertyList.h"

#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace gale {


namespace {

// Frees with std::free because readRegularFile and the zip reader allocate with malloc; release()
// hands the memory to the caller only on success.
struct MallocFree {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char, MallocFree>;

// Closes the archive on every return path of getFileDataFromZip, including the early failures.
struct UnzCloser {
    void operator()(void* zip) const { unzClose(static_cast<unzFile>(zip)); }
};
using UnzHandle = std::unique_ptr<void, UnzCloser>;

// minizip's own file functions, but the archive opened read-only and close-on-exec.
voidpf openArchive(voidpf, const void* path, int mode) {
    // Any mode asking for writing gets null, so unzOpen2_64 fails and openZip answers an empty
    // handle rather than ever creating or changing an archive.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
        return nullptr;
    }
    return std::fopen(static_cast<const char*>(path), "rbe");
}

// Starts from minizip's default stdio functions and swaps only the open, so reading, seeking and
// closing stay the library's own.
UnzHandle openZip(const std::string& path) {
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = openArchive;
    return UnzHandle(unzOpen2_64(path.c_str(), &functions));
}

Buffer readRegular(const std::string& path, std::size_t spare, std::int64_t* size) {
    return Buffer(readRegularFile(path, spare, size));
}

// nftw with FTW_DEPTH visits a folder's contents before the folder, so remove() empties each
// folder before deleting it; a nonzero return stops the walk and becomes nftw's result.
int removeDirectoryCallback(const char* path, const struct stat*, int, struct FTW*) {
    const int result = ::remove(path);
    if (result != 0) {
        log("Fail to remove: %s ", path);
    }
    return result;
}

} // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

FileUtils* FileUtils::getInstance() { return Service<FileUtils>::made("FileUtils"); }

// Creates an instance only when none is installed; if allocation fails or init refuses, the answer
// is whatever was installed before, possibly null.
FileUtils* FileUtils::makeInstance() {
    if (!Service<FileUtils>::get()) {
        if (auto* utils = new (std::nothrow) FileUtils()) {
            setInstance(utils);
        }
    }
    return Service<FileUtils>::get();
}

// Installing the object already in place returns early so init does not run twice and push the
// default root again; on a failed init the new object is deleted, so the caller must not touch it
// afterwards.
bool FileUtils::setInstance(FileUtils* instance) {
    if (instance != nullptr && instance == Service<FileUtils>::get()) {
        return true; // installed already; init ran then
    }
    if (instance != nullptr && !instance->init()) {
        log("FILEUTILS: the file utilities to install did not initialise; kept the ones in place");
        delete instance;
        return false;
    }
    Service<FileUtils>::install("FileUtils", instance);
    return true;
}

void FileUtils::destroyInstance() { Service<FileUtils>::destroy(); }

// Seeds the search with the default root and an empty resolution entry, which means the file sits
// directly in the search folder.
bool FileUtils::init() {
    _searchPaths.push_back(_defaultResRootPath);
    _searchResolutionsOrder.emplace_back("");
    return true;
}

void FileUtils::purgeCachedEntries() {
    _fullPathCache.clear();
}

// Resolves through this object rather than the singleton, so that a lookup never creates the singleton
// and an object's reads agree with its own lookups.
Data FileUtils::getData(const std::string& filename, bool forString) {
    // For text one spare byte is asked for, so a 5-byte file gets a 6-byte buffer and buffer[5]
    // holds the terminator; the Data size stays 5.
    Data result;
    if (filename.empty()) {
        return result;
    }
    const std::string fullPath = fullPathForFilename(filename);
    std::int64_t size = 0;
    Buffer buffer = readRegular(fullPath, forString ? 1 : 0, &size);
    if (!buffer) {
        return result;
    }
    if (forString) {
        buffer.get()[size] = 0;
    }
    result.fastSet(buffer.release(), size);
    return result;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    const Data data = getData(filename, true);
    if (data.isNull()) {
        return {};
    }
    // getData put a zero byte after the content, so the text ends at the first zero byte either way.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    return getData(filename, false);
}

// The mode is ignored; *size is set to 0 first, so every failure reports 0, and a null size is
// allowed.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* /*mode*/, std::int64_t* size) {
    std::int64_t ignored = 0;
    std::int64_t* out = size != nullptr ? size : &ignored;
    *out = 0;
    if (filename.empty()) {
        return nullptr;
    }
    return readRegular(fullPathForFilename(filename), 0, out).release();
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             std::int64_t* size) {
    std::int64_t ignored = 0;
    std::int64_t* out = size != nullptr ? size : &ignored;
    *out = 0;
    if (zipFilePath.empty()) {
        return nullptr;
    }
    UnzHandle zip = openZip(zipFilePath);
    if (!zip) {
        return nullptr;
    }
    // The 1 asks for a case-sensitive match of the entry name.
    if (unzLocateFile(zip.get(), filename.c_str(), 1) != UNZ_OK) {
        return nullptr;
    }
    char entryName[260];
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip.get(), &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) != UNZ_OK) {
        return nullptr;
    }
    // An empty entry answers null, as an empty file does in readRegularFile.
    if (info.uncompressed_size == 0) {
        return nullptr;
    }
    // The size comes from the archive, which may come from the network: never trust it with memory.
    if (info.uncompressed_size > static_cast<ZPOS64_T>(kMaxZipEntrySize)) {
        log("FILEUTILS: [%s] entry %s claims %llu bytes, more than allowed", zipFilePath.c_str(), filename.c_str(),
            static_cast<unsigned long long>(info.uncompressed_size));
        return nullptr;
    }
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK) {
        log("FILEUTILS: [%s] cannot open entry %s", zipFilePath.c_str(), filename.c_str());
        return nullptr;
    }
    const auto length = static_cast<std::size_t>(info.uncompressed_size);
    Buffer buffer(static_cast<unsigned char*>(std::malloc(length)));
    std::size_t total = 0;
    // When malloc failed the loop is skipped and the logged status shows an internal error rather
    // than OK.
    int status = buffer ? UNZ_OK : UNZ_INTERNALERROR;
    while (buffer && total < length) {
        status = unzReadCurrentFile(zip.get(), buffer.get() + total, static_cast<unsigned>(length - total));
        // Zero means the entry ended, a negative value an error; either way the loop stops and the
        // length check below catches a short read.
        if (status <= 0) {
            break;
        }
        total += static_cast<std::size_t>(status);
    }
    // Closing checks the CRC once the whole entry was read.
    const int closeStatus = unzCloseCurrentFile(zip.get());
    if (!buffer || total != length || closeStatus != UNZ_OK) {
        log("FILEUTILS: [%s] entry %s is damaged or truncated (read %zu of %zu bytes, status %d/%d)",
            zipFilePath.c_str(), filename.c_str(), total, length, status, closeStatus);
        return nullptr;
    }
    *out = static_cast<std::int64_t>(length);
    return buffer.release();
}

// An absolute name comes back unchecked even if missing. Search paths are the outer loop, so every
// resolution of the first path is tried before the second: with paths ["/res/"] and resolutions
// ["hd/", ""], "ui/a.png" tries "/res/ui/hd/a.png" then "/res/ui/a.png". Misses are not cached, so
// each later call searches again.
std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) {
        return {};
    }
    if (isAbsolutePath(filename)) {
        return filename;
    }
    if (const auto cached = _fullPathCache.find(filename); cached != _fullPathCache.end()) {
        return cached->second;
    }
    const std::string newName = getNewFilename(filename);
    for (const std::string& searchPath : _searchPaths) {
        for (const std::string& resolution : _searchResolutionsOrder) {
            std::string fullPath = getPathForFilename(newName, resolution, searchPath);
            if (!fullPath.empty()) {
                _fullPathCache.insert_or_assign(filename, fullPath);
                return fullPath;
            }
        }
    }
    (void)isPopupNotify(); // nothing is shown on this platform
    return {};
}

// The answer is a reference into the cache, so anything that clears the cache (purgeCachedEntries,
// setSearchPaths and the like) leaves a held reference dangling.
const std::string& FileUtils::keptFullPathForFilename(std::string_view filename) const {
    static const std::string kNotFound;
    if (const auto kept = _fullPathCache.find(filename); kept != _fullPathCache.end()) {
        return kept->second;
    }
    std::string name(filename);
    std::string fullPath = fullPathForFilename(name);
    if (fullPath.empty()) {
        return kNotFound; // not kept: the file may appear later
    }
    // The lookup remembered a relative name already; an absolute one (or a platform's own answer)
    // is remembered here, so the reference always points into the cache.
    return _fullPathCache.insert_or_assign(std::move(name), std::move(fullPath)).first->second;
}

// Expects a dictionary holding "metadata" with version 1 and "filenames"; any other shape is
// ignored silently and the current dictionary stays.
void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return;
    }
    const ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty()) {
        return;
    }
    // A file of another shape (metadata or filenames missing or not dictionaries) has nothing usable.
    const auto metadata = dict.find("metadata");
    const auto filenames = dict.find("filenames");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP || filenames == dict.end() ||
        filenames->second.getType() != Value::Type::MAP) {
        return;
    }
    const ValueMap& meta = metadata->second.asValueMap();
    const auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1) {
        return;
    }
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // Cached paths were resolved through the old mappings, so they are dropped; the address check
    // lets a caller pass the object's own dictionary just to clear the cache.
    _fullPathCache.clear();
    if (&filenameLookupDict != &_filenameLookupDict) {
        _filenameLookupDict = filenameLookupDict;
    }
}

// Keeps relativeFile's folder with its slash: "maps/level.tmx" with "tiles.png" gives
// "maps/tiles.png". Nothing checks that the file exists.
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) {
    const std::size_t slash = relativeFile.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return folder + getNewFilename(filename);
}

// Each entry gets a trailing slash, and the empty entry is added last when absent so the plain
// folder is always tried: ["hd", "sd"] becomes ["hd/", "sd/", ""]. Duplicates are kept.
void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    _fullPathCache.clear();
    _searchResolutionsOrder.clear();
    bool sawEmpty = false;
    for (std::string entry : searchResolutionsOrder) {
        if (entry.empty()) {
            sawEmpty = true;
        } else if (entry.back() != '/') {
            entry += '/';
        }
        _searchResolutionsOrder.push_back(std::move(entry));
    }
    if (!sawEmpty) {
        _searchResolutionsOrder.emplace_back("");
    }
}

// Adds one entry with a trailing slash, at the front or the back, without checking for duplicates.
void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string entry = order;
    if (!entry.empty() && entry.back() != '/') {
        entry += '/';
    }
    if (front) {
        _searchResolutionsOrder.insert(_searchResolutionsOrder.begin(), std::move(entry));
    } else {
        _searchResolutionsOrder.push_back(std::move(entry));
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const {
    return _searchResolutionsOrder;
}

// Relative entries are put under the default root and get a trailing slash; with a root of
// "/game/", "fonts" becomes "/game/fonts/". The root itself is appended last unless some entry
// came out equal to it, which an empty entry does.
void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    _fullPathCache.clear();
    _searchPaths.clear();
    bool sawDefaultRoot = false;
    for (const std::string& path : searchPaths) {
        std::string entry = (isAbsolutePath(path) ? std::string() : _defaultResRootPath) + path;
        if (!entry.empty() && entry.back() != '/') {
            entry += '/';
        }
        if (entry == _defaultResRootPath) {
            sawDefaultRoot = true;
        }
        _searchPaths.push_back(std::move(entry));
    }
    if (!sawDefaultRoot) {
        _searchPaths.push_back(_defaultResRootPath);
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return _searchPaths;
}

void FileUtils::setWritablePath(const std::string& writablePath) {
    _writablePath = writablePath;
}

void FileUtils::setPopupNotify(bool notify) {
    _popupNotify = notify;
}

bool FileUtils::isPopupNotify() const {
    return _popupNotify;
}

std::string FileUtils::getWritablePath() const {
    return _writablePath;
}

// A missing file fails quietly; an empty file also fails; only text that does not parse is logged.
bool FileUtils::readPropertyList(const std::string& filename, Value& root) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return false;
    }
    std::string text;
    if (!readWholeFile(fullPath, text) || text.empty()) {
        return false;
    }
    if (!detail::parsePropertyList(text.data(), text.size(), root)) {
        log("PLIST: [%s] not a readable XML property list", fullPath.c_str());
        return false;
    }
    return true;
}

ValueMap FileUtils::getValueMapFromFile(const std::string& filename) {
    Value root;
    if (!readPropertyList(filename, root) || root.getType() != Value::Type::MAP) {
        return {};
    }
    // The map is moved out of root, which is discarded at return.
    return std::move(root.asValueMap());
}

// The size is an int, so zero or negative sizes and a null pointer are refused before parsing.
ValueMap FileUtils::getValueMapFromData(const char* filedata, int filesize) {
    Value root;
    if (filedata == nullptr || filesize <= 0 ||
        !detail::parsePropertyList(filedata, static_cast<std::size_t>(filesize), root) ||
        root.getType() != Value::Type::MAP) {
        return {};
    }
    return std::move(root.asValueMap());
}

// fullPath is used as given, not resolved through the search paths; a failed write leaves the old
// file in place.
bool FileUtils::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    return writeFileAtomically(fullPath, detail::writePropertyList(dict));
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& filename) {
    Value root;
    if (!readPropertyList(filename, root) || root.getType() != Value::Type::VECTOR) {
        return {};
    }
    return std::move(root.asValueVector());
}

// A relative name is resolved through the search, so a hit is cached as a side effect.
bool FileUtils::isFileExist(const std::string& filename) const {
    if (isAbsolutePath(filename)) {
        return isFileExistInternal(filename);
    }
    return !searchFullPathForFilename(filename).empty();
}

// Only a leading slash counts as absolute.
bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

// Unlike file lookups, the resolution entry goes after the folder name ("/res/" + "maps" + "hd/"),
// and a found folder is cached in the same cache as file paths.
bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (isAbsolutePath(dirPath)) {
        return isDirectoryExistInternal(dirPath);
    }
    if (const auto cached = _fullPathCache.find(dirPath); cached != _fullPathCache.end()) {
        return isDirectoryExistInternal(cached->second);
    }
    for (const std::string& searchPath : _searchPaths) {
        for (const std::string& resolution : _searchResolutionsOrder) {
            std::string candidate = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(candidate)) {
                _fullPathCache.insert_or_assign(dirPath, std::move(candidate));
                return true;
            }
        }
    }
    return false;
}

// The folder is made from the path as given, so a relative path is made under the working
// directory even when isDirectoryExist looked under the search paths. "a/b/c" splits into "a/",
// "b/", "c", giving prefixes "a/", "a/b/" and "a/b/c"; existing ones are skipped and the rest made
// with 0777 less the umask.
bool FileUtils::createDirectory(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    if (isDirectoryExist(path)) {
        return true;
    }
    // Components keep their separator; the text after the last separator (the whole name when there
    // is none) is the final component.
    std::vector<std::string> components;
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == '\\') {
            components.push_back(path.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < path.size()) {
        components.push_back(path.substr(start));
    }
    std::string prefix;
    for (const std::string& component : components) {
        prefix += component;
        if (DIR* dir = ::opendir(prefix.c_str())) {
            ::closedir(dir);
            continue;
        }
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            log("FILEUTILS: [%s] cannot make folder: %s", prefix.c_str(), std::strerror(errno));
            return false;
        }
    }
    // A name that already exists as a file makes mkdir report EEXIST: only a real folder counts.
    struct stat info {};
    return ::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Only a path ending in a slash is accepted; FTW_PHYS removes symbolic links themselves rather
// than following them, and 64 caps the descriptors nftw keeps open.
bool FileUtils::removeDirectory(const std::string& path) {
    if (!path.empty() && path.back() != '/') {
        return false;
    }
    return ::nftw(path.c_str(), removeDirectoryCallback, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::removeFile(const std::string& filepath) {
    return ::remove(filepath.c_str()) == 0;
}

// The names are joined to path directly, so path needs its own trailing slash.
bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    return ::rename((path + oldname).c_str(), (path + name).c_str()) == 0;
}

// A relative name not found gives 0, a failed stat gives -1; stat follows symbolic links, so a
// link reports its target's size.
std::int64_t FileUtils::getFileSize(const std::string& filepath) {
    std::string path = filepath;
    if (!isAbsolutePath(path)) {
        path = searchFullPathForFilename(path);
        if (path.empty()) {
            return 0;
        }
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(info.st_size);
}

// Names absent from the dictionary map to themselves.
std::string FileUtils::getNewFilename(const std::string& filename) const {
    const auto found = _filenameLookupDict.find(filename);
    return found == _filenameLookupDict.end() ? filename : found->second.asString();
}

// Only regular files count: a folder of that name is not a file here.
bool FileUtils::isFileExistInternal(const std::string& filename) const {
    struct stat info {};
    return !filename.empty() && ::stat(filename.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat info {};
    return ::stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The resolution folder goes between the name's own folder and its base name: "ui/a.png" with
// "hd/" under "/res/" gives "/res/ui/hd/a.png".
std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    std::string file = filename;
    std::string folder;
    if (const std::size_t slash = filename.rfind('/'); slash != std::string::npos) {
        folder = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + folder + resolutionDirectory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += filename;
    return isFileExistInternal(path) ? path : std::string();
}

// An answer equal to the name as asked is treated as not found, as is an empty one.
std::string FileUtils::searchFullPathForFilename(const std::string& filename) const {
    if (isAbsolutePath(filename)) {
        return filename;
    }
    std::string path = fullPathForFilename(filename);
    return path == filename ? std::string() : path;
}

} // namespace gale

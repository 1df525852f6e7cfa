#include "core/FileIO.h"

#include "core/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio> // renameat2
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gale {

namespace {

bool writeAll(int fd, std::string_view contents) {
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = ::write(fd, contents.data() + done, contents.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Where writeFileAtomically makes its temporary file for path: the folder (with its slash, or
// empty for the working folder) and the name's prefix, to which mkostemp adds six characters.
struct TemporaryName {
    std::string folder;
    std::string prefix;
};

TemporaryName temporaryNameFor(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {std::string(), "." + path + ".tmp."};
    }
    return {path.substr(0, slash + 1), "." + path.substr(slash + 1) + ".tmp."};
}

constexpr std::size_t kTemporarySuffixLength = 6; // mkostemp's XXXXXX
constexpr int kMaxKeptAside = 100;                // "<path>.bad", "<path>.bad.1", ... "<path>.bad.99"

// The name whose atomic write left a folder entry, when the entry is such a temporary file (".<name>.tmp."
// and six letters or digits); empty when it is not.
std::string_view writtenName(std::string_view entry) {
    constexpr std::string_view kMark = ".tmp.";
    if (entry.size() <= 1 + kMark.size() + kTemporarySuffixLength || entry.front() != '.') {
        return {};
    }
    const std::string_view head = entry.substr(0, entry.size() - kTemporarySuffixLength);
    const std::string_view tail = entry.substr(head.size());
    const bool letters = std::all_of(tail.begin(), tail.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    return letters && head.ends_with(kMark) ? head.substr(1, head.size() - 1 - kMark.size()) : std::string_view();
}

// Whether written is the file name or a name of its series kept aside: "<name>.bad", "<name>.bad.1", ...
// "<name>.bad.99" (see asideName).
bool isNameOrAside(std::string_view written, std::string_view name) {
    constexpr std::string_view kBad = ".bad";
    if (!written.starts_with(name)) {
        return false;
    }
    std::string_view rest = written.substr(name.size());
    if (rest.empty() || rest == kBad) {
        return true;
    }
    if (!rest.starts_with(kBad) || rest.size() < kBad.size() + 2 || rest[kBad.size()] != '.' ||
        rest[kBad.size() + 1] == '0') {
        return false;
    }
    int number = 0;
    for (const char c : rest.substr(kBad.size() + 1)) {
        if (c < '0' || c > '9' || number >= kMaxKeptAside) {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    return number < kMaxKeptAside;
}

// How removeTemporaryFiles opens the folder it sweeps.
enum class FolderLink {
    FOLLOW, // the folder of a file the program writes, wherever a link there leads
    REFUSE, // a folder the program owns whole: a link there leads out of the program's files
};

// Removes the regular files in folder (empty for the working folder) that are temporary files of the
// atomic writes of the file name and its series kept aside, or with an empty name of a write of any
// name; how many. The folder is opened once and every entry is looked at and removed through that
// descriptor: the folder checked is the folder swept.
int removeTemporaryFiles(std::string folder, std::string_view name, FolderLink link) {
    // A trailing slash would have the open follow a link at the last name whatever its flags say.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link == FolderLink::REFUSE ? O_NOFOLLOW : 0);
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), flags);
    if (dirFd < 0) {
        struct stat info {};
        if (link == FolderLink::REFUSE && ::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            log("FILEIO: [%s] a link, not a folder: what it leads to is not swept", folder.c_str());
        }
        return 0;
    }
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view written = writtenName(entry->d_name);
        if (written.empty() || (!name.empty() && !isNameOrAside(written, name))) {
            continue;
        }
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            ::unlinkat(dirFd, entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir); // closes dirFd
    return removed;
}

std::function<void(const std::string&)>& writeStepObserver() {
    static std::function<void(const std::string&)> observer;
    return observer;
}

void noteWriteStep(const std::string& path) {
    if (writeStepObserver()) {
        writeStepObserver()(path);
    }
}

// Reads a regular file whole into `out`, stopping once it holds more than `maxBytes` (`tooLarge`
// then says so). False, with `out` empty, when the file cannot be read or is too large.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& out, bool& tooLarge) {
    out.clear();
    tooLarge = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    tooLarge = ok && static_cast<std::uint64_t>(info.st_size) > maxBytes;
    char chunk[16384];
    while (ok && !tooLarge) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ok = false;
        } else if (got == 0) {
            break;
        } else {
            out.append(chunk, static_cast<std::size_t>(got));
            tooLarge = out.size() > maxBytes; // it grew while being read
        }
    }
    ::close(fd);
    if (ok && !tooLarge) {
        return true;
    }
    out.clear();
    return false;
}

} // namespace

bool readWholeFile(const std::string& path, std::string& out) {
    bool tooLarge = false;
    return readRegularFile(path, std::numeric_limits<std::size_t>::max(), out, tooLarge);
}

bool readSmallFile(const std::string& path, std::size_t maxBytes, std::string& out) {
    bool tooLarge = false;
    if (readRegularFile(path, maxBytes, out, tooLarge)) {
        return true;
    }
    if (tooLarge) {
        bool madeRoom = false;
        const std::string kept = setFileAside(path, &madeRoom);
        log("FILE: [%s] larger than %zu bytes, not read; %s%s%s", path.c_str(), maxBytes,
            kept.empty() ? "it cannot be moved aside" : "kept as ", kept.c_str(), madeRoom ? kAsideMadeRoomNote : "");
    }
    return false;
}

namespace {

std::string asideName(const std::string& path, int i) {
    std::string kept = path + ".bad";
    if (i > 0) {
        kept += '.';
        kept += std::to_string(i);
    }
    return kept;
}

// Whether the regular files a and b (with their stat) hold the same bytes.
bool sameBytes(const std::string& a, const struct stat& infoA, const std::string& b, const struct stat& infoB) {
    if (infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino) {
        return true;
    }
    if (infoA.st_size != infoB.st_size) {
        return false;
    }
    const int fdA = ::open(a.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int fdB = fdA < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    bool same = fdB >= 0;
    char chunkA[16384];
    char chunkB[sizeof chunkA];
    while (same) {
        const ssize_t gotA = ::read(fdA, chunkA, sizeof chunkA);
        if (gotA <= 0) {
            same = gotA == 0 && ::read(fdB, chunkB, 1) == 0;
            break;
        }
        std::size_t gotB = 0;
        while (gotB < static_cast<std::size_t>(gotA)) {
            const ssize_t got = ::read(fdB, chunkB + gotB, static_cast<std::size_t>(gotA) - gotB);
            if (got <= 0) {
                break;
            }
            gotB += static_cast<std::size_t>(got);
        }
        same = gotB == static_cast<std::size_t>(gotA) && std::memcmp(chunkA, chunkB, gotB) == 0;
    }
    if (fdA >= 0) {
        ::close(fdA);
    }
    if (fdB >= 0) {
        ::close(fdB);
    }
    return same;
}

bool earlier(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// The series "<path>.bad", "<path>.bad.1", ... "<path>.bad.99" as it stands, for the file at path.
struct AsideSeries {
    std::string same;   // a name already holding the file's bytes, or empty
    std::string oldest; // the regular file of the series set aside first (by its status change), or empty
    std::vector<std::string> free; // names not taken, in order
};

AsideSeries lookAtSeries(const std::string& path) {
    AsideSeries series;
    struct stat self {};
    const bool known = ::stat(path.c_str(), &self) == 0 && S_ISREG(self.st_mode);
    struct timespec oldestTime {};
    for (int i = 0; i < kMaxKeptAside; ++i) {
        std::string kept = asideName(path, i);
        struct stat info {};
        if (::lstat(kept.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                series.free.push_back(std::move(kept));
            }
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            continue;
        }
        if (known && series.same.empty() && sameBytes(path, self, kept, info)) {
            series.same = kept;
        }
        if (series.oldest.empty() || earlier(info.st_ctim, oldestTime)) {
            series.oldest = kept;
            oldestTime = info.st_ctim;
        }
    }
    return series;
}

// Gives the file at path a name of the series through `place`, which makes a free name and fails with
// errno EEXIST when it is taken: a file whose bytes the series holds already takes no new name (`kept`
// is called with that name), and when every name is taken the oldest makes room through `replace`
// (*madeRoom, when given, then says so). Answers the name, or empty.
template <class Kept, class Place, class Replace>
std::string placeAside(const std::string& path, bool* madeRoom, Kept kept, Place place, Replace replace) {
    if (madeRoom != nullptr) {
        *madeRoom = false;
    }
    const AsideSeries series = lookAtSeries(path);
    if (!series.same.empty()) {
        return kept(series.same) ? series.same : std::string();
    }
    for (const std::string& name : series.free) {
        if (place(name)) {
            return name;
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    if (series.free.empty() && !series.oldest.empty() && replace(series.oldest)) {
        if (madeRoom != nullptr) {
            *madeRoom = true;
        }
        return series.oldest;
    }
    return {};
}

// Copies the file at `from` to the new file `to`, which must not exist yet (EEXIST when it does).
bool copyToNewFile(const std::string& from, const std::string& to) {
    std::string contents;
    if (!readWholeFile(from, contents)) {
        errno = ENOENT;
        return false;
    }
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = writeAll(fd, contents) && ::fsync(fd) == 0;
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(to.c_str());
        errno = savedErrno == EEXIST ? EIO : savedErrno; // a failed write is no taken name
    }
    return written;
}

} // namespace

std::string setFileAside(const std::string& path, bool* madeRoom) {
    return placeAside(
        path, madeRoom, [&path](const std::string&) { return ::unlink(path.c_str()) == 0; },
        [&path](const std::string& kept) {
            if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
                return true;
            }
            // A file system without the no-replace rename: a hard link refuses an existing name too.
            if (errno == EINVAL && ::link(path.c_str(), kept.c_str()) == 0) {
                ::unlink(path.c_str());
                return true;
            }
            return false;
        },
        [&path](const std::string& oldest) { return ::rename(path.c_str(), oldest.c_str()) == 0; });
}

std::string keepCopyAside(const std::string& path, bool* madeRoom) {
    return placeAside(
        path, madeRoom, [](const std::string&) { return true; },
        [&path](const std::string& kept) {
            if (::link(path.c_str(), kept.c_str()) == 0) {
                return true;
            }
            if (errno == EPERM || errno == EXDEV || errno == EMLINK || errno == EOPNOTSUPP) {
                return copyToNewFile(path, kept);
            }
            return false;
        },
        [&path](const std::string& oldest) {
            std::string contents;
            return readWholeFile(path, contents) && writeFileAtomically(oldest, contents);
        });
}

unsigned char* readRegularFile(const std::string& path, std::size_t spare, std::int64_t* size) {
    *size = 0;
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    const auto length = static_cast<std::size_t>(info.st_size);
    auto* buffer = static_cast<unsigned char*>(std::malloc(length + spare));
    if (buffer == nullptr) {
        log("FILEIO: [%s] no memory for %zu bytes", path.c_str(), length);
        ::close(fd);
        return nullptr;
    }
    // The file may shrink while it is read: keep what was really read.
    std::size_t total = 0;
    while (total < length) {
        const ssize_t got = ::read(fd, buffer + total, length - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (total == 0) {
        std::free(buffer);
        return nullptr;
    }
    *size = static_cast<std::int64_t>(total);
    return buffer;
}

Data readFileData(const std::string& path) {
    std::int64_t size = 0;
    unsigned char* bytes = readRegularFile(path, 0, &size);
    Data data;
    data.fastSet(bytes, size);
    return data;
}

AtomicWriteNames atomicWriteNames(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const TemporaryName tempName = temporaryNameFor(path);
    return {path, slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1),
            tempName.folder + tempName.prefix + std::string(kTemporarySuffixLength, 'X')};
}

bool writeFileAtomically(const std::string& path, std::string_view contents) {
    AtomicWriteNames names = atomicWriteNames(path);
    return writeFileAtomically(names, contents);
}

bool writeFileAtomically(AtomicWriteNames& names, std::string_view contents) {
    const std::string& path = names.path;
    if (path.empty() || path.back() == '/') {
        log("FILEIO: [%s] not a file name", path.c_str());
        return false;
    }
    // Only a regular file (or nothing) is replaced: the rename would put a file in place of a device
    // node, a FIFO or a folder just as readily. A symbolic link is replaced as before unless it leads
    // to one of those.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        log("FILEIO: [%s] not replaced: not a regular file", path.c_str());
        return false;
    }
    std::string& temp = names.temporary;
    if (temp.size() < kTemporarySuffixLength) {
        log("FILEIO: [%s] no temporary name", path.c_str());
        return false;
    }
    std::fill(temp.end() - kTemporarySuffixLength, temp.end(), 'X');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        log("FILEIO: [%s] cannot make a temporary file: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const char* failedStep = nullptr;
    if (::fchmod(fd, 0644) != 0) {
        failedStep = "chmod";
    } else if (!writeAll(fd, contents)) {
        failedStep = "write";
    } else if (::fsync(fd) != 0) {
        failedStep = "fsync";
    }
    const int savedErrno = errno;
    if (::close(fd) != 0 && failedStep == nullptr) {
        failedStep = "close";
    } else {
        errno = savedErrno;
    }
    if (failedStep == nullptr) {
        noteWriteStep(path);
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            failedStep = "rename";
        }
    }
    if (failedStep != nullptr) {
        log("FILEIO: [%s] %s failed: %s", path.c_str(), failedStep, std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // Make the rename itself durable; the new file is already complete either way.
    const int dirFd = ::open(names.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    noteWriteStep(path);
    return true;
}

BackedUpNames backedUpNames(const std::string& path) {
    return {atomicWriteNames(path), atomicWriteNames(path + ".bak")};
}

bool writeFileAndBackup(BackedUpNames& names, std::string_view contents) {
    // The file first, then its backup: a kill in between leaves the file holding this write and the
    // backup the one before, and a later damage of either still leaves a whole one.
    return writeFileAtomically(names.file, contents) && writeFileAtomically(names.backup, contents);
}

int removeStaleTemporaryFiles(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string_view name = std::string_view(path).substr(folder.size());
    if (name.empty()) {
        return 0; // path names a folder, not a file
    }
    return removeTemporaryFiles(folder, name, FolderLink::FOLLOW);
}

int removeStaleTemporaryFilesIn(const std::string& folder) {
    if (folder.empty()) {
        return 0;
    }
    return removeTemporaryFiles(folder, {}, FolderLink::REFUSE);
}

bool makeDirectories(const std::string& path, unsigned mode) {
    if (path.empty()) {
        return false;
    }
    std::string prefix;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        prefix = path.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
            log("FILEIO: [%s] cannot make folder: %s", prefix.c_str(), std::strerror(errno));
            return false;
        }
        start = slash + 1;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace detail {
void setWriteStepObserver(std::function<void(const std::string& path)> observer) {
    writeStepObserver() = std::move(observer);
}
} // namespace detail

} // namespace gale

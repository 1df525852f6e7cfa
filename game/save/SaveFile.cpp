/*
 * Keeps the save file and its backup on disk. It reads them with type and size checks, renames
 * damaged copies aside under a clock-stamped name, and replaces them through core's atomic
 * writers. The damage flags stop a write over a file that could not be moved aside, until
 * keepAside moves it or it disappears. The suspect and differs flags make write replace the file
 * alone, so a backup that may be better survives one more save.
 */
#include "save/SaveFile.h"

#include "support/GameClock.h"

#include "core/FileIO.h"
#include "core/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A save holds a few dozen members; anything far larger is not ours.
constexpr off_t kMaxSaveBytes = 1 << 20;

// lstat counts a dangling symlink as present, so asideName never picks a name already taken by a
// link.
bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

SaveFile::SaveFile(std::string folder, std::string name, const GameClock& clock)
    : _names(gale::backedUpNames(std::move(folder) + std::move(name))), _clock(clock) {
    // A write killed before its rename leaves only a temporary file behind.
    if (const int stale = gale::removeStaleTemporaryFiles(path()) + gale::removeStaleTemporaryFiles(backupPath());
        stale > 0) {
        gale::log("SAVE: removed %d temporary file(s) left by an interrupted write", stale);
    }
}

SaveFile::Read SaveFile::read(const std::string& path, std::string& bytes) const {
    bytes.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // Only a missing file or a missing folder counts as absent. Any other stat error is
        // unreadable, so the caller tries to move it aside.
        return errno == ENOENT || errno == ENOTDIR ? Read::ABSENT : Read::UNREADABLE;
    }
    // Only regular files of at most 1 MiB are read.
    if (!S_ISREG(info.st_mode) || info.st_size > kMaxSaveBytes || !gale::readWholeFile(path, bytes)) {
        // Clears any partial content a failed read may have left.
        bytes.clear();
        return Read::UNREADABLE;
    }
    return Read::READ;
}

std::string SaveFile::asideName(const std::string& path) const {
    const std::string stem = path + ".corrupt-" + std::to_string(_clock.now());
    std::string name = stem;
    // If the stamped name is taken, it tries stem-2, then stem-3, until a free name turns up.
    for (int n = 2; exists(name); ++n) {
        name = stem + "-" + std::to_string(n);
    }
    return name;
}

bool SaveFile::keepAside(const std::string& path) {
    const std::string aside = asideName(path);
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        gale::log("SAVE: [%s] damaged and cannot be moved aside: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    gale::log("SAVE: [%s] damaged, kept as %s", path.c_str(), aside.c_str());
    // Once the file is moved, nothing is left to protect, so the flag is lifted.
    if (path == this->path()) {
        _fileDamaged = false;
    } else if (path == backupPath()) {
        _backupDamaged = false;
    }
    return true;
}

bool SaveFile::keepCopyAside(const std::string& path) {
    const std::string aside = asideName(path);
    // A hard link keeps the current content under the aside name. The later atomic rename replaces
    // only the original name.
    if (::link(path.c_str(), aside.c_str()) != 0) {
        gale::log("SAVE: [%s] cannot keep a copy aside: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    gale::log("SAVE: [%s] held values of the wrong type, kept as %s", path.c_str(), aside.c_str());
    return true;
}

void SaveFile::markDamaged(const std::string& path) {
    if (path == this->path()) {
        _fileDamaged = true;
    } else if (path == backupPath()) {
        _backupDamaged = true;
    }
}

bool SaveFile::mayReplace(const gale::AtomicWriteNames& names, bool& damaged) {
    // A damaged file that no longer exists, or that moves aside now, no longer blocks the write,
    // and the flag is cleared.
    if (damaged && exists(names.path) && !keepAside(names.path)) {
        return false; // never overwrite a damaged file nobody has seen
    }
    damaged = false;
    return true;
}

bool SaveFile::write(const std::string& bytes) {
    if (!mayReplace(_names.file, _fileDamaged)) {
        return false;
    }
    // The backup is left as it is when the current file is suspect and the backup holds another
    // state, or when the backup cannot be replaced. _backupDiffers stays set until a write
    // replaces both files.
    if ((_currentSuspect && _backupDiffers) || !mayReplace(_names.backup, _backupDamaged)) {
        if (!gale::writeFileAtomically(_names.file, bytes)) {
            return false;
        }
        _currentSuspect = false;
        return true;
    }
    // Writing both brings the two files together again, so both flags clear.
    if (!gale::writeFileAndBackup(_names, bytes)) {
        return false;
    }
    _currentSuspect = false;
    _backupDiffers = false;
    return true;
}

bool SaveFile::restoreFile(const std::string& bytes) {
    return mayReplace(_names.file, _fileDamaged) && gale::writeFileAtomically(_names.file, bytes);
}

bool SaveFile::restoreBackup(const std::string& bytes) {
    if (!mayReplace(_names.backup, _backupDamaged) || !gale::writeFileAtomically(_names.backup, bytes)) {
        return false;
    }
    // The backup now matches the file, so the next write replaces both files again.
    _backupDiffers = false;
    return true;
}

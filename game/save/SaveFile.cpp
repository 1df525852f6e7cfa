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

bool exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

SaveFile::SaveFile(std::string folder, std::string name, const GameClock& clock)
    : _names(gale::atomicWriteNames(std::move(folder) + std::move(name))), _backupPath(_names.path + ".bak"),
      _backupLink(_backupPath + ".link"), _clock(clock) {
    // A write killed before its rename leaves only a temporary file behind.
    gale::removeStaleTemporaryFiles(_names.path);
    gale::removeStaleTemporaryFiles(backupPath());
}

SaveFile::Read SaveFile::read(const std::string& path, std::string& bytes) const {
    bytes.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? Read::ABSENT : Read::UNREADABLE;
    }
    if (!S_ISREG(info.st_mode) || info.st_size > kMaxSaveBytes || !gale::readWholeFile(path, bytes)) {
        bytes.clear();
        return Read::UNREADABLE;
    }
    return Read::READ;
}

std::string SaveFile::asideName(const std::string& path) const {
    const std::string stem = path + ".corrupt-" + std::to_string(_clock.now());
    std::string name = stem;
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
    if (path == _names.path) {
        _currentGood = false;
        _currentDamaged = false;
    }
    return true;
}

bool SaveFile::keepCopyAside(const std::string& path) {
    const std::string aside = asideName(path);
    if (::link(path.c_str(), aside.c_str()) != 0) {
        gale::log("SAVE: [%s] cannot keep a copy aside: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    gale::log("SAVE: [%s] held values of the wrong type, kept as %s", path.c_str(), aside.c_str());
    return true;
}

bool SaveFile::write(const std::string& bytes) {
    const std::string& path = _names.path;
    if (_currentDamaged && exists(path) && !keepAside(path)) {
        return false; // never overwrite a damaged file nobody has seen
    }
    _currentDamaged = false;
    if (_currentGood) {
        // The last good file becomes the backup under a second name, atomically.
        if (!gale::linkAsBackup(path, _backupPath, _backupLink)) {
            gale::log("SAVE: [%s] no backup: %s", path.c_str(), std::strerror(errno));
        }
    }
    if (!gale::writeFileAtomically(_names, bytes)) {
        return false;
    }
    _currentGood = true;
    return true;
}

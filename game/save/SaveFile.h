// SaveFile - the save file on disk with its backup "<name>.bak": two separate files that both hold
// every completed save, each replaced atomically (temporary file, fsync, rename, fsync of the folder),
// the file first. Reads them, restores one from the other, and keeps damaged copies aside as
// "<name>.corrupt-<unix time>" rather than overwriting them. Knows nothing of the format. Its names
// are made once, so a write that succeeds allocates nothing. One thread at a time; depends on core's
// file helpers and the game clock.
#pragma once

#include "core/FileIO.h"

#include <string>

class GameClock;

class SaveFile {
public:
    enum class Read {
        ABSENT,     // no such file
        READ,       // bytes holds its content
        UNREADABLE, // there, but not a regular readable file of a sane size
    };

    /// `folder` ends with "/". The clock names the copies kept aside; borrowed, it must outlive this.
    SaveFile(std::string folder, std::string name, const GameClock& clock);

    const std::string& path() const { return _names.file.path; }
    const std::string& backupPath() const { return _names.backup.path; }

    /// Reads path (the file itself or its backup) whole.
    Read read(const std::string& path, std::string& bytes) const;

    /// Moves a damaged file out of the way; the copy kept aside is logged. False (logged) when it
    /// could not be moved.
    bool keepAside(const std::string& path);
    /// Leaves the file in place and keeps a second name for it aside (it is about to be replaced
    /// while it holds something no reader understood). False (logged) on failure.
    bool keepCopyAside(const std::string& path);

    /// The file at path (the file or its backup) is damaged and could not be moved: nothing replaces
    /// it until it is.
    void markDamaged(const std::string& path);
    /// The backup holds a state that loaded but is not the file's, beside a file that may hold the
    /// worse one (a member of the wrong type): it stays until the next write.
    void markBackupDiffers() { _backupDiffers = true; }
    /// The file at path() holds a state that did not read cleanly: the next write leaves a backup that
    /// holds another state as it is (it may be the better one) and replaces the file alone.
    void markCurrentSuspect() { _currentSuspect = true; }

    /// Replaces the file, then the backup, with bytes. False (logged) when the file could not be
    /// written; what was on disk then stays as it was.
    bool write(const std::string& bytes);
    /// Replaces the file alone with bytes, a copy of the backup that loaded in its place.
    bool restoreFile(const std::string& bytes);
    /// Replaces the backup alone with bytes, a copy of the file (the backup was missing or damaged).
    bool restoreBackup(const std::string& bytes);

private:
    std::string asideName(const std::string& path) const;
    /// False when the file at names.path is damaged, unseen by anyone, and cannot be moved aside.
    bool mayReplace(const gale::AtomicWriteNames& names, bool& damaged);

    gale::BackedUpNames _names; // the two files' paths and the names their writes use
    const GameClock& _clock;
    bool _fileDamaged = false;
    bool _backupDamaged = false;
    bool _backupDiffers = false;
    bool _currentSuspect = false;
};

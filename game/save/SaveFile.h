// SaveFile - the save file on disk with its backup: reads it, replaces it atomically (temporary
// file, fsync, rename, fsync of the folder) after linking the last good copy to "<name>.bak", and
// keeps damaged copies aside as "<name>.corrupt-<unix time>" rather than overwriting them. Knows
// nothing of the format. Its names are made once, so a write that succeeds allocates nothing. One
// thread at a time; depends on core's file helpers and the game clock.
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

    const std::string& path() const { return _names.path; }
    const std::string& backupPath() const { return _backupPath; }

    /// Reads path (the file itself or its backup) whole.
    Read read(const std::string& path, std::string& bytes) const;

    /// Moves a damaged file out of the way; the copy kept aside is logged. False (logged) when it
    /// could not be moved.
    bool keepAside(const std::string& path);
    /// Leaves the file in place and keeps a second name for it aside (it is about to be replaced
    /// while it holds something no reader understood). False (logged) on failure.
    bool keepCopyAside(const std::string& path);

    /// The file now at path() holds a state that loaded: it becomes the backup at the next write.
    void markCurrentGood() { _currentGood = true; }
    /// The file at path() holds a state that did not read cleanly: it never becomes the backup.
    void markCurrentSuspect() { _currentGood = false; }
    /// The file at path() is damaged and could not be moved: nothing may replace it until it is.
    void markCurrentDamaged() { _currentDamaged = true; }

    /// Replaces the file with bytes. False (logged) when the file could not be written; what was on
    /// disk then stays as it was.
    bool write(const std::string& bytes);

private:
    std::string asideName(const std::string& path) const;

    gale::AtomicWriteNames _names; // the file's path and the names its writes use
    std::string _backupPath;
    std::string _backupLink; // the backup's temporary second name
    const GameClock& _clock;
    bool _currentGood = false;
    bool _currentDamaged = false;
};

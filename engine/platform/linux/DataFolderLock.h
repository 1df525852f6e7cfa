// DataFolderLock - one running copy of the program per data folder. The lock is an advisory lock
// (flock) on the file "tarrowind.lock" in the folder, held through one descriptor: the kernel drops it
// when that closes or the process ends, however it ends, so a crash never leaves a folder locked. The
// file itself is never removed (removing it would let a third copy lock a new file while the second
// still holds the old one). POSIX only; depends on nothing of the engine.
#pragma once

#include <string>

namespace gale {

class DataFolderLock {
public:
    static constexpr const char* kFileName = "tarrowind.lock";

    enum class State {
        HELD,        // this object holds the folder
        IN_USE,      // another copy holds it: nothing in the folder may be read or written
        UNSUPPORTED, // the file system cannot lock (error() says how); the folder is not held
        FAILED,      // the lock file cannot be opened (error() says why), or is not a regular file
    };

    /// Opens (or makes, mode 0644) "tarrowind.lock" in folder, never through a link, and takes an
    /// exclusive lock without waiting. Reads and writes nothing else in the folder.
    explicit DataFolderLock(const std::string& folder);
    /// Releases the lock, unless keepUntilExit was called.
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    State state() const { return _state; }
    /// The errno behind IN_USE, UNSUPPORTED or FAILED; 0 when HELD.
    int error() const { return _error; }
    /// The lock file's path.
    const std::string& path() const { return _path; }

    /// Keeps the lock for the rest of the process: the descriptor is left open past this object, so
    /// writes made while the process ends (static destructors, exit handlers) are still covered.
    void keepUntilExit() { _keep = true; }

private:
    std::string _path;
    int _fd = -1; // the descriptor holding the lock; -1 unless HELD
    State _state = State::FAILED;
    int _error = 0;
    bool _keep = false;
};

} // namespace gale

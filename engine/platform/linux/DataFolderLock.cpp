#include "platform/linux/DataFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gale {

DataFolderLock::DataFolderLock(const std::string& folder)
    : _path(folder.empty() || folder.back() == '/' ? folder + kFileName : folder + "/" + kFileName) {
    // O_CLOEXEC: a program started from this one (xdg-open) must not inherit the lock.
    const int fd = ::open(_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        _error = errno;
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        _error = errno;
        ::close(fd);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        _error = EINVAL; // a FIFO or device node at the name: not ours to hold
        ::close(fd);
        return;
    }
    int locked = 0;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        _fd = fd;
        _state = State::HELD;
        return;
    }
    _error = errno;
    ::close(fd);
    if (_error == EWOULDBLOCK) {
        _state = State::IN_USE;
    } else if (_error == ENOLCK || _error == EOPNOTSUPP || _error == ENOSYS) {
        _state = State::UNSUPPORTED;
    }
}

DataFolderLock::~DataFolderLock() {
    if (_fd >= 0 && !_keep) {
        ::close(_fd);
    }
}

} // namespace gale

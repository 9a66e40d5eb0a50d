#include "characters/files/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace characters {

CFolderLock::~CFolderLock() {
    Release();
}

CFolderLock::CFolderLock(CFolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

CFolderLock& CFolderLock::operator=(CFolderLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool CFolderLock::TryLock(int parentFd, const std::string& name) {
    Release();
    const int fd =
        ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    fd_ = fd;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        Release();
        errno = error;
        return false;
    }
    // Whoever held the lock before may have removed the folder, or put another in its place,
    // before letting go: the lock then marks nothing anyone can find.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd_, &held) != 0 || held.st_nlink == 0 ||
        ::fstatat(parentFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        Release();
        errno = ENOENT;
        return false;
    }
    return true;
}

void CFolderLock::Release() noexcept {
    // Closing lets go of the lock; a descriptor only read from has nothing more to lose.
    if (fd_ >= 0)
        (void)::close(std::exchange(fd_, -1));
}

} // namespace characters

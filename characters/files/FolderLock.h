#pragma once

#include <string>

namespace characters {

// Marks a folder as in use for as long as the object lives: an exclusive lock (flock) on the
// folder itself. The system lets go of the lock when the process ends, however it ends, so a
// folder nobody holds is one its process left behind. Locks are taken without waiting, and two
// objects never hold the same folder, even in one process.
class CFolderLock {
public:
    CFolderLock() noexcept = default;
    ~CFolderLock();
    CFolderLock(CFolderLock&& other) noexcept;
    CFolderLock& operator=(CFolderLock&& other) noexcept;
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    // Locks the folder `name` inside the folder open as `parentFd` (AT_FDCWD: `name` is a path),
    // letting go of any folder held before. True when the lock is taken; false when someone
    // holds it already, when `name` is no folder (a symbolic link is never followed), or when
    // the folder was removed or replaced while the lock was being taken. When false, errno says
    // which: EWOULDBLOCK for a folder held, ENOENT for one gone or replaced, what opening it
    // gave for one that cannot be opened, and another of the system's reasons (such as ENOLCK,
    // or EBADF on a network file system) where the file system takes no such lock.
    bool TryLock(int parentFd, const std::string& name);
    bool IsHeld() const noexcept { return fd_ >= 0; }
    void Release() noexcept;

private:
    int fd_ = -1;
};

} // namespace characters

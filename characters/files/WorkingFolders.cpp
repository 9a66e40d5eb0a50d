#include "characters/files/WorkingFolders.h"

#include "characters/files/FolderLock.h"
#include "characters/files/PathText.h"
#include "characters/files/Utf8.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace characters {

namespace {

constexpr int maxUniqueCandidates = 999;
// Per-user product folder names tried after the shared one ("Velmora-<uid>", then -1, -2, ...).
constexpr int maxProductVariants = 100;
constexpr mode_t privateMode = S_IRWXU;

std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (path.size() > 1 && IsSeparator(path.back(), Separators::Portable))
        path.pop_back();
    return path;
}

// `path` ending with exactly the separator it has, or with '/' added.
std::wstring WithTrailingSlash(const std::wstring& path) {
    if (!path.empty() && IsSeparator(path.back(), Separators::Portable))
        return path;
    return path + L"/";
}

class CUniqueFd {
public:
    explicit CUniqueFd(int fd) noexcept : fd_(fd) {}
    // A descriptor only read from has nothing left to lose when closing it fails.
    ~CUniqueFd() {
        if (fd_ >= 0)
            (void)::close(fd_);
    }
    CUniqueFd(CUniqueFd&& other) noexcept : fd_(other.Release()) {}
    CUniqueFd& operator=(CUniqueFd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0)
                (void)::close(fd_);
            fd_ = other.Release();
        }
        return *this;
    }

    int Get() const noexcept { return fd_; }
    int Release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

struct DirCloser {
    void operator()(DIR* dir) const noexcept { (void)::closedir(dir); }
};

int OpenFolderNoFollow(int parentFd, const char* name) {
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// True when `native` is a real folder (not a symbolic link) owned by the effective user; its
// mode is tightened to 0700 on the way. The temporary folder is shared with every other user,
// so anything planted there by someone else must never hold our pictures.
bool SecureOwnFolder(const std::string& native) {
    CUniqueFd fd(OpenFolderNoFollow(AT_FDCWD, native.c_str()));
    if (fd.Get() < 0 && errno == EACCES) {
        // Our own folder with its owner bits cleared can still be opened up again.
        struct stat st {};
        if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return false;
        if (::fchmodat(AT_FDCWD, native.c_str(), privateMode, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        fd = CUniqueFd(OpenFolderNoFollow(AT_FDCWD, native.c_str()));
    }
    if (fd.Get() < 0)
        return false;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 07777) != privateMode && ::fchmod(fd.Get(), privateMode) != 0)
        return false;
    return true;
}

// Creates the folder privately if it is missing; true when it is now safe for us to use.
bool EnsurePrivateFolder(const std::wstring& folder) {
    const std::string native = ToUtf8(WithoutTrailingSeparators(folder));
    if (::mkdir(native.c_str(), privateMode) != 0 && errno != EEXIST)
        return false;
    return SecureOwnFolder(native);
}

// Opens the folder `name` (known by `expected`) for listing and makes it writable and
// searchable for us: on POSIX an entry can only be deleted from a writable folder, whatever
// the entry's own mode is.
CUniqueFd OpenFolderForRemoval(int parentFd, const char* name, const struct stat& expected) {
    CUniqueFd fd(OpenFolderNoFollow(parentFd, name));
    if (fd.Get() < 0 && errno == EACCES) {
        // Never follows a link: a folder swapped for one makes this fail instead.
        if (::fchmodat(parentFd, name, (expected.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) !=
            0)
            return CUniqueFd(-1);
        fd = CUniqueFd(OpenFolderNoFollow(parentFd, name));
    }
    if (fd.Get() < 0)
        return fd;
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0 || opened.st_dev != expected.st_dev ||
        opened.st_ino != expected.st_ino)
        return CUniqueFd(-1);
    // Should this fail, the entries simply stay: removal is best effort.
    if ((opened.st_mode & S_IRWXU) != S_IRWXU)
        (void)::fchmod(fd.Get(), (opened.st_mode & 07777) | S_IRWXU);
    return fd;
}

// Removes the folder `name` inside `parentFd` with its content. Every step is relative to the
// folder above, so no path length limits how deep this goes.
void RemoveFolderAt(int parentFd, const std::string& name, const struct stat& expected,
                    bool recursive) {
    CUniqueFd fd = OpenFolderForRemoval(parentFd, name.c_str(), expected);
    if (fd.Get() < 0)
        return;
    std::unique_ptr<DIR, DirCloser> listing(::fdopendir(fd.Get()));
    if (!listing)
        return;
    fd.Release();

    // Listed in full first: deleting while readdir walks the same folder may skip entries.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }

    const int folderFd = ::dirfd(listing.get());
    for (const auto& entry : names) {
        struct stat st {};
        if (::fstatat(folderFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            // Files, and symbolic links whatever they point to: the link goes, its target stays.
            (void)::unlinkat(folderFd, entry.c_str(), 0);
            continue;
        }
        if (recursive)
            RemoveFolderAt(folderFd, entry, st, true);
    }
    listing.reset();
    // Fails while anything is left inside, which then stays with the folder.
    (void)::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

// CreateFolderPath with the mode given to each folder it makes; folders already there keep theirs.
bool CreateFolderPathWithMode(const std::wstring& path, mode_t mode) {
    if (path.empty())
        return true;
    if (!CreateFolderPathWithMode(GetParentFolder(path), mode))
        return false;
    const std::string native = ToUtf8(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    return ::mkdir(native.c_str(), mode) == 0;
}

// The folder the environment names for temporary files, in the order the system library looks;
// empty when none is set.
std::wstring TempFolderFromEnvironment() {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* value = std::getenv(variable))
            return FromUtf8(value);
    }
    return {};
}

// Creates a new private folder as CreateUniqueFolder describes; a candidate made here counts
// only once `claim` accepts it (given its native path), otherwise the next one is tried.
template <typename Claim>
std::wstring CreateClaimedFolder(const std::wstring& name, const std::wstring& suffix,
                                 const std::wstring& baseFolder, Claim&& claim) {
    const std::wstring base =
        baseFolder.empty() ? GetSystemTempPath() : WithTrailingSlash(baseFolder);
    if (base.empty())
        return {};
    // A parent that cannot be made shows as a failure to make the folder itself.
    (void)CreateFolderPath(GetParentFolder(base));

    for (int attempt = 0; attempt < maxUniqueCandidates; ++attempt) {
        std::wstring candidate = base + name;
        if (attempt > 0)
            candidate += std::to_wstring(attempt);
        candidate += suffix;
        // Only a folder made right here is ours for sure; whatever already carries the name
        // (a folder, a file, a link planted by someone else) is passed over.
        const std::string native = ToUtf8(candidate);
        if (::mkdir(native.c_str(), privateMode) == 0 && SecureOwnFolder(native) && claim(native))
            return candidate;
    }
    return {};
}

} // namespace

std::wstring GetSystemTempPath() {
    boost::system::error_code ec;
    boost::filesystem::path temp = boost::filesystem::temp_directory_path(ec);
    if (ec) {
        // A temporary folder named but not there yet (a fresh session, a cleaned disk) would
        // make every open fail; it is made as privately as the product folder inside it.
        const std::wstring named = TempFolderFromEnvironment();
        if (named.empty() ||
            !CreateFolderPathWithMode(WithoutTrailingSeparators(named), privateMode))
            return {};
        temp = boost::filesystem::temp_directory_path(ec);
    }
    if (ec || temp.empty())
        return {};
    return WithTrailingSlash(FromUtf8(temp.native()));
}

std::wstring GetParentFolder(const std::wstring& path) {
    const std::size_t nameStart = path.size() - LastElement(path, Separators::Portable).size();
    if (nameStart == 0)
        return {};
    return path.substr(0, nameStart - 1);
}

bool CreateFolderPath(const std::wstring& path) {
    return CreateFolderPathWithMode(path, 0777);
}

void RemoveFolder(const std::wstring& path, bool recursive) noexcept {
    try {
        if (path.empty())
            return;
        const std::wstring folder = WithoutTrailingSeparators(path);
        const std::string native = ToUtf8(folder);
        struct stat st {};
        if (::lstat(native.c_str(), &st) != 0)
            return;
        if (S_ISLNK(st.st_mode)) {
            (void)::unlink(native.c_str());
            return;
        }
        if (S_ISDIR(st.st_mode))
            RemoveFolderAt(AT_FDCWD, native, st, recursive);
    } catch (...) {
        // Removal is best effort by contract; what could not be removed simply stays.
    }
}

void RemoveFolderIfEmpty(const std::wstring& path) noexcept {
    try {
        if (!path.empty())
            (void)::rmdir(ToUtf8(WithoutTrailingSeparators(path)).c_str()); // best effort
    } catch (...) {
        // The text of the path could not be made: the folder simply stays.
    }
}

std::wstring SelectProductTempFolder(const std::wstring& tempRoot) {
    if (tempRoot.empty())
        return {};
    const std::wstring base = WithTrailingSlash(tempRoot);
    // A parent that cannot be made shows as a failure to make the folder itself.
    (void)CreateFolderPathWithMode(GetParentFolder(base), privateMode);

    const std::wstring shared = base + L"Velmora";
    if (EnsurePrivateFolder(shared))
        return WithTrailingSlash(shared);

    const std::wstring perUser = shared + L"-" + std::to_wstring(::geteuid());
    for (int variant = 0; variant < maxProductVariants; ++variant) {
        const std::wstring candidate =
            variant == 0 ? perUser : perUser + L"-" + std::to_wstring(variant);
        if (EnsurePrivateFolder(candidate))
            return WithTrailingSlash(candidate);
    }
    return {};
}

std::wstring GetProductTempFolder() {
    static std::mutex mutex;
    static bool initialised = false;
    static std::wstring tempRoot;
    static std::wstring kept;

    const std::lock_guard<std::mutex> lock(mutex);
    if (!initialised) {
        tempRoot = GetSystemTempPath();
        initialised = true;
    }
    // The folder may have been removed or replaced since the last call.
    if (!kept.empty() && EnsurePrivateFolder(kept))
        return kept;
    kept = SelectProductTempFolder(tempRoot);
    return kept;
}

std::wstring CreateUniqueFolder(const std::wstring& name, const std::wstring& suffix,
                                const std::wstring& baseFolder) {
    return CreateClaimedFolder(name, suffix, baseFolder, [](const std::string&) { return true; });
}

std::wstring CreateHeldFolder(const std::wstring& name, const std::wstring& baseFolder,
                              CFolderLock& lock) {
    return CreateClaimedFolder(name, L"", baseFolder, [&lock](const std::string& native) {
        // A sweep of another process may have found the folder unheld in the moment after it
        // was made, and taken it away: the next name is tried then.
        return lock.TryLock(AT_FDCWD, native);
    });
}

void RemoveAbandonedFolders(const std::wstring& baseFolder, const std::wstring& name) noexcept {
    try {
        const std::string prefix = ToUtf8(name);
        RemoveAbandonedFolders(baseFolder, [&prefix](std::string_view entryName) {
            return entryName.starts_with(prefix) &&
                   entryName.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
        });
    } catch (...) {
        // Only memory for the name could fail: the folders stay for the next sweep.
    }
}

void RemoveAbandonedFolders(const std::wstring& baseFolder,
                            const std::function<bool(std::string_view)>& isLeftover) noexcept {
    try {
        if (baseFolder.empty())
            return;
        const std::string native = ToUtf8(WithoutTrailingSeparators(baseFolder));
        const CUniqueFd base(OpenFolderNoFollow(AT_FDCWD, native.c_str()));
        // The listing takes a descriptor of its own; `base` stays for the steps after it.
        CUniqueFd listed(base.Get() < 0 ? -1 : ::fcntl(base.Get(), F_DUPFD_CLOEXEC, 0));
        if (listed.Get() < 0)
            return;
        std::unique_ptr<DIR, DirCloser> listing(::fdopendir(listed.Get()));
        if (!listing)
            return;
        listed.Release();
        std::vector<std::string> candidates;
        while (const dirent* entry = ::readdir(listing.get())) {
            const std::string_view entryName(entry->d_name);
            if (entryName != "." && entryName != ".." && isLeftover(entryName))
                candidates.emplace_back(entryName);
        }
        listing.reset();

        for (const std::string& candidate : candidates) {
            struct stat st {};
            if (::fstatat(base.Get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
                continue;
            // Held for as long as the removal takes, so that no process starts using it anew.
            CFolderLock lock;
            if (lock.TryLock(base.Get(), candidate))
                RemoveFolderAt(base.Get(), candidate, st, true);
        }
    } catch (...) {
        // A sweep is best effort: whatever it could not look at stays for the next one.
    }
}

} // namespace characters

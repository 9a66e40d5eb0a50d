#include "app/PackageSave.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/MessageText.h"
#include "characters/description/Description.h"
#include "characters/export/PictureExport.h"
#include "characters/export/QualitySearch.h"
#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "characters/pictures/gate/FormatSniff.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/work/CancelFlag.h"
#include "characters/zip/PreparedEntry.h"
#include "characters/zip/ZipWriter.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

const characters::ExportSettings avatarSettings{.keepOriginal = false,
                                                .fitIntoDimensions = true,
                                                .maxWidth = 192,
                                                .maxHeight = 192,
                                                .jpegQuality = 75};
// An avatar that no decoder reads cannot be shrunk; it goes in as it came.
const characters::ExportSettings keptAvatarSettings{.keepOriginal = true,
                                                    .fitIntoDimensions = false,
                                                    .maxWidth = 192,
                                                    .maxHeight = 192,
                                                    .jpegQuality = 75};
// A JPEG avatar that fits the avatar's box already goes in as it is: encoding it again would
// only lose quality at every save, and a package unpacked and built again would differ. One that
// the decoder would turn upright is encoded, so that every avatar in a package stands as stored.
bool FitsAsItIs(const std::wstring& avatar) {
    const std::optional<characters::PictureHeader> header = characters::ReadPictureHeader(avatar);
    return header && header->format == characters::PictureFormat::jpeg &&
           header->condition == characters::PictureCondition::whole && header->orientation == 1 &&
           header->width <= static_cast<std::uint64_t>(avatarSettings.maxWidth) &&
           header->height <= static_cast<std::uint64_t>(avatarSettings.maxHeight);
}

// A question this long still fits on a small screen.
constexpr std::size_t posesNamed = 10;

SyncFunction flushToDisk = ::fsync;

// The step that failed, with the system's reason from errno, for the user to read.
std::system_error SystemError(const char* step) {
    return std::system_error(errno, std::generic_category(), step);
}

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// The folder the package goes into, open so that the rename in it can be made durable. A folder
// the user may write in but not read cannot be opened; the save still goes there, as it always
// could, only without the folder's flush.
class CPackageFolder {
public:
    explicit CPackageFolder(const fs::path& package)
        : fd_(::open(FolderOf(package).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~CPackageFolder() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    CPackageFolder(const CPackageFolder&) = delete;
    CPackageFolder& operator=(const CPackageFolder&) = delete;

    // Some file systems cannot flush a folder at all (EINVAL); there is nothing more to do there.
    void Sync() const {
        if (fd_ >= 0 && flushToDisk(fd_) != 0 && errno != EINVAL)
            throw SystemError("flush the package's folder");
    }

private:
    int fd_;
};

// Linux gives up after as many links in a row.
constexpr int maxLinksFollowed = 40;

// The file a save replaces. A symbolic link stays a link: the new package goes where its chain
// of links finally leads, each relative link read from the folder that holds it. A chain that
// ends at nothing names the file to create, so saving through a dangling link makes its target.
fs::path FileToReplace(const fs::path& target) {
    fs::path current = target;
    for (int followed = 0;; ++followed) {
        struct stat info {};
        // A name that cannot be looked at is left for the save itself to fail on.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        if (followed == maxLinksFollowed)
            throw std::runtime_error("too many levels of symbolic links");
        const fs::path next = fs::read_symlink(current);
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
}

// The temporary name of a package being saved: ".NAME.XXXXXX.saving", the X standing for
// letters and digits that make it unique. A name near the length limit is shortened so that the
// temporary one still fits, and cut between characters so that it stays valid UTF-8.
constexpr std::string_view temporaryPrefix = ".";
constexpr std::string_view temporaryUnique = "XXXXXX";
constexpr std::string_view temporarySuffix = ".saving";

std::string TemporaryName(const std::string& name) {
    const std::size_t room =
        NAME_MAX - temporaryPrefix.size() - 1 - temporaryUnique.size() - temporarySuffix.size();
    std::size_t length = std::min(name.size(), room);
    while (length > 0 && length < name.size() && (name[length] & 0xC0) == 0x80)
        --length; // a continuation byte: the cut would split a character
    return std::string(temporaryPrefix) + name.substr(0, length) + "." +
           std::string(temporaryUnique) + std::string(temporarySuffix);
}

// Whether a file name is one TemporaryName gives, whatever the package.
bool IsTemporaryName(std::string_view name) {
    const std::size_t least =
        temporaryPrefix.size() + 1 + temporaryUnique.size() + temporarySuffix.size();
    if (name.size() < least || !name.starts_with(temporaryPrefix) ||
        !name.ends_with(temporarySuffix))
        return false;
    name.remove_suffix(temporarySuffix.size());
    const std::string_view unique = name.substr(name.size() - temporaryUnique.size());
    name.remove_suffix(unique.size());
    return name.ends_with('.') && std::all_of(unique.begin(), unique.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// `name` with its X replaced by letters and digits picked at random.
std::string WithUniquePart(std::string name) {
    static constexpr std::string_view letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mutex mutex;
    static std::mt19937 random{std::random_device{}()};
    const std::lock_guard lock(mutex);
    std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
    const std::size_t at = name.size() - temporarySuffix.size() - temporaryUnique.size();
    for (std::size_t i = 0; i < temporaryUnique.size(); ++i)
        name[at + i] = letters[pick(random)];
    return name;
}

// A save that was killed (power gone, kill -9) where the file system has no unnamed files left
// its temporary file behind. The next save in the folder removes such files, but only those no
// running save holds its lock on: each save locks its own for as long as it writes it.
void RemoveLeftoverTemporaries(const fs::path& folder) noexcept {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), &::closedir);
    if (!listing)
        return; // a folder the user may write in but not read: nothing can be found there
    const int folderFd = ::dirfd(listing.get());
    try {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing.get())) {
            if (IsTemporaryName(entry->d_name))
                names.emplace_back(entry->d_name);
        }
        for (const std::string& name : names) {
            const int fd =
                ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat held {};
            struct stat named {};
            // Only our own plain files, and only once their lock is ours: then nobody writes them.
            if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_dev == held.st_dev && named.st_ino == held.st_ino)
                (void)::unlinkat(folderFd, name.c_str(), 0); // best effort: it stays otherwise
            (void)::close(fd); // only read from; closing also lets go of the lock
        }
    } catch (...) {
        // Best effort: whatever was not removed now goes with a later save.
    }
}

int OpenUnnamed(const char* folder, int flags, mode_t mode) {
    return ::open(folder, flags, mode);
}

UnnamedOpenFunction openUnnamed = &OpenUnnamed;

// How many temporary names a save tries before it gives up.
constexpr int maxTemporaryNames = 100;

// The file a package is written into before it replaces the file it is to replace; removed
// again unless it is moved over it. Where the file system allows, it has no name at all until
// the package is complete, so a save that is killed leaves nothing; elsewhere it is a named file
// beside the package, locked for as long as the save lives.
class CTemporaryPackage {
public:
    explicit CTemporaryPackage(const fs::path& replaced) : replaced_(replaced) {
        const fs::path folder = FolderOf(replaced);
        fd_ = openUnnamed(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd_ >= 0) {
            // It gets its name through /proc, the one way an unprivileged process has.
            unnamed_ = "/proc/self/fd/" + std::to_string(fd_);
            if (::access(unnamed_.c_str(), F_OK) == 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return;
            (void)::close(std::exchange(fd_, -1)); // nothing was written to it
            unnamed_.clear();
        }
        // No unnamed files here: a named one, locked before anything goes into it.
        const std::string pattern = (folder / TemporaryName(replaced.filename().string())).string();
        for (int attempt = 0; attempt < maxTemporaryNames; ++attempt) {
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            const int fd = ::mkstemps(buffer.data(), static_cast<int>(temporarySuffix.size()));
            if (fd < 0)
                throw SystemError("create temporary package");
            fd_ = fd;
            path_ = buffer.data();
            if (HoldsItsName())
                return;
            // Another save took it for a leftover in the moment before the lock: it is gone.
            (void)::close(std::exchange(fd_, -1));
            path_.clear();
        }
        throw std::runtime_error("create temporary package");
    }
    ~CTemporaryPackage() {
        // Removed while it is still locked, so that no other save finds it unlocked.
        if (!path_.empty())
            (void)::unlink(path_.c_str()); // best effort: a later save removes what stays
        (void)::close(fd_);                // the package is not to be kept, whatever closing says
    }
    CTemporaryPackage(const CTemporaryPackage&) = delete;
    CTemporaryPackage& operator=(const CTemporaryPackage&) = delete;

    // Where the archive is written: the file's own name, or the way to it through /proc.
    const std::string& Path() const { return unnamed_.empty() ? path_ : unnamed_; }

    // A replaced package keeps who may read it: its permissions, and its group where the user
    // may give it. A new one is readable like any file the user creates there. Done once the
    // archive is written, so a read-only mode cannot stop the writing.
    void TakeOverPermissions() {
        struct stat old {};
        if (::stat(replaced_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            // Before the mode: a change of group may clear the set-group-ID bit.
            if (::fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM)
                throw SystemError("give the package its group");
            if (::fchmod(fd_, old.st_mode & 07777) != 0)
                throw SystemError("give the package its permissions");
            return;
        }
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::fchmod(fd_, 0666 & ~mask) != 0)
            throw SystemError("give the package its permissions");
    }

    // The whole package on the disk before it takes the old one's place: otherwise a crash soon
    // after the save could leave an empty file where the old package was.
    void Sync() const {
        if (flushToDisk(fd_) != 0)
            throw SystemError("flush the package");
    }

    // Moves the package over the file it replaces. An unnamed file first gets a temporary name
    // beside it: a link cannot replace a file, a rename can.
    void Replace() {
        if (!unnamed_.empty())
            GiveName();
        if (std::rename(path_.c_str(), replaced_.c_str()) != 0)
            throw SystemError("replace package");
        path_.clear();
    }

private:
    // Whether the lock is taken and the name still leads to the file locked.
    bool HoldsItsName() const {
        struct stat held {};
        struct stat named {};
        return ::flock(fd_, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd_, &held) == 0 &&
               ::lstat(path_.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
               named.st_ino == held.st_ino;
    }

    void GiveName() {
        const std::string pattern =
            (FolderOf(replaced_) / TemporaryName(replaced_.filename().string())).string();
        for (int attempt = 0; attempt < maxTemporaryNames; ++attempt) {
            std::string name = WithUniquePart(pattern);
            if (::linkat(AT_FDCWD, unnamed_.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                path_ = std::move(name);
                return;
            }
            if (errno != EEXIST)
                throw SystemError("name the package");
        }
        throw std::runtime_error("name the package");
    }

    fs::path replaced_;
    std::string unnamed_; // "/proc/self/fd/N" while the file has no name
    std::string path_;    // the file's name, once it has one
    int fd_ = -1;
};

// Writes the archive; `searches`, when given, makes the JPEG of each picture but the avatar,
// one search a picture. Returns the quality each picture went in at (ExportPictures); `stored`,
// when given, learns how each went in.
std::vector<int> WriteArchive(const std::wstring& archivePath, const CCharacterDocument& document,
                              const characters::WorkControl& control,
                              std::vector<characters::PictureStorage>* stored,
                              std::vector<characters::CQualitySearch>* searches = nullptr) {
    characters::CZipWriter writer;
    writer.Open(archivePath);

    characters::CUsedEntryNames usedNames{characters::UsedNameKey(L"description.txt")};
    characters::CCharacter copy = document.record.character;
    std::erase_if(copy.poses, [&](const characters::CPose& pose) {
        return LeavesOut(pose, document.exportSettings);
    });
    const bool keepAvatar = copy.avatarTrouble || FitsAsItIs(copy.avatar);
    std::vector<characters::PictureStorage> storage(1 + copy.poses.size());
    std::vector<characters::PictureToExport> pictures{
        {.path = &copy.avatar,
         .settings = keepAvatar ? &keptAvatarSettings : &avatarSettings,
         .storage = &storage[0]}};
    for (characters::CPose& pose : copy.poses)
        pictures.push_back({.path = &pose.picture,
                            .settings = &document.exportSettings,
                            .storage = &storage[pictures.size()]});
    if (searches != nullptr) {
        searches->resize(pictures.size());
        // The avatar has its own quality, whatever the limit.
        for (std::size_t i = 1; i < pictures.size(); ++i)
            pictures[i].encoder = &(*searches)[i];
    }
    // The description is one entry more. A package the program could not open is never written.
    characters::CheckPackageRoom(pictures, 1, writer.Limits());
    std::vector<int> qualities = characters::ExportPictures(usedNames, pictures, writer, control);
    characters::ThrowIfCancelled(control.cancel);
    if (stored)
        *stored = std::move(storage);

    std::ostringstream text;
    text.exceptions(std::ios::failbit | std::ios::badbit);
    characters::WriteDescription(copy, text);
    characters::WritePreparedEntry(
        writer, L"description.txt",
        characters::PrepareEntry(boost::algorithm::replace_all_copy(text.str(), "\n", "\r\n"),
                                 control.cancel));

    writer.Close();
    return qualities;
}

std::uint64_t ArchiveSize(const std::string& archivePath) {
    return fs::file_size(archivePath);
}

// The archive within the package size limit of the document's settings (see CQualitySearch):
// written as without one, and written again with lower qualities when it is over.
std::vector<int> WriteArchiveWithin(const std::wstring& archivePath,
                                    const CCharacterDocument& document,
                                    const characters::WorkControl& control,
                                    std::vector<characters::PictureStorage>* stored) {
    const std::uint64_t limit = characters::PackageSizeLimit(document.exportSettings);
    if (limit == 0)
        return WriteArchive(archivePath, document, control, stored);
    std::vector<characters::CQualitySearch> searches;
    const std::vector<int> ceilings =
        WriteArchive(archivePath, document, control, stored, &searches);
    const std::uint64_t written = ArchiveSize(characters::ToUtf8(archivePath));
    if (written <= limit)
        return ceilings;
    characters::ThrowIfCancelled(control.cancel);
    characters::AimWithin(searches, ceilings, written, limit);
    std::vector<int> qualities = WriteArchive(archivePath, document, control, stored, &searches);
    const std::uint64_t size = ArchiveSize(characters::ToUtf8(archivePath));
    if (size > limit)
        throw std::logic_error("the package written again is over its size limit");
    return qualities;
}

QString Translated(const char* text) {
    return QCoreApplication::translate("PackageSave", text);
}

} // namespace

bool LeavesOut(const characters::CPose& pose, const characters::ExportSettings& settings) {
    using Kind = characters::PictureTrouble::Kind;
    if (pose.trouble.kind != Kind::unshowable)
        return pose.trouble.kind == Kind::missing;
    // The save would have to re-encode it, and cannot.
    const std::optional<characters::PictureFormat> format =
        characters::SniffPictureFormat(pose.picture);
    return !settings.keepOriginal || (format && !characters::IsPackageFormat(*format));
}

std::vector<int> WritePackage(const std::wstring& packagePath, const CCharacterDocument& document,
                              const characters::WorkControl& control, const PackageVerifier& verify,
                              std::vector<characters::PictureStorage>* stored) {
    characters::ThrowIfCancelled(control.cancel);
    // A picture that fails names itself; anything else failed on the package.
    return characters::NamingFile(packagePath, [&] {
        const fs::path replaced = FileToReplace(characters::ToPath(packagePath));
        RemoveLeftoverTemporaries(FolderOf(replaced));
        const CPackageFolder folder(replaced);
        CTemporaryPackage temporary(replaced);
        std::vector<int> qualities =
            WriteArchiveWithin(characters::FromUtf8(temporary.Path()), document, control, stored);
        if (verify)
            verify(characters::FromUtf8(temporary.Path()), control.cancel);
        // The last moment a cancel can keep the old package.
        characters::ThrowIfCancelled(control.cancel);
        temporary.TakeOverPermissions();
        temporary.Sync();
        temporary.Replace();
        folder.Sync();
        return qualities;
    });
}

UnnamedOpenFunction SetUnnamedOpenForTesting(UnnamedOpenFunction replacement) {
    const UnnamedOpenFunction previous = openUnnamed;
    openUnnamed = replacement ? replacement : &OpenUnnamed;
    return previous;
}

SyncFunction SetSyncForTesting(SyncFunction replacement) {
    const SyncFunction previous = flushToDisk;
    flushToDisk = replacement ? replacement : ::fsync;
    return previous;
}

bool ConfirmLeftOut(QWidget* owner, const CCharacterDocument& document) {
    QStringList named;
    std::size_t count = 0;
    for (const characters::CPose& pose : document.record.character.poses) {
        if (!LeavesOut(pose, document.exportSettings))
            continue;
        if (++count > posesNamed)
            continue;
        const QString cause = QString::fromStdWString(FailureCause(pose.trouble.cause));
        named << (pose.trouble.kind == characters::PictureTrouble::Kind::missing
                      ? cause
                      : Translated(QT_TRANSLATE_NOOP("PackageSave", "%1; cannot be re-encoded"))
                            .arg(cause));
    }
    if (count == 0)
        return true;
    if (count > posesNamed)
        named << Translated(QT_TRANSLATE_NOOP("PackageSave", "… and %1 more"))
                     .arg(count - posesNamed);
    const QString question =
        Translated(QT_TRANSLATE_NOOP("PackageSave", "These poses cannot go into the package:")) +
        QLatin1Char('\n') + named.join(QLatin1Char('\n')) + QLatin1Char('\n') +
        Translated(QT_TRANSLATE_NOOP("PackageSave", "Save the package without them?"));
    return GetDialogs().AskYesNo(
        owner, question.toStdWString(),
        Translated(QT_TRANSLATE_NOOP("PackageSave", "Leave Out Poses")).toStdWString(),
        DefaultAnswer::No);
}

bool ConfirmReplace(QWidget* owner, const std::wstring& packagePath) {
    const bool exists = characters::NamingFile(packagePath, [&] {
        return fs::is_regular_file(fs::status(characters::ToPath(packagePath)));
    });
    return !exists || GetDialogs().AskYesNo(owner, ReplaceFileQuestion(packagePath),
                                            ReplaceFileCaption(), DefaultAnswer::No);
}

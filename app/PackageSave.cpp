#include "app/PackageSave.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/MessageText.h"
#include "app/WaitCursor.h"
#include "characters/CancelFlag.h"
#include "characters/Description.h"
#include "characters/FileFailure.h"
#include "characters/Filesystem.h"
#include "characters/PictureExport.h"
#include "characters/Utf8.h"
#include "characters/ZipOperations.h"
#include "characters/ZipWriter.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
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

// ".NAME.XXXXXX" for mkstemp. A name near the length limit is shortened so that the temporary
// one still fits, and cut between characters so that it stays valid UTF-8.
std::string TemporaryName(const std::string& name) {
    constexpr std::string_view prefix = ".";
    constexpr std::string_view suffix = ".XXXXXX";
    const std::size_t room = NAME_MAX - prefix.size() - suffix.size();
    std::size_t length = std::min(name.size(), room);
    while (length > 0 && length < name.size() && (name[length] & 0xC0) == 0x80)
        --length; // a continuation byte: the cut would split a character
    return std::string(prefix) + name.substr(0, length) + std::string(suffix);
}

// A temporary file beside the file it is to replace; removed again unless it is moved over it.
class CTemporaryPackage {
public:
    explicit CTemporaryPackage(const fs::path& replaced) : replaced_(replaced) {
        std::string pattern =
            (FolderOf(replaced) / TemporaryName(replaced.filename().string())).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        fd_ = ::mkstemp(buffer.data());
        if (fd_ < 0)
            throw SystemError("create temporary package");
        path_ = buffer.data();
    }
    ~CTemporaryPackage() {
        ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    CTemporaryPackage(const CTemporaryPackage&) = delete;
    CTemporaryPackage& operator=(const CTemporaryPackage&) = delete;

    const std::string& Path() const { return path_; }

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

    // Moves the package over the file it replaces.
    void Replace() {
        if (std::rename(path_.c_str(), replaced_.c_str()) != 0)
            throw SystemError("replace package");
        path_.clear();
    }

private:
    fs::path replaced_;
    std::string path_;
    int fd_ = -1;
};

void WriteArchive(const std::wstring& archivePath, const CCharacterDocument& document,
                  const characters::WorkControl& control) {
    characters::CZipWriter writer;
    writer.Open(archivePath);

    characters::CUsedEntryNames usedNames{characters::UsedNameKey(L"description.txt")};
    characters::CCharacter copy = document.record.character;
    std::erase_if(copy.poses, [&](const characters::CPose& pose) {
        return LeavesOut(pose, document.exportSettings);
    });
    std::vector<characters::PictureToExport> pictures{
        {.path = &copy.avatar,
         .settings = copy.avatarTrouble ? &keptAvatarSettings : &avatarSettings}};
    for (characters::CPose& pose : copy.poses)
        pictures.push_back({.path = &pose.picture, .settings = &document.exportSettings});
    characters::ExportPictures(usedNames, pictures, writer, control);
    characters::ThrowIfCancelled(control.cancel);

    std::ostringstream text;
    text.exceptions(std::ios::failbit | std::ios::badbit);
    characters::WriteDescription(copy, text);
    std::stringstream description(boost::algorithm::replace_all_copy(text.str(), "\n", "\r\n"));
    description.exceptions(std::ios::badbit);
    characters::AddEntryFromStream(writer, description, L"description.txt");

    writer.Close();
}

QString Translated(const char* text) {
    return QCoreApplication::translate("PackageSave", text);
}

} // namespace

bool LeavesOut(const characters::CPose& pose, const characters::ExportSettings& settings) {
    using Kind = characters::PictureTrouble::Kind;
    return pose.trouble.kind == Kind::missing ||
           (pose.trouble.kind == Kind::unshowable && !settings.keepOriginal);
}

void WritePackage(const std::wstring& packagePath, const CCharacterDocument& document,
                  const characters::WorkControl& control) {
    characters::ThrowIfCancelled(control.cancel);
    // A picture that fails names itself; anything else failed on the package.
    characters::NamingFile(packagePath, [&] {
        const fs::path replaced = FileToReplace(characters::ToPath(packagePath));
        const CPackageFolder folder(replaced);
        CTemporaryPackage temporary(replaced);
        WriteArchive(characters::FromUtf8(temporary.Path()), document, control);
        // The last moment a cancel can keep the old package.
        characters::ThrowIfCancelled(control.cancel);
        temporary.TakeOverPermissions();
        temporary.Sync();
        temporary.Replace();
        folder.Sync();
    });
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
        Translated(QT_TRANSLATE_NOOP("PackageSave", "Leave Out Poses")).toStdWString());
}

bool ConfirmReplace(QWidget* owner, const std::wstring& packagePath) {
    return !fs::is_regular_file(fs::status(characters::ToPath(packagePath))) ||
           GetDialogs().AskYesNo(owner, ReplaceFileQuestion(packagePath), ReplaceFileCaption());
}

bool SavePackage(QWidget* owner, const std::wstring& packagePath,
                 const CCharacterDocument& document) {
    if (!ConfirmLeftOut(owner, document) || !ConfirmReplace(owner, packagePath))
        return false;

    CWaitCursor waitCursor;
    try {
        WritePackage(packagePath, document);
        return true;
    } catch (...) {
        waitCursor.Restore();
        GetDialogs().ShowError(owner, WithCause(SaveFailedMessage(), std::current_exception()));
        return false;
    }
}

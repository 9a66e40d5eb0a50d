#include "app/PackageUnpack.h"

#include "app/CharacterDocument.h"
#include "characters/character/Exception.h"
#include "characters/description/Description.h"
#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/files/FolderLock.h"
#include "characters/files/PathText.h"
#include "characters/files/WorkingFolders.h"
#include "characters/pictures/Masks.h"
#include "characters/work/CancelFlag.h"

#include <algorithm>
#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace fs = boost::filesystem;

namespace {

[[noreturn]] void RefuseFolder(const std::wstring& folder) {
    throw characters::CFileFailure(folder, std::make_exception_ptr(characters::CException(
                                               "exists and is not an empty folder")));
}

[[noreturn]] void RaiseSystemError(const std::wstring& path, const char* step) {
    throw characters::CFileFailure(
        path, std::make_exception_ptr(std::system_error(errno, std::generic_category(), step)));
}

// The folder the open unpacked the package into: the one folder of the working folder that the
// character's pictures lie in.
std::wstring UnpackedRoot(const CCharacterDocument& document, const std::wstring& picture) {
    const std::wstring prefix =
        characters::JoinPath(document.workingFolder, L"", characters::Separators::Local);
    const std::size_t end = picture.find(L'/', prefix.size());
    if (document.workingFolder.empty() || !picture.starts_with(prefix) || end == std::wstring::npos)
        throw std::logic_error("unpack a package that was not opened");
    return picture.substr(0, end);
}

// A picture path of the opened character as its entry name, "." and ".." resolved.
std::wstring EntryName(const std::wstring& root, const std::wstring& picture) {
    const std::optional<std::vector<std::wstring>> parts = characters::ResolveElements(
        picture.substr(root.size()), characters::Separators::Local, characters::Climbing::Refuse);
    std::wstring name;
    for (const std::wstring& part : parts.value_or(std::vector<std::wstring>{}))
        name = characters::JoinPath(name, part, characters::Separators::Local);
    return name;
}

// The folder an unpack writes is named ".NAME.unpacking.XXXXXX" beside the folder NAME it is to
// become, the X standing for letters and digits that make it unique.
constexpr std::string_view unpackingMark = ".unpacking.";
constexpr std::string_view uniquePart = "XXXXXX";

// Whether a name is one an unpack gives its folder, whatever the folder it unpacks into.
bool IsUnpackingName(std::string_view name) {
    if (name.size() < 2 + unpackingMark.size() + uniquePart.size() || !name.starts_with('.'))
        return false;
    const std::string_view unique = name.substr(name.size() - uniquePart.size());
    name.remove_suffix(uniquePart.size());
    return name.ends_with(unpackingMark) && std::all_of(unique.begin(), unique.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// How many names an unpack tries for its folder before it gives up.
constexpr int maxUnpackingNames = 100;

// The folder `folder` names, as the file system takes it: "zoe/" is the folder zoe, not a "."
// inside it.
fs::path TargetFolder(const std::wstring& folder) {
    fs::path target = characters::ToPath(folder);
    while (target.filename() == "." && target.has_parent_path())
        target = target.parent_path();
    return target;
}

// A folder being written, removed with everything in it unless it was kept. It is held
// (CFolderLock) for as long as it lives, so that the sweep of another run never takes it for
// one that a killed run left.
class CTemporaryFolder {
public:
    explicit CTemporaryFolder(const fs::path& target) {
        const std::string pattern =
            (target.parent_path() / ("." + target.filename().string() + std::string(unpackingMark) +
                                     std::string(uniquePart)))
                .string();
        for (int attempt = 0; attempt < maxUnpackingNames && path_.empty(); ++attempt) {
            std::string candidate = pattern;
            if (::mkdtemp(candidate.data()) == nullptr)
                RaiseSystemError(characters::FromPath(target), "create folder");
            // A sweep that found the folder in the moment before the lock has it, or has removed
            // it already: the next name is tried then. Where the file system takes no locks at
            // all, no sweep can take it either.
            if (lock_.TryLock(AT_FDCWD, candidate) || (errno != EWOULDBLOCK && errno != ENOENT))
                path_ = candidate;
        }
        if (path_.empty())
            throw characters::CFileFailure(
                characters::FromPath(target),
                std::make_exception_ptr(std::runtime_error("create folder")));
        // Readable like any folder the user makes there, not only private as mkdtemp makes it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::chmod(path_.c_str(), 0777 & ~mask) != 0)
            RaiseSystemError(characters::FromPath(target), "give the folder its permissions");
    }
    // Removed while it is still held, so that no sweep finds it unheld.
    ~CTemporaryFolder() {
        if (!path_.empty())
            characters::RemoveFolder(characters::FromPath(path_), true);
    }
    CTemporaryFolder(const CTemporaryFolder&) = delete;
    CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

    const fs::path& Path() const { return path_; }
    // Gives the folder its name; an empty folder there is replaced.
    void MoveTo(const fs::path& target, const std::wstring& folder) {
        if (std::rename(path_.c_str(), target.c_str()) != 0) {
            if (errno == ENOTEMPTY || errno == EEXIST || errno == ENOTDIR || errno == EISDIR)
                RefuseFolder(folder);
            RaiseSystemError(folder, "rename folder");
        }
        path_.clear();
    }

private:
    characters::CFolderLock lock_;
    fs::path path_;
};

} // namespace

std::wstring UnpackFailedMessage() {
    return L"Unable to unpack the package.";
}

void RemoveAbandonedUnpacking(const std::wstring& folder) noexcept {
    try {
        // The folder the unpack's own would be made in, even through a symbolic link.
        boost::system::error_code error;
        const fs::path beside = fs::canonical(TargetFolder(folder).parent_path(), error);
        if (!error)
            characters::RemoveAbandonedFolders(characters::FromPath(beside), &IsUnpackingName);
    } catch (...) {
        // Leftovers are only wasted space; the next unpack tries again.
    }
}

std::vector<UnpackedFile> UnpackInto(const CCharacterDocument& document, const std::wstring& folder,
                                     const characters::CCancelFlag* cancel) {
    const fs::path target = TargetFolder(folder);
    boost::system::error_code error;
    const fs::file_status status = fs::symlink_status(target, error);
    if (fs::exists(status) && (!fs::is_directory(status) || !fs::is_empty(target, error)))
        RefuseFolder(folder);

    CTemporaryFolder temporary(target);
    const std::wstring written = characters::FromPath(temporary.Path());
    std::vector<UnpackedFile> files;
    std::set<std::wstring> copied;
    const auto copy = [&](const std::wstring& from, const std::wstring& name) {
        characters::ThrowIfCancelled(cancel);
        if (!copied.insert(name).second)
            return;
        const fs::path to =
            characters::ToPath(characters::JoinPath(written, name, characters::Separators::Local));
        fs::create_directories(to.parent_path());
        fs::copy_file(characters::ToPath(from), to);
        files.push_back({.name = name, .size = fs::file_size(to)});
    };

    characters::CCharacter described = document.record.character;
    const auto take = [&](std::wstring& picture) {
        const std::wstring name = EntryName(UnpackedRoot(document, picture), picture);
        // A pose whose picture the package lacks stays named, as the package names it.
        if (fs::is_regular_file(characters::ToPath(picture))) {
            copy(picture, name);
            if (const std::optional<std::wstring> mask = characters::FindMaskBeside(picture))
                copy(*mask, characters::GetMaskPath(name));
        }
        picture = name;
    };
    characters::NamingFile(folder, [&] {
        if (!described.avatar.empty())
            take(described.avatar);
        for (characters::CPose& pose : described.poses)
            take(pose.picture);

        const std::wstring description =
            characters::JoinPath(written, L"description.txt", characters::Separators::Local);
        {
            fs::ofstream out(characters::ToPath(description), std::ios::binary);
            out.exceptions(std::ios::failbit | std::ios::badbit);
            characters::WriteDescription(described, out);
            out.close();
        }
        files.push_back(
            {.name = L"description.txt", .size = fs::file_size(characters::ToPath(description))});
        characters::ThrowIfCancelled(cancel);
        temporary.MoveTo(target, folder);
    });
    return files;
}

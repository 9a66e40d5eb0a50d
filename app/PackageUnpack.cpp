#include "app/PackageUnpack.h"

#include "app/CharacterDocument.h"
#include "characters/character/Exception.h"
#include "characters/description/Description.h"
#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/files/WorkingFolders.h"
#include "characters/pictures/Masks.h"
#include "characters/work/CancelFlag.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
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

// A folder being written, removed with everything in it unless it was kept.
class CTemporaryFolder {
public:
    explicit CTemporaryFolder(const fs::path& target) {
        std::string pattern =
            (target.parent_path() / ("." + target.filename().string() + ".unpacking.XXXXXX"))
                .string();
        if (::mkdtemp(pattern.data()) == nullptr)
            RaiseSystemError(characters::FromPath(target), "create folder");
        path_ = pattern;
        // Readable like any folder the user makes there, not only private as mkdtemp makes it.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::chmod(path_.c_str(), 0777 & ~mask) != 0)
            RaiseSystemError(characters::FromPath(target), "give the folder its permissions");
    }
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
    fs::path path_;
};

} // namespace

std::wstring UnpackFailedMessage() {
    return L"Unable to unpack the package.";
}

std::vector<UnpackedFile> UnpackInto(const CCharacterDocument& document, const std::wstring& folder,
                                     const characters::CCancelFlag* cancel) {
    fs::path target = characters::ToPath(folder);
    // "zoe/" is the folder zoe, not a "." inside it.
    while (target.filename() == "." && target.has_parent_path())
        target = target.parent_path();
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

#include "app/PackageSave.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/MessageText.h"
#include "app/WaitCursor.h"
#include "characters/Description.h"
#include "characters/Filesystem.h"
#include "characters/PictureExport.h"
#include "characters/Utf8.h"
#include "characters/ZipOperations.h"
#include "characters/ZipWriter.h"

#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace {

const characters::ExportSettings avatarSettings{false, true, 192, 192, 75};

// A new, empty file beside `target`, readable like any file the user creates there.
std::string CreateTemporarySibling(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0)
        throw std::runtime_error("create temporary package");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(buffer.data());
        throw std::runtime_error("create temporary package");
    }
    return buffer.data();
}

void WriteArchive(const std::wstring& archivePath, const CCharacterDocument& document) {
    characters::CZipWriter writer;
    writer.Open(archivePath);

    characters::UsedEntryNames usedNames{characters::UsedNameKey(L"description.txt")};
    characters::CCharacter copy = document.record.character;
    characters::ExportPicture(usedNames, copy.avatar, writer, avatarSettings);
    for (characters::CPose& pose : copy.poses)
        characters::ExportPicture(usedNames, pose.picture, writer, document.exportSettings);

    std::ostringstream text;
    text.exceptions(std::ios::failbit | std::ios::badbit);
    characters::WriteDescription(copy, text);
    std::stringstream description(boost::algorithm::replace_all_copy(text.str(), "\n", "\r\n"));
    description.exceptions(std::ios::badbit);
    characters::AddEntryFromStream(writer, description, L"description.txt");

    writer.Close();
}

} // namespace

void WritePackage(const std::wstring& packagePath, const CCharacterDocument& document) {
    const fs::path target = characters::ToPath(packagePath);
    const std::string temporary = CreateTemporarySibling(target);
    try {
        WriteArchive(characters::FromUtf8(temporary), document);
        if (std::rename(temporary.c_str(), target.c_str()) != 0)
            throw std::runtime_error("replace package");
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

bool SavePackage(QWidget* owner, const std::wstring& packagePath,
                 const CCharacterDocument& document) {
    if (fs::is_regular_file(fs::status(characters::ToPath(packagePath)))) {
        const std::wstring question =
            (boost::wformat(L"File %s already exists.\nDo you want to replace it?") %
             QuotedFileName(packagePath))
                .str();
        if (!GetDialogs().AskYesNo(owner, question, L"Confirm Save As"))
            return false;
    }

    CWaitCursor waitCursor;
    try {
        WritePackage(packagePath, document);
        return true;
    } catch (...) {
        waitCursor.Restore();
        GetDialogs().ShowError(owner, L"Unable to save file.");
        return false;
    }
}

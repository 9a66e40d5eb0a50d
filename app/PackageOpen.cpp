#include "app/PackageOpen.h"

#include "app/CharacterDocument.h"
#include "app/PackageRefusal.h"
#include "characters/character/PictureTrouble.h"
#include "characters/description/Description.h"
#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/files/WorkingFolders.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"
#include "characters/zip/ZipFailure.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipReader.h"

#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <cerrno>
#include <exception>
#include <ios>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The trouble of a name that leads outside the package: for the package, there is no such file.
characters::PictureTrouble Outside(const std::wstring& path) {
    return {.kind = characters::PictureTrouble::Kind::missing,
            .cause = std::make_exception_ptr(
                characters::CFileFailure(path, std::make_exception_ptr(std::system_error(
                                                   ENOENT, std::generic_category(), "open"))))};
}

// Every picture the package holds stays, with its trouble when it cannot be shown: a save that
// keeps originals carries it over as it is, and a pose whose picture the package lacks stays
// until the user lets it go. Names that lead outside the package are left out, as is an avatar
// the package lacks: no avatar at all asks the user for one.
void JudgePictures(characters::CCharacter& character, const std::wstring& folder,
                   LoadReport& report, const characters::CCancelFlag* cancel) {
    if (!character.avatar.empty()) {
        characters::PictureTrouble trouble = characters::NamesFileInside(character.avatar, folder)
                                                 ? characters::JudgePicture(character.avatar)
                                                 : Outside(character.avatar);
        if (trouble.kind == characters::PictureTrouble::Kind::missing) {
            report.leftOut.push_back(std::move(trouble));
            character.avatar.clear();
        } else {
            character.avatarTrouble = std::move(trouble);
        }
    }
    std::erase_if(character.poses, [&](characters::CPose& pose) {
        characters::ThrowIfCancelled(cancel);
        if (!characters::NamesFileInside(pose.picture, folder)) {
            report.leftOut.push_back(Outside(pose.picture));
            return true;
        }
        pose.trouble = characters::JudgePicture(pose.picture);
        return false;
    });
}

std::wstring ParentFolder(const std::wstring& path) {
    return characters::FromPath(characters::ToPath(path).parent_path());
}

// Removes everything in the working folder but the folder the current package lives in.
void RemoveEarlierPackages(const std::wstring& workingFolder, const std::wstring& keep) {
    boost::system::error_code error;
    std::vector<std::wstring> others;
    for (fs::directory_iterator it(characters::ToPath(workingFolder), error), end;
         !error && it != end; it.increment(error)) {
        const std::wstring entry = characters::FromPath(it->path());
        if (entry != keep)
            others.push_back(entry);
    }
    for (const std::wstring& entry : others)
        characters::RemoveFolder(entry, true);
}

// Raises the failure being handled, of a step on the package's archive, naming the package: the
// system's reason when reading it failed, otherwise why it is no package. What failed on the
// working folder instead (a full temporary disk, a folder that cannot be made) is no fault of
// the package and passes as it is, as does a cancel.
[[noreturn]] void RaiseNamingThePackage(const std::wstring& packagePath) {
    try {
        throw;
    } catch (const characters::CCancelled&) {
        throw;
    } catch (const std::ios_base::failure&) {
        throw; // writing an unpacked file
    } catch (const fs::filesystem_error&) {
        throw; // making an unpacked folder
    } catch (const std::system_error&) {
        throw characters::CFileFailure(packagePath, std::current_exception());
    } catch (const characters::CZipFailure& failure) {
        throw characters::CFileFailure(
            packagePath, std::make_exception_ptr(CPackageRefusal::OfArchive(failure)));
    } catch (const std::runtime_error&) {
        throw characters::CFileFailure(packagePath, std::make_exception_ptr(CPackageRefusal(
                                                        CPackageRefusal::Why::DamagedArchive)));
    }
}

} // namespace

void LoadPackageContents(const std::wstring& packagePath, CCharacterDocument& document,
                         const characters::WorkControl& control) {
    characters::ThrowIfCancelled(control.cancel);
    characters::CZipReader reader;
    try {
        reader.Open(packagePath);
    } catch (...) {
        RaiseNamingThePackage(packagePath);
    }

    const std::wstring workingFolder = GetWorkingFolder(document);
    const std::wstring unpacked = characters::CreateUniqueFolder(L"package", L"", workingFolder);
    if (unpacked.empty())
        throw std::runtime_error("create temp folder");
    try {
        try {
            characters::ExtractAll(reader, unpacked, control);
            reader.Close();
        } catch (...) {
            RaiseNamingThePackage(packagePath);
        }

        // Without its description a zip archive is just an archive; a description that fails
        // names itself. Its file is gone by the time the user reads why, so the reason is told
        // here, where the file was read.
        const std::wstring description =
            characters::JoinPath(unpacked, L"description.txt", characters::Separators::Local);
        if (!fs::is_regular_file(fs::symlink_status(characters::ToPath(description))))
            throw characters::CFileFailure(packagePath, std::make_exception_ptr(CPackageRefusal(
                                                            CPackageRefusal::Why::NoDescription)));
        CCharacterRecord loaded;
        characters::TextEncoding encoding = characters::TextEncoding::utf8;
        loaded.character = characters::NamingFile(description, [&] {
            try {
                return characters::ReadDescription(unpacked, L"description.txt", &encoding);
            } catch (const boost::property_tree::ptree_error&) {
                throw CPackageRefusal(CPackageRefusal::Why::NotADescription);
            }
        });
        if (encoding == characters::TextEncoding::windows1252)
            loaded.loadReport.readAsWindows1252 = description;
        JudgePictures(loaded.character, unpacked, loaded.loadReport, control.cancel);
        loaded.packagePath = packagePath;
        const std::wstring fileName =
            characters::LastElement(packagePath, characters::Separators::Local);
        loaded.packageName = fileName.substr(0, fileName.rfind(L'.'));
        loaded.destinationFolder = ParentFolder(packagePath);
        // The last moment a cancel can leave the document as it was.
        characters::ThrowIfCancelled(control.cancel);
        document.record.Swap(loaded);
    } catch (...) {
        characters::RemoveFolder(unpacked, true);
        throw;
    }
    RemoveEarlierPackages(workingFolder, unpacked);
}

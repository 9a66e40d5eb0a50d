#include "app/DescriptionLoad.h"

#include "app/CharacterDocument.h"
#include "characters/character/PictureTrouble.h"
#include "characters/description/Description.h"
#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Progress.h"

#include <boost/filesystem/operations.hpp>

namespace {

// A description may name any file, in its folder or far from it. What is no picture of an offered
// format is left out, as a missing picture is, and noted for the user: otherwise a private file
// such as "../../etc/passwd" would be copied into the package.
// Each check reads the picture's header, which on a slow disk takes its time: the load can be
// cancelled between pictures and reports one step per picture.
void KeepOnlyPictures(characters::CCharacter& character, LoadReport& report,
                      const characters::WorkControl& control) {
    const bool hasAvatar = !character.avatar.empty();
    const std::size_t total = character.poses.size() + (hasAvatar ? 1 : 0);
    std::size_t done = 0;
    const auto usable = [&](const std::wstring& picture) {
        characters::ThrowIfCancelled(control.cancel);
        if (control.progress)
            control.progress->Advance(
                done, total, characters::LastElement(picture, characters::Separators::Local));
        ++done;
        characters::PictureTrouble trouble = characters::JudgePicture(picture);
        if (!trouble)
            return true;
        report.leftOut.push_back(std::move(trouble));
        return false;
    };
    if (hasAvatar && !usable(character.avatar))
        character.avatar.clear();
    std::erase_if(character.poses,
                  [&](const characters::CPose& pose) { return !usable(pose.picture); });
    characters::ThrowIfCancelled(control.cancel);
    if (control.progress)
        control.progress->Advance(total, total, std::wstring());
}

} // namespace

void LoadDescriptionFile(const std::wstring& descriptionPath, CCharacterDocument& document,
                         const characters::WorkControl& control) {
    characters::ThrowIfCancelled(control.cancel);
    const boost::filesystem::path path = characters::ToPath(descriptionPath);
    const std::wstring folder = characters::FromPath(path.parent_path());
    const std::wstring fileName = characters::FromPath(path.filename());

    CCharacterRecord loaded;
    characters::TextEncoding encoding = characters::TextEncoding::utf8;
    loaded.character = characters::NamingFile(
        descriptionPath, [&] { return characters::ReadDescription(folder, fileName, &encoding); });
    if (encoding == characters::TextEncoding::windows1252)
        loaded.loadReport.readAsWindows1252 = descriptionPath;
    KeepOnlyPictures(loaded.character, loaded.loadReport, control);
    loaded.descriptionPath = descriptionPath;
    loaded.destinationFolder = folder;
    // The last moment a cancel can leave the document as it was.
    characters::ThrowIfCancelled(control.cancel);
    document.record.Swap(loaded);
}

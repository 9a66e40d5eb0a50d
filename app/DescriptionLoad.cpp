#include "app/DescriptionLoad.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/MessageText.h"
#include "characters/CancelFlag.h"
#include "characters/Description.h"
#include "characters/Filesystem.h"
#include "characters/PictureFormats.h"

#include <boost/filesystem/operations.hpp>

namespace {

// A description may name any file, in its folder or far from it. What is no picture of an offered
// format goes the way of a missing picture, as in the wizard's Add: otherwise a private file
// such as "../../etc/passwd" would be copied into the package.
void KeepOnlyPictures(characters::CCharacter& character) {
    if (!character.avatar.empty() && !characters::IsUsablePicture(character.avatar))
        character.avatar.clear();
    std::erase_if(character.poses, [](const characters::CPose& pose) {
        return !characters::IsUsablePicture(pose.picture);
    });
}

} // namespace

void LoadDescriptionFile(const std::wstring& descriptionPath, CCharacterDocument& document,
                         const characters::WorkControl& control) {
    if (control.cancel)
        control.cancel->ThrowIfCancelled();
    const boost::filesystem::path path = characters::ToPath(descriptionPath);
    const std::wstring folder = characters::FromPath(path.parent_path());
    const std::wstring fileName = characters::FromPath(path.filename());

    CCharacterRecord loaded;
    loaded.character = characters::ReadDescription(folder, fileName);
    KeepOnlyPictures(loaded.character);
    loaded.descriptionPath = descriptionPath;
    loaded.destinationFolder = folder;
    document.record.Swap(loaded);
}

bool LoadDescription(const std::wstring& descriptionPath, CCharacterDocument& document,
                     QWidget* owner) {
    try {
        LoadDescriptionFile(descriptionPath, document);
        return true;
    } catch (...) {
        GetDialogs().ShowError(owner, InvalidDescriptionMessage());
        return false;
    }
}

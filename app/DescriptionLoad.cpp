#include "app/DescriptionLoad.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/MessageText.h"
#include "characters/Description.h"
#include "characters/Filesystem.h"

#include <boost/filesystem/operations.hpp>

void LoadDescriptionFile(const std::wstring& descriptionPath, CCharacterDocument& document) {
    const boost::filesystem::path path = characters::ToPath(descriptionPath);
    const std::wstring folder = characters::FromPath(path.parent_path());
    const std::wstring fileName = characters::FromPath(path.filename());

    CCharacterRecord loaded;
    loaded.character = characters::ReadDescription(folder, fileName);
    loaded.descriptionPath = descriptionPath;
    loaded.destinationFolder = folder;
    document.record.swap(loaded);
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

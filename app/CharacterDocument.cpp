#include "app/CharacterDocument.h"

#include "characters/files/WorkingFolders.h"

#include <stdexcept>

namespace {

const std::wstring workingFolderName = L"CharacterWizard";
constexpr int productFolderAttempts = 3;

} // namespace

CCharacterDocument::CCharacterDocument()
    : unchangedCharacter(record.character), unchangedSettings(exportSettings) {}

CCharacterDocument::~CCharacterDocument() {
    if (workingFolder.empty())
        return;
    characters::RemoveFolder(workingFolder, true);
    try {
        // The product folder goes too when no document of any process uses it any more.
        characters::RemoveFolderIfEmpty(characters::GetParentFolder(workingFolder));
    } catch (...) {
        // Only memory for the path could fail: the empty folder stays, as it would have.
    }
}

void ResetCharacter(CCharacterDocument& document) {
    CCharacterRecord fresh;
    document.record.Swap(fresh);
    MarkUnchanged(document);
}

void MarkUnchanged(CCharacterDocument& document) {
    document.unchangedCharacter = document.record.character;
    document.unchangedSettings = document.exportSettings;
}

bool HasChanges(const CCharacterDocument& document) {
    return document.record.character != document.unchangedCharacter ||
           document.exportSettings != document.unchangedSettings;
}

std::wstring GetWorkingFolder(CCharacterDocument& document) {
    if (!document.workingFolder.empty())
        return document.workingFolder;
    // Another process removes the product folder when it leaves it empty, and may do so between
    // the check of the folder and the making of ours inside it: making it made the product
    // folder anew, and ours is used only once the product folder is found ours and private.
    for (int attempt = 0; attempt < productFolderAttempts; ++attempt) {
        const std::wstring productFolder = characters::GetProductTempFolder();
        if (productFolder.empty())
            break;
        const std::wstring folder = characters::CreateHeldFolder(workingFolderName, productFolder,
                                                                 document.workingFolderLock);
        if (!folder.empty() && characters::GetProductTempFolder() == productFolder) {
            document.workingFolder = folder;
            return folder;
        }
        document.workingFolderLock.Release();
    }
    throw std::runtime_error("create temp folder");
}

void RemoveAbandonedWorkingFolders() noexcept {
    try {
        const std::wstring productFolder = characters::GetProductTempFolder();
        if (productFolder.empty())
            return;
        characters::RemoveAbandonedFolders(productFolder, workingFolderName);
        // Looking made it; it stays only while a document of some process is in it.
        characters::RemoveFolderIfEmpty(productFolder);
    } catch (...) {
        // Leftovers are only wasted space; the next start tries again.
    }
}

#include "app/CharacterDocument.h"

#include "characters/WorkingFolders.h"

#include <stdexcept>

namespace {

const std::wstring workingFolderName = L"CharacterWizard";

} // namespace

CCharacterDocument::CCharacterDocument()
    : unchangedCharacter(record.character), unchangedSettings(exportSettings) {}

CCharacterDocument::~CCharacterDocument() {
    if (!workingFolder.empty())
        characters::RemoveFolder(workingFolder, true);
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
    const std::wstring productFolder = characters::GetProductTempFolder();
    if (!productFolder.empty())
        document.workingFolder = characters::CreateHeldFolder(workingFolderName, productFolder,
                                                              document.workingFolderLock);
    if (document.workingFolder.empty())
        throw std::runtime_error("create temp folder");
    return document.workingFolder;
}

void RemoveAbandonedWorkingFolders() noexcept {
    try {
        const std::wstring productFolder = characters::GetProductTempFolder();
        if (!productFolder.empty())
            characters::RemoveAbandonedFolders(productFolder, workingFolderName);
    } catch (...) {
        // Leftovers are only wasted space; the next start tries again.
    }
}

#pragma once

#include "app/CharacterRecord.h"
#include "characters/ExportSettings.h"

#include <string>

// The one character being worked on in this process. Loads replace `record` whole, so a failed
// load leaves it untouched; `exportSettings` outlive every load and reset.
class CCharacterDocument {
public:
    CCharacterDocument() = default;
    // Removes the working folder with everything in it; never throws.
    ~CCharacterDocument();
    CCharacterDocument(const CCharacterDocument&) = delete;
    CCharacterDocument& operator=(const CCharacterDocument&) = delete;

    std::wstring workingFolder; // where opened packages are unpacked; empty until first needed
    CCharacterRecord record;
    characters::ExportSettings exportSettings;
};

// Starts a new character with a new identifier; the working folder and export settings stay.
void ResetCharacter(CCharacterDocument& document);

// The document's private working folder, created on first use and kept for the document's
// life. Throws std::runtime_error("create temp folder") when none can be created.
std::wstring GetWorkingFolder(CCharacterDocument& document);

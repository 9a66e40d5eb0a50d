#pragma once

#include "app/CharacterRecord.h"
#include "characters/export/ExportSettings.h"
#include "characters/files/FolderLock.h"

#include <string>

// The one character being worked on in this process. Loads replace `record` whole, so a failed
// load leaves it untouched; `exportSettings` outlive every load and reset.
class CCharacterDocument {
public:
    // A fresh character, unchanged until edited.
    CCharacterDocument();
    // Removes the working folder with everything in it, and the product folder that held it
    // when nothing else is left there; never throws.
    ~CCharacterDocument();
    CCharacterDocument(const CCharacterDocument&) = delete;
    CCharacterDocument& operator=(const CCharacterDocument&) = delete;

    std::wstring workingFolder; // where opened packages are unpacked; empty until first needed
    // Marks the working folder as in use by this process, for as long as the document lives.
    characters::CFolderLock workingFolderLock;
    CCharacterRecord record;
    characters::ExportSettings exportSettings;

    // What closing would lose is judged against these: the character and the way its pictures
    // are stored, as they were when last opened, loaded, saved or started afresh. Where the
    // package goes (folder, file name) is left out: it is no part of what the package holds.
    characters::CCharacter unchangedCharacter;
    characters::ExportSettings unchangedSettings;
};

// Starts a new character with a new identifier; the working folder and export settings stay.
// The new character counts as unchanged.
void ResetCharacter(CCharacterDocument& document);

// Takes the character as it is now for unchanged: after an open, a load or a save.
void MarkUnchanged(CCharacterDocument& document);
// Whether the character or its export settings differ from what was last marked unchanged.
bool HasChanges(const CCharacterDocument& document);

// The document's private working folder, created on first use and kept for the document's
// life, held in use all along. Throws std::runtime_error("create temp folder") when none can be
// created.
std::wstring GetWorkingFolder(CCharacterDocument& document);

// Removes the working folders that processes now gone left behind: a process killed outright
// cannot remove its own. Folders of running processes are held and stay. Never throws.
void RemoveAbandonedWorkingFolders() noexcept;

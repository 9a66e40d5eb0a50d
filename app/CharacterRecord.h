#pragma once

#include "characters/character/Character.h"

#include <string>
#include <vector>

// What the open or load that made a record could not take as it was, for the user to hear of
// once it is done. The pictures the character keeps but cannot show carry their own trouble.
struct LoadReport {
    // Pictures named but not taken into the character, in the order named; each trouble's cause
    // names the file and why.
    std::vector<characters::PictureTrouble> leftOut;
    // The description file, when it was no UTF-8 and was read as Windows-1252; empty otherwise.
    std::wstring readAsWindows1252;
};

// A character together with where it came from and where its package goes.
class CCharacterRecord {
public:
    // An empty character with a freshly generated identifier; throws "generate id".
    CCharacterRecord();

    void Swap(CCharacterRecord& other) noexcept;

    characters::CCharacter character;
    std::wstring descriptionPath;   // the description file it was loaded from, if any
    std::wstring destinationFolder; // where the package is to be saved
    std::wstring packageName;       // package file name without extension, as opened
    std::wstring packagePath;       // the package it was opened from, if any
    LoadReport loadReport;
};

inline void swap(CCharacterRecord& a, CCharacterRecord& b) noexcept {
    a.Swap(b);
}

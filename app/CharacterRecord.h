#pragma once

#include "characters/Character.h"

#include <string>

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
};

inline void swap(CCharacterRecord& a, CCharacterRecord& b) noexcept {
    a.Swap(b);
}

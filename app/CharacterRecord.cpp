/*
 * Builds an empty record whose character gets a freshly generated identifier, and swaps two
 * records member by member, so a loaded record replaces another without throwing.
 */
#include "app/CharacterRecord.h"

#include "characters/character/GenerateId.h"

#include <utility>

CCharacterRecord::CCharacterRecord() : character(L"", L"", L"", characters::GenerateId()) {}

void CCharacterRecord::Swap(CCharacterRecord& other) noexcept {
    using std::swap;
    swap(character, other.character);
    swap(descriptionPath, other.descriptionPath);
    swap(destinationFolder, other.destinationFolder);
    swap(packageName, other.packageName);
    swap(packagePath, other.packagePath);
    swap(loadReport, other.loadReport);
}

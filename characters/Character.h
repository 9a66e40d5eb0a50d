/*
 * Holds one character's name, avatar path, keywords, id and poses as plain public fields.
 */
#pragma once

#include "characters/Pose.h"

#include <string>
#include <vector>

namespace characters {

class CCharacter {
public:
    CCharacter(std::wstring name, std::wstring avatar, std::wstring keywords, std::wstring id);

    void Swap(CCharacter& other) noexcept;
    // The defaulted comparison checks all five fields in declaration order, so two characters are
    // equal only if their poses also match in order.
    bool operator==(const CCharacter&) const = default;

    std::wstring name;
    std::vector<CPose> poses;
    std::wstring avatar; // empty when the character has none
    std::wstring keywords;
    std::wstring id;
};

// Found by argument lookup, so `using std::swap; swap(a, b)` picks this overload for characters.
inline void swap(CCharacter& a, CCharacter& b) noexcept {
    a.Swap(b);
}

} // namespace characters

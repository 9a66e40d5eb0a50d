#pragma once

#include "characters/character/Pose.h"

#include <string>
#include <vector>

namespace characters {

class CCharacter {
public:
    CCharacter(std::wstring name, std::wstring avatar, std::wstring keywords, std::wstring id);

    void Swap(CCharacter& other) noexcept;
    // What the character holds; the troubles of its pictures tell about files, not about it.
    bool operator==(const CCharacter& other) const;

    std::wstring name;
    std::vector<CPose> poses;
    std::wstring avatar; // empty when the character has none
    PictureTrouble avatarTrouble{};
    std::wstring keywords;
    std::wstring id;
};

inline void swap(CCharacter& a, CCharacter& b) noexcept {
    a.Swap(b);
}

} // namespace characters

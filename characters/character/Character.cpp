/*
 * Holds a character's name, poses, avatar, keywords and id. Swap exchanges every member, including
 * the avatar's trouble, but equality leaves avatarTrouble out because it describes files rather
 * than the character.
 */
#include "characters/character/Character.h"

#include <utility>

namespace characters {

CCharacter::CCharacter(std::wstring givenName, std::wstring avatarPath, std::wstring givenKeywords,
                       std::wstring givenId)
    : name(std::move(givenName)), avatar(std::move(avatarPath)), keywords(std::move(givenKeywords)),
      id(std::move(givenId)) {}

void CCharacter::Swap(CCharacter& other) noexcept {
    using std::swap;
    swap(name, other.name);
    swap(poses, other.poses);
    swap(avatar, other.avatar);
    swap(avatarTrouble, other.avatarTrouble);
    swap(keywords, other.keywords);
    swap(id, other.id);
}

// Poses compare by picture and description only, so their troubles are ignored here too.
bool CCharacter::operator==(const CCharacter& other) const {
    return name == other.name && poses == other.poses && avatar == other.avatar &&
           keywords == other.keywords && id == other.id;
}

} // namespace characters

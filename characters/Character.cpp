/*
 * Builds a character by moving in its four strings and starting with no poses; swapping exchanges
 * all five fields with another character's.
 */
#include "characters/Character.h"

#include <utility>

namespace characters {

CCharacter::CCharacter(std::wstring name_, std::wstring avatar_, std::wstring keywords_,
                       std::wstring id_)
    : name(std::move(name_)), avatar(std::move(avatar_)), keywords(std::move(keywords_)),
      id(std::move(id_)) {}

void CCharacter::swap(CCharacter& other) noexcept {
    using std::swap;
    swap(name, other.name);
    swap(poses, other.poses);
    swap(avatar, other.avatar);
    swap(keywords, other.keywords);
    swap(id, other.id);
}

} // namespace characters

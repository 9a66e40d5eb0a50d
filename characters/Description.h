#pragma once

#include "characters/Character.h"

#include <iosfwd>
#include <string>

namespace characters {

// Reads the description file folder/fileName. Picture names in it are relative to `folder`
// (either separator); pictures that do not exist as regular files are left out. Throws
// CException for content that cannot describe a character, and the parser's or file system's
// own exceptions for everything else.
CCharacter ReadDescription(const std::wstring& folder, const std::wstring& fileName);

// Writes the character as a description (byte-order mark, LF line ends). Picture paths are
// written exactly as the character holds them.
void WriteDescription(const CCharacter& character, std::ostream& stream);

// `folder` joined with the relative picture name `name` as a description file means it: a
// Windows-style `\` is a separator, and a leading separator does not make the name absolute.
std::wstring JoinDescriptionPath(const std::wstring& folder, const std::wstring& name);

} // namespace characters

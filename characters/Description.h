#pragma once

#include "characters/Character.h"

#include <iosfwd>
#include <string>

namespace characters {

// How the bytes of a description file were read as text.
enum class TextEncoding { utf8, windows1252 };

// Reads the description file folder/fileName. Picture names in it are relative to `folder`
// (either separator) and come back joined onto it, every one of them, whether or not there is
// such a file: which of them the character can take is for the caller to judge. The file is
// UTF-8, with or without a byte-order mark; one that is not valid UTF-8 was written by an older
// tool and is read as Windows-1252, which `encoding` (may be null) then says. Throws CException
// for content that cannot describe a character, and the parser's or file system's own
// exceptions for everything else.
CCharacter ReadDescription(const std::wstring& folder, const std::wstring& fileName,
                           TextEncoding* encoding = nullptr);

// Writes the character as a description (byte-order mark, LF line ends). Picture paths are
// written exactly as the character holds them.
void WriteDescription(const CCharacter& character, std::ostream& stream);

// `folder` joined with the relative picture name `name` as a description file means it: a
// Windows-style `\` is a separator, and a leading separator does not make the name absolute.
std::wstring JoinDescriptionPath(const std::wstring& folder, const std::wstring& name);

} // namespace characters

#pragma once

#include "characters/character/Character.h"

#include <boost/property_tree/ptree_fwd.hpp>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace characters {

// The largest description file read: 16 MiB. A package holds at most 65,536 entries, so a
// description names at most 65,534 poses; this leaves each of their lines 256 bytes on average,
// several times what a picture name and a sentence take. The parser keeps each line several
// times over in memory, so a larger file could take gigabytes.
inline constexpr std::uint64_t maxDescriptionBytes = std::uint64_t{16} << 20;

// How the bytes of a description file were read as text.
enum class TextEncoding { utf8, windows1252 };

// Reads the description file folder/fileName. Picture names in it are relative to `folder`
// (either separator) and come back joined onto it, every one of them, whether or not there is
// such a file: which of them the character can take is for the caller to judge. The file is
// UTF-8, with or without a byte-order mark; one that is not valid UTF-8 was written by an older
// tool and is read as Windows-1252, which `encoding` (may be null) then says. Throws CException
// for content that cannot describe a character, CDescriptionTooLarge for a file larger than
// maxDescriptionBytes (before reading any of it), and the parser's or file system's own
// exceptions for everything else.
CCharacter ReadDescription(const std::wstring& folder, const std::wstring& fileName,
                           TextEncoding* encoding = nullptr);

// ReadDescription in two halves, for a checker that names each rule a file breaks. The first
// reads and parses the file at `path` (the size limit, the encoding, the INI syntax): a line the
// parser cannot read and a key or section given twice raise its ini_parser_error, with the line.
boost::property_tree::ptree ParseDescription(const std::wstring& path, TextEncoding* encoding);
// The second makes the character of a parsed description, its picture names joined onto
// `folder`: throws CException for an empty name, the tree's ptree_bad_path for a missing
// [Character] section or Name key.
CCharacter DescriptionCharacter(const boost::property_tree::ptree& tree,
                                const std::wstring& folder);

// True when `path`, a picture path that ReadDescription joined onto `folder`, names a file
// inside that folder: no ".." climbing out of it and no symbolic link on the way. A package is
// somebody else's file; its description must not make the next save copy one of ours.
bool NamesFileInside(const std::wstring& path, const std::wstring& folder);

// Where a picture's name stands in a description: a key of [Poses], or a value (the avatar's).
enum class NameRole { key, value };

// How a relative picture name, as a description means it ('\' separates), is written so that
// ReadDescription reads it back as the same name: as it is, or behind "./" when it would start a
// comment (';', '#') or a section ('['), or lose the blanks it starts with. Empty when the format
// cannot hold it at all: a line break (the line would end there), blanks at its end (they are
// trimmed away), a NUL, and in a key an '=' (the key would end there).
std::optional<std::wstring> DescriptionName(const std::wstring& name, NameRole role);

// Writes the character as a description (byte-order mark, LF line ends). Picture paths are
// written as DescriptionName gives them; one it cannot hold raises CException, rather than write
// a file that reads back as another character. A line break in any other value (the name, a
// pose's description) is written as a space, so that the line holds it.
void WriteDescription(const CCharacter& character, std::ostream& stream);

// `folder` joined with the relative picture name `name` as a description file means it: a
// Windows-style `\` is a separator, and a leading separator does not make the name absolute.
std::wstring JoinDescriptionPath(const std::wstring& folder, const std::wstring& name);

} // namespace characters

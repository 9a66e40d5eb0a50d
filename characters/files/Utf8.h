#pragma once

#include <string>
#include <string_view>

namespace characters {

// Conversions between in-memory wide text and the UTF-8 bytes used in files, zip entry names and
// paths handed to the OS. They never throw: malformed input decodes with U+FFFD replacement
// characters, and an empty input gives an empty result.
std::string ToUtf8(std::wstring_view text);

// A leading U+FEFF is dropped, so a byte-order mark never becomes part of a name or value.
std::wstring FromUtf8(std::string_view text);

// True when every byte of `text` belongs to a well-formed UTF-8 sequence: no stray continuation
// byte, no sequence cut short, no overlong form, surrogate or code point beyond U+10FFFF.
bool IsUtf8(std::string_view text);

// Text in Windows-1252, the code page older writers of description files used, as UTF-8. The
// five bytes the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control
// characters of the same number, as Windows itself reads them.
std::string Windows1252ToUtf8(std::string_view text);

} // namespace characters

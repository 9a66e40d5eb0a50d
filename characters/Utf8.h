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

} // namespace characters

#pragma once

#include <string>
#include <string_view>

// JSON for what the command line writes on standard output with --json: only the little it needs,
// written by hand rather than through a library for two functions.

// `text` (UTF-8) as a JSON string, quotes included. Control characters and the quote and
// backslash are escaped; every other character goes through as it is, so the output is UTF-8.
// Bytes that are no UTF-8 (a name from an archive) become U+FFFD, as JSON allows no others.
std::string JsonString(std::string_view text);
std::string JsonString(const std::wstring& text);

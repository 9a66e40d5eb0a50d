#pragma once

#include <string>
#include <string_view>

namespace characters {

// A name as a line of text shows it, to a person on a terminal or in a message box and to a
// script that reads such lines: every character that could break the line, reach the terminal
// as a command or reorder what is read is written as an escape instead, so that one name stays
// one piece of one line, and tells its real characters.
//
//   \t \n \r      tab, line feed, carriage return
//   \xHH          any other C0 control, DEL and the C1 controls (U+0080 to U+009F): "\x1b"
//   \uHHHH        the line and paragraph separators (U+2028, U+2029) and the bidirectional
//                 marks, embeddings, overrides and isolates (U+061C, U+200E, U+200F, U+202A to
//                 U+202E, U+2066 to U+2069): "\u202e"
//   \\            a backslash that would otherwise read as the start of one of these, that is
//                 one followed by a backslash, by n, r, t, x or u, or by an escaped character
//
// Hexadecimal digits are lower case. Every other backslash, and every other character, plain
// non-ASCII letters included, stands for itself, so a name with nothing to escape comes out as it
// went in. Reading the text back from left to right gives the name again.
std::wstring ShownName(std::wstring_view name);

// The same for a name in UTF-8. Bytes that are not UTF-8 show as U+FFFD, as everywhere the
// program turns such bytes into text.
std::string ShownName(std::string_view utf8);

} // namespace characters

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace characters {

// Paths as text, never touching the file system. Every function takes the kind of name it works
// on, because that alone decides whether '\' separates:
enum class Separators {
    // Names this machine's user and OS give: the user's own files and folders, the working
    // folders. Only '/' separates; on Linux a '\' is an ordinary character of a name.
    Local,
    // Names that may have been written on Windows: picture names in description files and entry
    // names in packages (and the bare entry names made from picture paths). Both '/' and '\'
    // separate.
    Portable,
};

bool IsSeparator(wchar_t c, Separators separators) noexcept;

// Everything after the last separator: the whole path when it has none, empty when it ends with
// one.
std::wstring LastElement(const std::wstring& path, Separators separators);

// `name` after `folder`, with one '/' between them unless `folder` already ends with a separator.
// Only the folder's end is looked at: a separator `name` starts with stays, so joining never
// makes a name absolute or relative. An empty folder leaves `name` as it is.
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name, Separators separators);

// A Portable name with every '\' turned into '/', the form Linux and the archive take it in.
std::wstring WithSlashes(std::wstring portableName);

// What a ".." does when there is no element left before it to take away.
enum class Climbing {
    Refuse,      // the path leaves where it started: no elements at all (nullopt)
    ClampAtRoot, // it stays at the top, as ".." does in the root folder
};

// The path's elements once "." and ".." are resolved, in order. Empty elements (a leading,
// doubled or trailing separator) are dropped, so the path's start decides nothing here: whether
// an absolute path is acceptable is the caller's question. With Climbing::ClampAtRoot there is
// always a result.
std::optional<std::vector<std::wstring>> ResolveElements(const std::wstring& path,
                                                         Separators separators, Climbing climbing);

} // namespace characters

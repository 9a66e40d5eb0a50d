#pragma once

#include <string>

// `path` as the commands hand it on: absolute, against the current folder, and without "." or
// ".." elements.
std::wstring MakeAbsolute(const std::wstring& path);

// The same for a path a command needs, named `what` ("package", "folder") in the failure an empty
// one gets (std::runtime_error, "empty package path").
std::wstring AbsolutePath(const std::wstring& path, const char* what);

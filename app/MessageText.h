#pragma once

#include <string>

// A file named inside a message: the path's last element in double quotes, with an ampersand
// before every double quote or ampersand inside it.
std::wstring QuotedFileName(const std::wstring& path);

// What is said of a file chosen as a picture that cannot be shown.
std::wstring InvalidPictureMessage(const std::wstring& path);

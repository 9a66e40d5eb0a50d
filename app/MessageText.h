#pragma once

#include <string>

// A file named inside a message: the path's last element in double quotes, with an ampersand
// before every double quote or ampersand inside it.
std::wstring QuotedFileName(const std::wstring& path);

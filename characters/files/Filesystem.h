#pragma once

#include <boost/filesystem/path.hpp>
#include <string>

namespace characters {

// Makes boost::filesystem convert wide paths to and from UTF-8 whatever the process locale is,
// so that names with non-ASCII characters survive under LANG=C. Call once at start-up, before
// any path is built from a wide string.
void InitializeFilesystem();

// The narrow (UTF-8) form the OS expects for a wide path.
std::string NativePath(const std::wstring& path);

// Conversions that go through UTF-8 explicitly and so never depend on the imbued locale.
boost::filesystem::path ToPath(const std::wstring& path);
std::wstring FromPath(const boost::filesystem::path& path);

// Whether `path` leads nowhere only because it was read from a file name that is not UTF-8 (an
// old archive unpacked with Latin-1 names): such bytes decode to U+FFFD, and that text never
// leads back to the file. True when the first element of `path` that does not exist holds a
// U+FFFD and its folder holds a name that is not UTF-8 and decodes to it.
bool NamesFileWithoutUtf8Name(const std::wstring& path);

} // namespace characters

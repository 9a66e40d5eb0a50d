#include "characters/files/Filesystem.h"

#include "characters/files/Utf8.h"

#include <boost/nowide/filesystem.hpp>
#include <cstdlib>
#include <optional>
#include <string>

namespace characters {

void InitializeFilesystem() {
    static const bool once = [] {
        // boost::filesystem makes its first locale from the environment before it takes ours,
        // and the C++ library refuses a locale the system lacks (LANG=de_DE.UTF-8 where only C
        // is installed) by throwing. That first locale is never used, so it is made in C.
        const char* lcAll = std::getenv("LC_ALL");
        const std::optional<std::string> saved =
            lcAll ? std::optional<std::string>(lcAll) : std::nullopt;
        ::setenv("LC_ALL", "C", 1);
        boost::nowide::nowide_filesystem();
        if (saved)
            ::setenv("LC_ALL", saved->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
        return true;
    }();
    (void)once;
}

std::string NativePath(const std::wstring& path) {
    return ToUtf8(path);
}

boost::filesystem::path ToPath(const std::wstring& path) {
    return boost::filesystem::path(ToUtf8(path));
}

std::wstring FromPath(const boost::filesystem::path& path) {
    return FromUtf8(path.string());
}

} // namespace characters

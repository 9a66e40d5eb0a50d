#include "characters/files/Filesystem.h"

#include "characters/files/Utf8.h"

#include <boost/filesystem/operations.hpp>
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

bool NamesFileWithoutUtf8Name(const std::wstring& path) {
    constexpr wchar_t replacement = L'\uFFFD';
    if (path.find(replacement) == std::wstring::npos)
        return false;
    namespace fs = boost::filesystem;
    boost::system::error_code error;
    fs::path reached;
    const fs::path whole = ToPath(path);
    for (const fs::path& element : whole) {
        const fs::path next = reached / element;
        if (fs::exists(fs::symlink_status(next, error))) {
            reached = next;
            continue;
        }
        const std::wstring wanted = FromPath(element);
        if (wanted.find(replacement) == std::wstring::npos)
            return false;
        for (fs::directory_iterator it(reached.empty() ? fs::path(".") : reached, error), end;
             !error && it != end; it.increment(error)) {
            const fs::path name = it->path().filename();
            if (!IsUtf8(name.native()) && FromUtf8(name.native()) == wanted)
                return true;
        }
        return false;
    }
    return false;
}

} // namespace characters

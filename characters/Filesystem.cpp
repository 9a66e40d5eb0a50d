/*
 * Converts between wide path strings and UTF-8 narrow strings for standard streams and
 * boost::filesystem paths.
 */
#include "characters/Filesystem.h"

#include "characters/Utf8.h"

#include <boost/nowide/filesystem.hpp>

namespace characters {

void InitializeFilesystem() {
    // A function-local static is initialised only once, even under concurrent calls, so the
    // setting is installed a single time.
    static const bool once = [] {
        boost::nowide::nowide_filesystem();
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

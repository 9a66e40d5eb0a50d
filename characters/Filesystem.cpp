#include "Filesystem.h"

#include "Utf8.h"

#include <boost/nowide/filesystem.hpp>

namespace characters {

void InitializeFilesystem() {
    static const bool once = [] {
        boost::nowide::nowide_filesystem();
        return true;
    }();
    (void)once;
}

std::string NativePath(const std::wstring& path) { return ToUtf8(path); }

} // namespace characters

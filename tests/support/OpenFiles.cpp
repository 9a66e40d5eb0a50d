/*
 * Compares the folder's canonical path with the parent of each link target under /proc/PID/fd. An
 * error listing the fds ends the search with false, and a link that cannot be read is skipped.
 */
#include "support/OpenFiles.h"

#include <boost/filesystem/operations.hpp>
#include <string>

namespace fs = boost::filesystem;

namespace testing_support {

bool HasFileOpenIn(pid_t process, const fs::path& folder) {
    boost::system::error_code error;
    // Canonical, so a relative or symlinked folder matches the absolute targets the links hold.
    const fs::path wanted = fs::canonical(folder, error);
    if (error)
        return false;
    for (fs::directory_iterator it(fs::path("/proc") / std::to_string(process) / "fd", error), end;
         !error && it != end; it.increment(error)) {
        boost::system::error_code unreadable;
        const fs::path target = fs::read_symlink(it->path(), unreadable);
        if (!unreadable && target.parent_path() == wanted)
            return true;
    }
    return false;
}

} // namespace testing_support

#pragma once

#include "support/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <map>
#include <stdexcept>
#include <string>

namespace zip_testing {

// What a folder holds, without following links: relative path -> "dir", "link:<target>" or the
// file's bytes. Comparing two snapshots shows any file written, changed or created anywhere.
inline std::map<std::string, std::string> Snapshot(const boost::filesystem::path& root) {
    namespace fs = boost::filesystem;
    std::map<std::string, std::string> entries;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
        const std::string relative = it->path().lexically_relative(root).generic_string();
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status))
            entries[relative] = "link:" + fs::read_symlink(it->path()).generic_string();
        else if (fs::is_directory(status))
            entries[relative] = "dir";
        else
            entries[relative] = testing_support::ReadFileBytes(it->path());
    }
    return entries;
}

// The text of the std::runtime_error that `action` raises, so that tests can compare the fixed
// failure texts directly.
template <class Action>
std::string FailureText(Action&& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no failure)";
}

} // namespace zip_testing

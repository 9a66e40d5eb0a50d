#pragma once

#include "characters/zip/ZipFailure.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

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

inline const char* KindName(characters::CZipFailure::Kind kind) {
    using Kind = characters::CZipFailure::Kind;
    switch (kind) {
    case Kind::notAnArchive:
        return "notAnArchive";
    case Kind::damaged:
        return "damaged";
    case Kind::checksumMismatch:
        return "checksumMismatch";
    case Kind::largerThanDeclared:
        return "largerThanDeclared";
    case Kind::entryOutside:
        return "entryOutside";
    case Kind::tooManyEntries:
        return "tooManyEntries";
    case Kind::tooLarge:
        return "tooLarge";
    case Kind::noRoom:
        return "noRoom";
    case Kind::notWritten:
        return "notWritten";
    case Kind::headersDisagree:
        return "headersDisagree";
    case Kind::overlapping:
        return "overlapping";
    case Kind::unreadMethod:
        return "unreadMethod";
    case Kind::encrypted:
        return "encrypted";
    }
    return "?";
}

// What `action` raised: the text of its std::runtime_error and, for a failure of the zip layer,
// its kind, so that tests can compare both directly.
struct Raised {
    std::string text = "(no failure)";
    std::optional<characters::CZipFailure::Kind> kind;

    friend bool operator==(const Raised&, const Raised&) = default;
    friend void PrintTo(const Raised& raised, std::ostream* out) {
        *out << '"' << raised.text << '"';
        if (raised.kind)
            *out << " (" << KindName(*raised.kind) << ")";
    }
};

template <class Action>
Raised RaisedBy(Action&& action) {
    try {
        action();
    } catch (const characters::CZipFailure& failure) {
        return {.text = failure.what(), .kind = failure.GetKind()};
    } catch (const std::runtime_error& error) {
        return {.text = error.what(), .kind = std::nullopt};
    }
    return {};
}

// Only the text of what `action` raised.
template <class Action>
std::string FailureText(Action&& action) {
    return RaisedBy(std::forward<Action>(action)).text;
}

} // namespace zip_testing

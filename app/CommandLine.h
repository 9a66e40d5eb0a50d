#pragma once

#include "app/UsageError.h"
#include "characters/ExportSettings.h"

#include <stdexcept>
#include <string>
#include <vector>

// What the process is asked to do. Options come first and only the picture options of the
// quality page and --strict exist, so every command line without an option means what it always
// has.
class CCommandLine {
public:
    enum class Action {
        Wizard,      // no path
        OpenPackage, // one path: the package
        Build,       // two paths: the description, then the package
        Help,
        Version,
    };

    // `arguments` leaves out the program's own path. Throws CUsageError for an unknown value, an
    // option repeated or contradicted, or an option where it has no effect; throws
    // std::runtime_error("invalid argument count") for more than two paths, as it always did.
    explicit CCommandLine(const std::vector<std::wstring>& arguments);

    Action GetAction() const { return action_; }
    // The paths as given, not yet made absolute; empty ones are left to the caller to refuse.
    const std::vector<std::wstring>& GetPaths() const { return paths_; }
    // The defaults unless the options changed them; only build mode uses them.
    const characters::ExportSettings& GetExportSettings() const { return settings_; }
    // --strict: in build mode, any warning fails the build before anything is written.
    bool IsStrict() const { return strict_; }

private:
    Action action_ = Action::Wizard;
    std::vector<std::wstring> paths_;
    characters::ExportSettings settings_;
    bool strict_ = false;
};

// The text of --help: the three ways to start, the options, the exit codes and where messages go.
// The man page is made from it, so it keeps help2man's layout.
std::string HelpText();
// The text of --version: the program's name and version on the first line.
std::string VersionText();
// The one-line hint after a usage error.
std::string UsageHint();

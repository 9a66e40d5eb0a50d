#pragma once

#include "characters/export/ExportSettings.h"
#include "commands/UsageError.h"

#include <stdexcept>
#include <string>
#include <vector>

// What the process is asked to do. Options come first, so every command line without an option
// means what it always has; a word that starts with "--" where an option may stand must be one.
class CCommandLine {
public:
    enum class Action {
        Wizard,      // no path
        OpenPackage, // one path: the package
        Build,       // two paths: the description, then the package
        Check,       // --check: one path or more, each a package
        Unpack,      // --unpack: the package, then the folder
        Init,        // --init: the folder, then perhaps the description
        Help,
        Version,
    };

    // `arguments` leaves out the program's own path. Throws CUsageError for an unknown option or
    // value, an option repeated or contradicted, an option where it has no effect, or a command
    // with the wrong number of paths; throws CArgumentCountError for more than two paths without
    // a command, as it always did.
    explicit CCommandLine(const std::vector<std::wstring>& arguments);

    Action GetAction() const { return action_; }
    // The paths as given, not yet made absolute; empty ones are left to the caller to refuse.
    const std::vector<std::wstring>& GetPaths() const { return paths_; }
    // The defaults unless the options changed them; only build mode uses them.
    const characters::ExportSettings& GetExportSettings() const { return settings_; }
    // --strict: any warning fails the command, before anything is written.
    bool IsStrict() const { return strict_; }
    // --json: what the command did or found goes to standard output as JSON.
    bool IsJson() const { return json_; }

private:
    Action action_ = Action::Wizard;
    std::vector<std::wstring> paths_;
    characters::ExportSettings settings_;
    bool strict_ = false;
    bool json_ = false;
};

// The text of --help: the ways to start, the options, the exit codes and where messages go.
// The man page is made from it, so it keeps help2man's layout.
std::string HelpText();
// The text of --version: the program's name and version on the first line.
std::string VersionText();
// The one-line hint after a usage error.
std::string UsageHint();
// The program's name, as messages that stand alone start with it.
const char* ProgramName();

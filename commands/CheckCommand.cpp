/*
 * Checks each package named on the command line in turn, with an interrupt cancelling the check.
 * Without --json each package's findings are printed as lines once it has been checked. With
 * --json they are gathered, with counts of errors and warnings, into one document printed at the
 * end. The exit code is 1 when any package fails under the --strict setting.
 */
#include "commands/CheckCommand.h"

#include "app/PackageCheck.h"
#include "characters/files/Utf8.h"
#include "characters/work/Cancelled.h"
#include "commands/AbsolutePaths.h"
#include "commands/CommandLine.h"
#include "commands/Findings.h"
#include "commands/InterruptCancel.h"
#include "commands/StandardOutput.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

int CheckPackages(const CCommandLine& commandLine) {
    CInterruptCancel interrupts;
    bool failed = false;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    nlohmann::ordered_json found = nlohmann::ordered_json::array();
    try {
        for (const std::wstring& package : commandLine.GetPaths()) {
            const std::string shown = characters::ToUtf8(package);
            const std::vector<CheckFinding> findings =
                CheckPackage(AbsolutePath(package, "package"), &interrupts.Flag());
            // Once a package fails, failed stays set, but the packages after it are still checked.
            failed = failed || FailsCheck(findings, commandLine.IsStrict());
            std::string lines;
            for (const CheckFinding& finding : findings) {
                // Every finding is counted whether or not JSON is asked for, though the counts are
                // printed only in the JSON document.
                ++(finding.severity == CheckFinding::Severity::error ? errors : warnings);
                if (commandLine.IsJson())
                    found.push_back(FindingJson(shown, finding));
                else
                    lines += FindingLine(shown, finding) + "\n";
            }
            // One Print per package keeps its findings together. The string is empty with --json
            // or when nothing was found.
            Print(lines);
        }
    } catch (const characters::CCancelled&) {
        // EndIfInterrupted is called before the cancellation is rethrown. Nothing is printed for
        // the package being checked, or for the JSON document.
        interrupts.EndIfInterrupted();
        throw;
    }
    if (commandLine.IsJson()) {
        nlohmann::ordered_json json;
        json["findings"] = std::move(found);
        json["errors"] = errors;
        json["warnings"] = warnings;
        PrintJson(json);
    }
    return failed ? 1 : 0;
}

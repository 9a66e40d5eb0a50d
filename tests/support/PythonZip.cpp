/*
 * Asks Python's zipfile about an archive by running an external script as a shell command, and
 * turns its printed output into names, bytes or methods. Each call builds the command with Script
 * and treats a nonzero exit code as the archive not reading.
 */
#include "support/PythonZip.h"

#include "characters/files/Utf8.h"
#include "support/BuildPaths.h"
#include "support/Command.h"

#include <gtest/gtest.h>
#include <sstream>

namespace testing_support {

namespace {

// `option` brings its own trailing space, so it sits right before the quoted archive path; with no
// option the command is just the script and the archive.
std::string Script(const std::wstring& archive, const std::string& option = "") {
    return "python3 " + Quoted(build_paths::ZipEntriesScript()) + " " + option +
           Quoted(characters::ToUtf8(archive));
}

} // namespace

std::vector<std::string> ListEntries(const std::wstring& archive) {
    const CommandResult result = RunCommand(Script(archive));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<std::string> names;
    if (result.exitCode != 0)
        return names;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        names.push_back(line);
    return names;
}

std::string ReadEntry(const std::wstring& archive, const std::string& entryName) {
    const CommandResult result = RunCommand(Script(archive) + " " + Quoted(entryName));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.exitCode == 0 ? result.output : std::string();
}

std::map<std::string, int> EntryMethods(const std::wstring& archive) {
    const CommandResult result = RunCommand(Script(archive, "--methods "));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::map<std::string, int> methods;
    std::istringstream lines(result.exitCode == 0 ? result.output : std::string());
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        // Each line reads "<method> <name>", so "8 a b.txt" sets methods["a b.txt"] = 8; only the
        // first space splits, so names may hold spaces.
        methods[line.substr(space + 1)] = std::stoi(line.substr(0, space));
    }
    return methods;
}

std::string ReadAllFailure(const std::wstring& archive) {
    const CommandResult result = RunCommand(Script(archive, "--read-all "));
    if (result.exitCode == 0)
        return {};
    // A failure that printed nothing still gives a non-empty text, so an empty result always means
    // success.
    return result.output.empty() ? "exit code " + std::to_string(result.exitCode) : result.output;
}

} // namespace testing_support

#pragma once

#include <string>

namespace testing_support {

struct CommandResult {
    int exitCode = -1; // -1 when the command did not exit normally
    std::string output;
};

// Runs a shell command with its standard error folded into the output.
CommandResult RunCommand(const std::string& command);

// `text` as one single-quoted shell word.
std::string Quoted(const std::string& text);

} // namespace testing_support

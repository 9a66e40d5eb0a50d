#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

// What a command answers on standard output: --help, --version, the findings of --check, and
// every --json document. A full disk or a closed pipe must not pass for success, so a write that
// fails throws (std::runtime_error) and the command ends with exit code 1. Returns 0.
int Print(const std::string& text);

// A --json document as it is written: on one line, compact, ending with its newline. Text that is
// not UTF-8 (which JSON cannot carry) has each bad sequence replaced by U+FFFD.
std::string JsonLine(const nlohmann::ordered_json& document);

// Print(JsonLine(document)): one document a run.
int PrintJson(const nlohmann::ordered_json& document);

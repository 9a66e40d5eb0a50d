#pragma once

#include <string>

// What a command answers on standard output: --help, --version, the findings of --check, and
// every --json document. A full disk or a closed pipe must not pass for success, so a write that
// fails throws (std::runtime_error) and the command ends with exit code 1. Returns 0.
int Print(const std::string& text);

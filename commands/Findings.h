#pragma once

#include "app/PackageCheck.h"

#include <nlohmann/json_fwd.hpp>
#include <string>

// How the commands tell what a check found, for --check and for the check build mode makes of the
// package it wrote. `shownPath` is the package as the user gave it.

// A finding as one line, without its end: "FILE: RULE: WHERE: SEVERITY: MESSAGE", every name in
// it shown as characters::ShownName shows it.
std::string FindingLine(const std::string& shownPath, const CheckFinding& finding);

// A finding as a JSON object: {"file", "rule", "severity", "where", "message"}, all strings, the
// names as they are (JSON escapes what it must).
nlohmann::ordered_json FindingJson(const std::string& shownPath, const CheckFinding& finding);

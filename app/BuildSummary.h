#pragma once

#include "app/PackageCheck.h"

#include <string>
#include <vector>

class CCharacterDocument;

// What build mode wrote, as JSON (--json): the package and its size, then each entry in order
// with its size, the file it came from, and how it was stored: "kept" (the file's own bytes),
// "re-encoded" (with the JPEG quality), "made" (a mask made from the picture's transparency) or
// "written" (the description); then the findings of the check the package passed. `packagePath`
// is the package just written from `document`, `shownPath` its name as the user gave it.
std::string BuildSummaryJson(const std::wstring& packagePath, const std::string& shownPath,
                             const CCharacterDocument& document,
                             const std::vector<CheckFinding>& findings);

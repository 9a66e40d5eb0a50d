#pragma once

#include "app/PackageCheck.h"

#include <string>
#include <vector>

class CCharacterDocument;

// What build mode wrote, as JSON (--json): the package and its size, then each entry in order
// with its size, the file it came from, and how it was stored: "kept" (the file's own bytes),
// "re-encoded" (with the JPEG quality), "made" (a mask made from the picture's transparency) or
// "written" (the description); then the findings of the check the package passed, and the size
// limit it was kept within ("max_size", null without one). `packagePath` is the package just
// written from `document`, `shownPath` its name as the user gave it, `qualities` what the save
// returned (WritePackage).
std::string BuildSummaryJson(const std::wstring& packagePath, const std::string& shownPath,
                             const CCharacterDocument& document,
                             const std::vector<CheckFinding>& findings,
                             const std::vector<int>& qualities);

// For a package saved within a size limit, the lines that tell it on the terminal: its size
// against the limit, then the quality of each pose picture re-encoded. None without a limit.
std::vector<std::string> SizeLimitLines(const std::wstring& packagePath,
                                        const std::string& shownPath,
                                        const CCharacterDocument& document,
                                        const std::vector<int>& qualities);

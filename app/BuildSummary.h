#pragma once

#include "app/PackageCheck.h"
#include "characters/PictureExport.h"

#include <string>
#include <vector>

class CCharacterDocument;

// What build mode wrote, as JSON (--json): the package and its size, then each entry in order
// with its size, the file it came from, and how it was stored: "kept" (the file's own bytes),
// "re-encoded" (with the JPEG quality, the "reason": "avatar" for the avatar fitted to its box,
// "optimize" when the poses are re-encoded, "format" for a picture whose format a package
// cannot keep; and "firstFrameOnly", true when only the first frame of an animation went in),
// "made" (a mask made from the picture's transparency) or "written" (the description); then the
// findings of the check the package passed. `packagePath` is the package just written from
// `document`, `shownPath` its name as the user gave it, `stored` how the save stored each
// picture (WritePackage).
std::string BuildSummaryJson(const std::wstring& packagePath, const std::string& shownPath,
                             const CCharacterDocument& document,
                             const std::vector<characters::PictureStorage>& stored,
                             const std::vector<CheckFinding>& findings);

// What build mode warns of once a package is written, one line each in English (without the
// "warning: " the terminal puts before it): each pose picture re-encoded because a package
// cannot keep its format, and each of which only the first frame went in.
std::vector<std::wstring> StorageWarnings(const CCharacterDocument& document,
                                          const std::vector<characters::PictureStorage>& stored);

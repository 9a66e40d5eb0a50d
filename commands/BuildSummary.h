#pragma once

#include "app/PackageCheck.h"
#include "characters/export/PictureExport.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

class CCharacterDocument;

// What build mode wrote, the document of --json: the package and its size, then each entry in order
// with its size, the file it came from, and how it was stored: "kept" (the file's own bytes),
// "re-encoded" (with the JPEG quality it went in at, the "reason": "avatar" for the avatar fitted
// to its box, "optimize" when the poses are re-encoded, "format" for a picture whose format a
// package cannot keep; and "firstFrameOnly", true when only the first frame of an animation went
// in), "made" (a mask made from the picture's transparency) or "written" (the description); then
// the findings of the check the package passed, and the size limit it was kept within
// ("max_size", null without one). `packagePath` is the package just written from `document`,
// `shownPath` its name as the user gave it, `stored` how the save stored each picture and
// `qualities` the quality each went in at (both as WritePackage gives them).
nlohmann::ordered_json BuildSummaryJson(const std::wstring& packagePath,
                                        const std::string& shownPath,
                                        const CCharacterDocument& document,
                                        const std::vector<characters::PictureStorage>& stored,
                                        const std::vector<CheckFinding>& findings,
                                        const std::vector<int>& qualities);

// What build mode warns of once a package is written, one line each in English (without the
// "warning: " the terminal puts before it): each pose picture re-encoded because a package
// cannot keep its format, and each of which only the first frame went in.
std::vector<std::wstring> StorageWarnings(const CCharacterDocument& document,
                                          const std::vector<characters::PictureStorage>& stored);

// For a package saved within a size limit, the lines that tell it on the terminal: its size
// against the limit, then the quality of each pose picture re-encoded. None without a limit.
std::vector<std::string> SizeLimitLines(const std::wstring& packagePath,
                                        const std::string& shownPath,
                                        const CCharacterDocument& document,
                                        const std::vector<int>& qualities);

#pragma once

#include "characters/work/WorkControl.h"

#include <cstdint>
#include <string>
#include <vector>

class CCharacterDocument;

// One file an unpack wrote, its path relative to the folder.
struct UnpackedFile {
    std::wstring name;
    std::uint64_t size;
};

// Writes the character of `document`, a package opened with LoadPackageContents, into the new
// folder `folder`: each picture it names and the mask beside it, as the package holds them, under
// their entry names, and a description.txt naming them so, so that building that description
// gives the same package again. The folder may exist only as an empty folder. Everything is
// written into a temporary folder beside it first, which then takes its name: a failure or a
// cancel (`cancel`, may be null) leaves nothing, and an empty folder as it was. Throws a
// characters::CFileFailure naming the folder for a folder that is in the way, and the failure as
// it is otherwise. Returns the files written, the description last.
std::vector<UnpackedFile> UnpackInto(const CCharacterDocument& document, const std::wstring& folder,
                                     const characters::CCancelFlag* cancel = nullptr);

// Removes the folders that unpacks killed on the way (kill -9, a power cut) left beside `folder`,
// whatever folder they were unpacking into: those of UnpackInto's temporary folders that no
// running unpack holds. Silent, and a single listing of the folder that holds `folder`.
void RemoveAbandonedUnpacking(const std::wstring& folder) noexcept;

// The first line of the message when an unpack fails.
std::wstring UnpackFailedMessage();

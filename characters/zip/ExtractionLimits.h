#pragma once

#include "characters/zip/PackageLimits.h"

#include <cstdint>
#include <limits>
#include <string>

namespace characters {

class CZipReader;

// What one extraction may unpack: no more than a package may hold (PackageLimits.h), and no more
// than the room free where it is unpacked.
struct ExtractionLimits {
    ArchiveLimits package = packageLimits;
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max(); // bytes
};

// A package's limits, with the room free for us (statvfs) on the file system that holds
// `folder`, or its nearest existing parent.
ExtractionLimits DefaultExtractionLimits(const std::wstring& folder);

// What an archive's directory declares, counted before anything is unpacked.
struct DeclaredContents {
    std::uint64_t entries = 0; // folder entries included
    std::uint64_t bytes = 0;   // the sum of the unpacked sizes the entries declare
    // False when the directory broke off before its end: the counts are of the entries before.
    bool whole = true;
};

// The one walk of an archive's directory that decides whether it may be unpacked, for opening
// and checking alike. Raises CZipFailure tooManyEntries or tooLarge at the first entry past a
// package's limits, and then noRoom when the bytes the directory declares pass the room: the
// package's own faults come first, so one past a package's limits is told so whatever room the
// disk has. A directory that breaks off ends the walk, with the room judged on the entries
// before; then `whole` is false, for the caller to tell the damage or to meet it again while
// unpacking.
//
// Leaves the reader on some entry of the walk.
DeclaredContents CheckDeclaredContents(CZipReader& reader, const ExtractionLimits& limits);

} // namespace characters

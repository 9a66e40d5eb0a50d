#pragma once

#include "characters/work/WorkControl.h"
#include "characters/zip/ExtractionLimits.h"
#include "characters/zip/ZipReader.h"
#include "characters/zip/ZipWriter.h"

#include <istream>
#include <optional>
#include <string>

namespace characters {

// Unpacks every entry of an open archive below `folder`, overwriting files already there. An
// entry whose name leaves the folder (absolute, too many "..", or through a symbolic link inside
// the folder) stops the extraction with CZipFailure entryOutside before anything is written for
// it. Files that cannot be created or written raise std::ios_base::failure. The archive stays
// open.
//
// Before anything is written, CheckDeclaredContents walks the directory against `limits`, and
// refuses a package past them. No entry is unpacked past its declared size: the zip library
// stops reading there (the entry's checksum then fails with checksumMismatch), and should a
// build of it not, one byte more raises largerThanDeclared and the entry's file is removed. The
// archive's damage raises CZipFailure damaged, naming the step that found it, once what comes
// before it is unpacked; so does an entry, folders included, that CZipReader::CheckCurrentFile
// refuses, with that failure.
//
// `control.cancel` is checked before each entry and between the chunks of one, and throws
// CCancelled; whatever was unpacked stays for the caller to remove. `control.progress` hears one
// step per entry, named by the entry. `control.workers` is not used: the entries come out of
// the archive one after the other.
void ExtractAll(CZipReader& reader, const std::wstring& folder, const ExtractionLimits& limits,
                const WorkControl& control = {});
// ExtractAll with DefaultExtractionLimits(folder).
void ExtractAll(CZipReader& reader, const std::wstring& folder, const WorkControl& control = {});

// ExtractAll one entry at a time, for a reader that goes on past an entry that fails. The path
// below `folder` that the entry `name` unpacks to, or nothing when the name leaves the folder
// (absolute, too many "..", through a symbolic link inside it) or, for a file, resolves to the
// folder itself.
std::optional<std::wstring> EntryTarget(const std::wstring& folder, const std::wstring& name,
                                        bool isDirectory);
// Unpacks the reader's current file entry to `target`, creating its folders, and no more than
// the size its directory declares; fails as ExtractAll does for that entry.
void ExtractCurrentEntry(CZipReader& reader, const std::wstring& target,
                         const CCancelFlag* cancel = nullptr);

// Adds one deflated entry holding everything `input` yields from its current position on.
void AddEntryFromStream(CZipWriter& writer, std::istream& input, const std::wstring& entryName);

// Adds one entry holding the file's bytes; a file that cannot be opened or read raises
// std::ios_base::failure.
void AddEntryFromFile(CZipWriter& writer, const std::wstring& filePath,
                      const std::wstring& entryName);

} // namespace characters

#pragma once

#include "characters/ZipReader.h"
#include "characters/ZipWriter.h"

#include <istream>
#include <string>

namespace characters {

// Unpacks every entry of an open archive below `folder`, overwriting files already there. An
// entry whose name leaves the folder (absolute, too many "..", or through a symbolic link inside
// the folder) stops the extraction with "unzip unsafe file path" before anything is written for
// it. Files that cannot be created or written raise std::ios_base::failure. The archive stays
// open.
void ExtractAll(CZipReader& reader, const std::wstring& folder);

// Adds one deflated entry holding everything `input` yields from its current position on.
void AddEntryFromStream(CZipWriter& writer, std::istream& input, const std::wstring& entryName);

// Adds one entry holding the file's bytes; a file that cannot be opened or read raises
// std::ios_base::failure.
void AddEntryFromFile(CZipWriter& writer, const std::wstring& filePath,
                      const std::wstring& entryName);

} // namespace characters

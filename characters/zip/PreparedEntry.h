#pragma once

#include "characters/zip/Deflate.h"
#include "characters/zip/ZipWriter.h"

#include <string>
#include <variant>

namespace characters {

class CCancelFlag;

// An entry's bytes held in memory, to go in as they are.
struct StoredBytes {
    std::string data;
};

// A file larger than a sample (entry_sample::size), read only while it is written: stored as
// it is, or deflated. Until then nothing holds more of it than its name, so what waits to be
// written does not grow with the files kept.
struct KeptFile {
    std::wstring path;
    EntryMethod method = EntryMethod::stored;
};

// One entry of a package made ready ahead of the writing, on any thread, stored or deflated as
// the rule says (DeflatingPays).
using PreparedEntry = std::variant<StoredBytes, DeflatedBytes, KeptFile>;

// Bytes in memory: deflated when that pays, kept as they are otherwise. `cancel` (may be null)
// stops the deflating between pieces with CCancelled.
PreparedEntry PrepareEntry(std::string bytes, const CCancelFlag* cancel = nullptr);

// A file: one no larger than a sample is read whole and prepared as bytes in memory are; of a
// larger one only the sample is read, to choose its method. A file that cannot be opened or
// read raises std::ios_base::failure.
PreparedEntry PrepareFileEntry(const std::wstring& path, const CCancelFlag* cancel = nullptr);

// Adds a prepared entry to the archive. A kept file is read now: copied a MiB at a time, or
// deflated in pieces (entry_deflate::pieceSize) on up to `workers` threads (0: one per
// processor), which run at most two pieces each ahead of the archive, so deflating a file takes
// under 1 MiB per thread (the pieces waiting, the one being read, its output and the
// compressor's state), whatever the file's size. The entry is the file as it is when its
// writing starts; one that cannot be read, or changes size while it is deflated, raises
// CFileFailure naming it around std::ios_base::failure. The archive's own failures propagate
// unchanged. `cancel` (may be null) is checked between chunks and pieces and throws CCancelled.
void WritePreparedEntry(CZipWriter& writer, const std::wstring& entryName,
                        const PreparedEntry& entry, const CCancelFlag* cancel = nullptr,
                        unsigned workers = 1);

} // namespace characters

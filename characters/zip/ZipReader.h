#pragma once

#include "characters/zip/EntryHeaders.h"
#include "characters/zip/ZipFileCallbacks.h"
#include "characters/zip/ZipHandle.h"

#include <cstdint>
#include <optional>
#include <string>

namespace characters {

// Reads an existing zip archive entry by entry. One object serves one archive: construct, Open,
// walk the entries, Close. Every failed library step raises CZipFailure naming the step, of the
// kind damaged unless said otherwise; after a failure the object is only fit for destruction,
// which never raises. Where the file itself failed, the error is a std::system_error with the
// system's reason: a file that cannot be opened (missing, a folder, not readable) or read. A
// file that opens but holds no zip archive fails Open with notAnArchive ("unzip open").
//
// An entry is read only once CEntryHeaders has held its local header against its directory
// record: one that other readers would read otherwise, or not at all, is refused with the
// failure CEntryHeaders::Check raises.
class CZipReader {
public:
    CZipReader();

    void Open(const std::wstring& archivePath);
    void GoToFirstFile();
    // False once the last entry has been passed.
    bool GoToNextFile();
    // The current entry's name, and whether the entry stands for a folder.
    std::wstring GetCurrentFilePath(bool& isDirectory);
    // The size the current entry's directory record declares for its unpacked bytes.
    std::uint64_t GetCurrentFileSize();
    // Refuses the current entry as CEntryHeaders::Check does, without reading its bytes: for a
    // folder entry, which is never opened, or to tell an entry's fault before unpacking it.
    void CheckCurrentFile();
    // Checks the current entry first, as CheckCurrentFile does.
    void OpenCurrentFile();
    // The count of bytes placed in `buffer`; 0 at the end of the entry.
    int ReadCurrentFile(void* buffer, unsigned int size);
    // Reports a CRC mismatch of an entry read to its end: checksumMismatch ("unzip close file").
    void CloseCurrentFile();
    void Close();

private:
    // The current entry's directory record as the library reads it.
    struct Current {
        DirectoryEntry entry;
        bool isDirectory;
        bool nameCut; // longer than the name buffer: entry.name is empty then
    };
    const Current& CurrentEntry(const char* step);

    // The library's table points at it, so this object can be neither copied nor moved.
    CZipFileCallbacks callbacks_;
    CEntryHeaders headers_;
    std::uint64_t index_ = 0; // of the current entry in the directory
    std::optional<Current> current_;
    bool checked_ = false; // whether the current entry has passed its check
    CZipHandle archive_;   // declared last, so it is closed before the callbacks go
};

} // namespace characters

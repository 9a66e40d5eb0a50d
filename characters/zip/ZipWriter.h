#pragma once

#include "characters/zip/Deflate.h"
#include "characters/zip/PackageLimits.h"
#include "characters/zip/ZipFileCallbacks.h"
#include "characters/zip/ZipHandle.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace characters {

// How an entry's bytes lie in the archive.
enum class EntryMethod { stored, deflated };

// Creates a zip archive and adds entries to it, deflated or stored. One object serves one
// archive: construct, Open, add entries, Close. Every failed library step raises
// CZipFailure::Kind::notWritten naming the step, a std::system_error with the system's reason
// when a file operation failed under it (a full disk, say). An archive destroyed without a
// successful Close stays incomplete on disk; removing it is up to the caller.
//
// Every entry is made by Unix as a regular file (-rw-r--r--) dated 1980-01-01 00:00, whatever
// the time of writing, so that the same entries give the same bytes; a name that is not plain
// ASCII is stored as UTF-8 with the entry's UTF-8 flag.
//
// The archive never holds more than `limits` (a package's, unless a test injects smaller ones):
// the entry past the count, or the bytes past the total of unpacked sizes, raise
// CPackageTooLarge before they are written, and the archive is left incomplete.
class CZipWriter {
public:
    explicit CZipWriter(const ArchiveLimits& limits = packageLimits);

    const ArchiveLimits& Limits() const noexcept { return limits_; }

    // Creates the file, or truncates an existing one.
    void Open(const std::wstring& archivePath);
    // Opens an entry that Write fills: deflated by the writer, or stored as written. Either
    // separator may be used in `entryName`; the archive always gets '/'.
    void OpenNewFile(const std::wstring& entryName, EntryMethod method = EntryMethod::deflated);
    void Write(const void* data, unsigned int size);
    void CloseFile();
    // Adds a whole entry whose bytes were deflated beforehand (Deflate). One of a single piece,
    // and any text, comes out as if it had been written through OpenNewFile, Write and
    // CloseFile.
    void AddDeflatedEntry(const std::wstring& entryName, const DeflatedBytes& entry);
    // Adds a whole entry stored as it is.
    void AddStoredEntry(const std::wstring& entryName, std::string_view bytes);
    // An entry deflated beforehand piece by piece (DeflatePiece), written as the pieces come:
    // open it, write each piece in order, close it with the CRC and size of all its bytes.
    void OpenDeflatedFile(const std::wstring& entryName);
    void WriteDeflatedPiece(const DeflatedBytes& piece);
    void CloseDeflatedFile(std::uint32_t crc, std::uint64_t size);
    // Writes the central directory.
    void Close();

private:
    void OpenEntry(const std::wstring& entryName, EntryMethod method, bool raw);
    void WriteAll(std::string_view bytes);
    void AddInflated(const std::wstring& entryName, const DeflatedBytes& entry);
    void CountBytes(std::uint64_t bytes);

    ArchiveLimits limits_;
    std::uint64_t entries_ = 0;
    std::uint64_t totalBytes_ = 0;
    // Set while a raw entry's deflated bytes are written: their sizes are counted apart.
    bool raw_ = false;

    // The library's table points at it, so this object can be neither copied nor moved.
    CZipFileCallbacks callbacks_;
    CZipHandle archive_; // declared last, so it is closed before the callbacks go
};

} // namespace characters

#pragma once

#include "characters/Deflate.h"
#include "characters/PackageLimits.h"
#include "characters/ZipFileCallbacks.h"
#include "characters/ZipHandle.h"

#include <cstdint>
#include <string>

namespace characters {

// Creates a zip archive and adds deflated entries to it. One object serves one archive:
// construct, Open, add entries, Close. Every failed library step raises std::runtime_error
// naming the step, a std::system_error with the system's reason when a file operation failed
// under it (a full disk, say). An archive destroyed without a successful Close stays incomplete on
// disk; removing it is up to the caller.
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
    // Either separator may be used in `entryName`; the archive always gets '/'.
    void OpenNewFile(const std::wstring& entryName);
    void Write(const void* data, unsigned int size);
    void CloseFile();
    // Adds a whole entry whose bytes were deflated beforehand; the archive comes out as if they
    // had been written through OpenNewFile, Write and CloseFile.
    void AddDeflatedEntry(const std::wstring& entryName, const DeflatedBytes& entry);
    // Writes the central directory.
    void Close();

private:
    void OpenEntry(const std::wstring& entryName, bool raw);
    void AddInflated(const std::wstring& entryName, const DeflatedBytes& entry);
    void CountBytes(std::uint64_t bytes);

    ArchiveLimits limits_;
    std::uint64_t entries_ = 0;
    std::uint64_t totalBytes_ = 0;
    // Set while a raw entry's deflated bytes are written: its size was counted whole.
    bool raw_ = false;

    // The library's table points at it, so this object can be neither copied nor moved.
    CZipFileCallbacks callbacks_;
    CZipHandle archive_; // declared last, so it is closed before the callbacks go
};

} // namespace characters

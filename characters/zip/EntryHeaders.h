#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace characters {

// One entry as the archive's directory describes it, read by the zip library: the record this
// program unpacks by.
struct DirectoryEntry {
    std::string name; // the stored bytes
    // Where its directory record starts, counted as the library counts: from the archive's
    // first byte, past any stub in front of it.
    std::uint64_t recordOffset = 0;
    std::uint32_t flags = 0;
    std::uint32_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
};

// The one rule of which entries may be read at all: an encrypted entry (the traditional scheme or
// the strong one) raises CZipFailure encrypted, one packed by another method than stored or
// deflated, or holding patched data, unreadMethod. Other readers refuse them or read other bytes
// out of them than this program would.
void CheckEntryMethod(std::uint32_t flags, std::uint32_t method);

// Holds each entry's local header, the one most other readers unpack by, against the directory
// record the zip library unpacks by, so that a package never reads one way here and another way
// elsewhere. Reads the archive through a descriptor of its own, a few small reads an entry, and
// keeps no more than where each entry lies.
//
// Trusts nothing it reads: every offset and size is bounded by the archive's file before it is
// used, and every read goes forward to a place a record names, never following a chain.
class CEntryHeaders {
public:
    CEntryHeaders() = default;
    ~CEntryHeaders();
    CEntryHeaders(const CEntryHeaders&) = delete;
    CEntryHeaders& operator=(const CEntryHeaders&) = delete;

    // Opens the archive the zip library has opened at `archivePath`, and finds its directory the
    // way the library finds it. A file that cannot be opened or read raises std::system_error,
    // one whose directory cannot be found CZipFailure damaged ("unzip open").
    void Open(const std::wstring& archivePath);
    // Raises, for the entry at `index` in the directory:
    //  - CheckEntryMethod's failures;
    //  - CZipFailure damaged ("unzip open file") where no local header lies where the record
    //    points, or the header runs past the start of the directory;
    //  - headersDisagree where the local header tells another name, method, flags (the deflate
    //    level aside), checksum or size than the record, where a data descriptor does, where a
    //    zip64 extra field does, where a stored entry's two sizes differ, or where the last entry
    //    leaves records in the directory that its count does not hold; what() names which;
    //  - overlapping where the entry's bytes run into the directory or into another entry's.
    // Checking an entry again is harmless.
    void Check(std::uint64_t index, const DirectoryEntry& entry);

private:
    // Fills `size` bytes from `offset`, which the caller has bounded by the file.
    void ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    std::string ReadHeader(std::uint64_t at, std::uint64_t fixed, std::uint64_t limit) const;
    void ReadRest(std::string& header, std::uint64_t at, std::uint64_t size) const;
    void FindDirectory();
    bool FindZip64Directory(const std::string& tail, std::uint64_t tailStart);
    void Claim(std::uint64_t index, std::uint64_t start, std::uint64_t end);

    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    std::uint64_t before_ = 0;         // bytes in front of the archive, a stub's
    std::uint64_t directoryStart_ = 0; // where the directory starts in the file
    std::uint64_t directoryEnd_ = 0;
    std::uint64_t entries_ = 0;    // as the directory counts them
    bool countsEveryEntry_ = true; // false for the count the library walks past
    // Each checked entry's bytes, from its local header to its end: start -> {end, index}.
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> claimed_;
};

} // namespace characters

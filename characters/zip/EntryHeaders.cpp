#include "characters/zip/EntryHeaders.h"

#include "characters/files/Utf8.h"
#include "characters/zip/ZipFailure.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace characters {

namespace {

using Kind = CZipFailure::Kind;

constexpr std::uint32_t localSignature = 0x04034B50;
constexpr std::uint32_t recordSignature = 0x02014B50;
constexpr std::uint32_t descriptorSignature = 0x08074B50;
constexpr std::uint32_t endSignature = 0x06054B50;
constexpr std::uint32_t zip64EndSignature = 0x06064B50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064B50;
constexpr std::uint16_t zip64ExtraId = 0x0001;

constexpr std::size_t localSize = 30;
constexpr std::size_t recordSize = 46;
constexpr std::size_t endSize = 22;
constexpr std::size_t zip64EndSize = 56;
constexpr std::size_t zip64LocatorSize = 20;
// How far from the end the library looks for the end records.
constexpr std::uint64_t searchedTail = 0xFFFF;
constexpr std::uint32_t sizeInZip64 = 0xFFFFFFFF;

constexpr std::uint32_t encryptedFlag = 0x0001;
constexpr std::uint32_t descriptorFlag = 0x0008;
constexpr std::uint32_t patchedFlag = 0x0020;
constexpr std::uint32_t strongEncryptionFlag = 0x0040;
// How hard the writer deflated: a hint that changes nothing a reader does, which some writers
// set in one header only.
constexpr std::uint32_t deflateLevelFlags = 0x0006;

constexpr std::uint32_t stored = 0;
constexpr std::uint32_t deflated = 8;

std::uint64_t Little(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

std::uint64_t Little(const std::string& bytes, std::size_t at, int count) {
    return Little(reinterpret_cast<const unsigned char*>(bytes.data()) + at, count);
}

// The last place in `bytes` where the four bytes of `signature` start, at a file position past 0:
// the library takes the one nearest the end, and none at the file's first byte.
std::optional<std::size_t> LastSignature(const std::string& bytes, std::uint64_t bytesStart,
                                         std::uint32_t signature) {
    const std::string wanted{
        static_cast<char>(signature & 0xFF), static_cast<char>((signature >> 8) & 0xFF),
        static_cast<char>((signature >> 16) & 0xFF), static_cast<char>(signature >> 24)};
    const std::size_t at = bytes.rfind(wanted);
    if (at == std::string::npos || bytesStart + at == 0)
        return std::nullopt;
    return at;
}

// The values of a zip64 extra field that stand in for the fields at their 32-bit maximum, in the
// field's order: the unpacked size, the packed size, then the local header's offset. Nothing
// when a value needed is missing.
struct Zip64Values {
    std::uint64_t size;
    std::uint64_t packedSize;
    std::uint64_t offset;
};

// The first zip64 field among `extra`'s fields, when there is one that fits.
std::optional<std::string> Zip64Field(const std::string& extra) {
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const auto id = static_cast<std::uint16_t>(Little(extra, at, 2));
        const std::size_t length = Little(extra, at + 2, 2);
        if (at + 4 + length > extra.size())
            return std::nullopt;
        if (id == zip64ExtraId)
            return extra.substr(at + 4, length);
        at += 4 + length;
    }
    return std::nullopt;
}

std::optional<Zip64Values> Resolve(const std::string& extra, std::uint64_t size,
                                   std::uint64_t packedSize, std::uint64_t offset) {
    const std::optional<std::string> field = Zip64Field(extra);
    std::size_t at = 0;
    const auto take = [&](std::uint64_t& value) {
        if (value != sizeInZip64)
            return true;
        if (!field || at + 8 > field->size())
            return false;
        value = Little(*field, at, 8);
        at += 8;
        return true;
    };
    if (!take(size) || !take(packedSize) || !take(offset))
        return std::nullopt;
    return Zip64Values{.size = size, .packedSize = packedSize, .offset = offset};
}

[[noreturn]] void Disagree(const char* step) {
    throw CZipFailure(Kind::headersDisagree, step);
}

[[noreturn]] void NoLocalHeader() {
    throw CZipFailure(Kind::damaged, "unzip open file");
}

} // namespace

void CheckEntryMethod(std::uint32_t flags, std::uint32_t method) {
    if ((flags & (encryptedFlag | strongEncryptionFlag)) != 0)
        throw CZipFailure(Kind::encrypted, "unzip encrypted file");
    if ((method != stored && method != deflated) || (flags & patchedFlag) != 0)
        throw CZipFailure(Kind::unreadMethod, "unzip file method");
}

CEntryHeaders::~CEntryHeaders() {
    if (fd_ >= 0)
        (void)::close(fd_); // only read from
}

void CEntryHeaders::Open(const std::wstring& archivePath) {
    fd_ = ::open(ToUtf8(archivePath).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        throw std::system_error(errno, std::generic_category(), "unzip open");
    fileSize_ = static_cast<std::uint64_t>(info.st_size);
    FindDirectory();
}

void CEntryHeaders::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t read = ::pread(fd_, bytes, size, static_cast<off_t>(offset));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            throw std::system_error(errno, std::generic_category(), "unzip read file");
        // The file has shrunk since it was measured: it is not the archive it was.
        if (read == 0)
            throw CZipFailure(Kind::damaged, "unzip read file");
        bytes += read;
        size -= static_cast<std::size_t>(read);
        offset += static_cast<std::uint64_t>(read);
    }
}

// A header's first `fixed` bytes, which the caller has bounded by `limit`, and in the same read
// as much of what follows, up to `limit`, as its name and extra fields usually take.
std::string CEntryHeaders::ReadHeader(std::uint64_t at, std::uint64_t fixed,
                                      std::uint64_t limit) const {
    constexpr std::uint64_t usualFields = 512;
    std::string bytes(static_cast<std::size_t>(std::min(fixed + usualFields, limit - at)), '\0');
    ReadAt(at, bytes.data(), bytes.size());
    return bytes;
}

// Reads on to `size` bytes of the header at `at`, which the caller has bounded.
void CEntryHeaders::ReadRest(std::string& header, std::uint64_t at, std::uint64_t size) const {
    const std::size_t read = header.size();
    if (read >= size) {
        header.resize(static_cast<std::size_t>(size));
        return;
    }
    header.resize(static_cast<std::size_t>(size));
    ReadAt(at + read, header.data() + read, header.size() - read);
}

// The zip library's own search: the end record nearest the end of the file, unless a zip64
// locator nearer the end leads to a zip64 end record. The directory ends where that record
// starts; what lies in front of the offsets it gives is a stub.
void CEntryHeaders::FindDirectory() {
    const std::uint64_t tailStart = fileSize_ - std::min(fileSize_, searchedTail);
    std::string tail(fileSize_ - tailStart, '\0');
    ReadAt(tailStart, tail.data(), tail.size());
    std::uint64_t endAt = 0;
    std::uint64_t directorySize = 0;
    std::uint64_t directoryOffset = 0;
    if (FindZip64Directory(tail, tailStart)) {
        endAt = directoryEnd_;
        std::string record(zip64EndSize, '\0');
        ReadAt(endAt, record.data(), record.size());
        entries_ = Little(record, 32, 8);
        directorySize = Little(record, 40, 8);
        directoryOffset = Little(record, 48, 8);
    } else {
        const std::optional<std::size_t> found = LastSignature(tail, tailStart, endSignature);
        if (!found || *found + endSize > tail.size())
            throw CZipFailure(Kind::damaged, "unzip open");
        endAt = tailStart + *found;
        entries_ = Little(tail, *found + 10, 2);
        directorySize = Little(tail, *found + 12, 4);
        directoryOffset = Little(tail, *found + 16, 4);
    }
    // The library walks on past such a count until the records end.
    countsEveryEntry_ = entries_ != 0xFFFF;
    if (directoryOffset > endAt || directorySize > endAt - directoryOffset)
        throw CZipFailure(Kind::damaged, "unzip open");
    before_ = endAt - (directoryOffset + directorySize);
    directoryStart_ = before_ + directoryOffset;
    directoryEnd_ = endAt;
}

// True with directoryEnd_ at the zip64 end record a locator leads to, as the library takes it.
bool CEntryHeaders::FindZip64Directory(const std::string& tail, std::uint64_t tailStart) {
    const std::optional<std::size_t> found = LastSignature(tail, tailStart, zip64LocatorSignature);
    if (!found || *found + zip64LocatorSize > tail.size())
        return false;
    if (Little(tail, *found + 4, 4) != 0 || Little(tail, *found + 16, 4) != 1)
        return false;
    const std::uint64_t at = Little(tail, *found + 8, 8);
    if (at > fileSize_ || fileSize_ - at < zip64EndSize)
        return false;
    unsigned char signature[4];
    ReadAt(at, signature, sizeof signature);
    if (Little(signature, 4) != zip64EndSignature)
        return false;
    directoryEnd_ = at;
    return true;
}

void CEntryHeaders::Check(std::uint64_t index, const DirectoryEntry& entry) {
    CheckEntryMethod(entry.flags, entry.method);

    // The record itself, read again where the library read it, for what the library does not
    // tell: where the local header lies.
    const std::uint64_t recordAt = before_ + entry.recordOffset;
    if (entry.recordOffset > fileSize_ || recordAt < directoryStart_ || recordAt > directoryEnd_ ||
        directoryEnd_ - recordAt < recordSize)
        throw CZipFailure(Kind::damaged, "unzip get file info");
    std::string record = ReadHeader(recordAt, recordSize, directoryEnd_);
    const std::uint64_t nameSize = Little(record, 28, 2);
    const std::uint64_t extraSize = Little(record, 30, 2);
    const std::uint64_t recordEnd =
        recordAt + recordSize + nameSize + extraSize + Little(record, 32, 2);
    if (Little(record, 0, 4) != recordSignature || recordEnd > directoryEnd_)
        throw CZipFailure(Kind::damaged, "unzip get file info");
    ReadRest(record, recordAt, recordSize + nameSize + extraSize);
    const std::string recordTail = record.substr(recordSize, nameSize + extraSize);
    const std::optional<Zip64Values> wide =
        Resolve(recordTail.substr(nameSize), Little(record, 24, 4), Little(record, 20, 4),
                Little(record, 42, 4));
    // Found elsewhere than the library found it: this is not the record it reads by.
    if (!wide || recordTail.compare(0, nameSize, entry.name) != 0 ||
        Little(record, 16, 4) != entry.crc)
        throw CZipFailure(Kind::damaged, "unzip get file info");
    // The library takes a record's 32-bit sizes as they are, even where a zip64 field stands
    // in for them: it would unpack such an entry by other sizes than any other reader, and
    // never check its bytes.
    if (wide->size != entry.size || wide->packedSize != entry.packedSize)
        Disagree("unzip zip64 sizes");
    if (entry.method == stored && entry.packedSize != entry.size)
        Disagree("unzip stored sizes");
    if (countsEveryEntry_ && index + 1 == entries_ && recordEnd != directoryEnd_)
        Disagree("unzip directory count");

    // The local header, which must lie whole before the directory.
    const std::uint64_t localAt = before_ + wide->offset;
    if (wide->offset > directoryStart_ - before_ || directoryStart_ - localAt < localSize)
        NoLocalHeader();
    std::string local = ReadHeader(localAt, localSize + nameSize, directoryStart_);
    if (Little(local, 0, 4) != localSignature)
        NoLocalHeader();
    const std::uint64_t localNameSize = Little(local, 26, 2);
    const std::uint64_t localExtraSize = Little(local, 28, 2);
    if (localNameSize != nameSize)
        Disagree("unzip local name");
    const std::uint64_t dataAt = localAt + localSize + localNameSize + localExtraSize;
    if (dataAt > directoryStart_)
        NoLocalHeader();
    ReadRest(local, localAt, localSize + localNameSize + localExtraSize);
    const std::string localTail = local.substr(localSize, localNameSize + localExtraSize);
    if (localTail.compare(0, localNameSize, entry.name) != 0)
        Disagree("unzip local name");
    const auto localFlags = static_cast<std::uint32_t>(Little(local, 6, 2));
    if (((localFlags ^ entry.flags) & ~deflateLevelFlags) != 0)
        Disagree("unzip local flags");
    if (Little(local, 8, 2) != entry.method)
        Disagree("unzip local method");

    const std::string localExtra = localTail.substr(localNameSize);
    const bool zip64Local = Zip64Field(localExtra).has_value();
    if (entry.packedSize > directoryStart_ - dataAt)
        throw CZipFailure(Kind::overlapping, "unzip file overlaps");
    std::uint64_t end = dataAt + entry.packedSize;
    if ((localFlags & descriptorFlag) == 0) {
        const std::optional<Zip64Values> sizes =
            Resolve(localExtra, Little(local, 22, 4), Little(local, 18, 4), 0);
        if (!sizes)
            Disagree("unzip zip64 sizes");
        if (Little(local, 14, 4) != entry.crc)
            Disagree("unzip local checksum");
        if (sizes->size != entry.size || sizes->packedSize != entry.packedSize)
            Disagree(Little(local, 22, 4) == sizeInZip64 || Little(local, 18, 4) == sizeInZip64
                         ? "unzip zip64 sizes"
                         : "unzip local sizes");
    } else {
        // The checksum and sizes follow the data, with or without a signature, the sizes of 8
        // bytes each in an entry whose local header has a zip64 field.
        const std::size_t sizeBytes = zip64Local ? 8 : 4;
        unsigned char descriptor[24] = {};
        const std::size_t longest = 4 + 4 + 2 * sizeBytes;
        const std::size_t available =
            static_cast<std::size_t>(std::min<std::uint64_t>(longest, directoryStart_ - end));
        ReadAt(end, descriptor, available);
        const bool hasSignature = available >= 4 && Little(descriptor, 4) == descriptorSignature;
        const std::size_t length = (hasSignature ? 4 : 0) + 4 + 2 * sizeBytes;
        if (length > available)
            Disagree("unzip data descriptor");
        const unsigned char* fields = descriptor + (hasSignature ? 4 : 0);
        if (Little(fields, 4) != entry.crc ||
            Little(fields + 4, static_cast<int>(sizeBytes)) != entry.packedSize ||
            Little(fields + 4 + sizeBytes, static_cast<int>(sizeBytes)) != entry.size)
            Disagree("unzip data descriptor");
        end += length;
    }
    Claim(index, localAt, end);
}

// Two entries never share a byte: else one stands for others, as in a package built to unpack
// far more than it holds.
void CEntryHeaders::Claim(std::uint64_t index, std::uint64_t start, std::uint64_t end) {
    auto next = claimed_.lower_bound(start);
    if (next != claimed_.end() && next->first == start && next->second.second == index)
        return; // checked before
    if (next != claimed_.end() && next->first < end)
        throw CZipFailure(Kind::overlapping, "unzip file overlaps");
    if (next != claimed_.begin() && std::prev(next)->second.first > start)
        throw CZipFailure(Kind::overlapping, "unzip file overlaps");
    claimed_.emplace_hint(next, start, std::make_pair(end, index));
}

} // namespace characters

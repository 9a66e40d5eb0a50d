#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zip_testing {

// One entry of an archive made byte by byte, as no writer of ours would make it: each field of
// its local header, its directory record and a data descriptor after its bytes free to say
// something else than the truth.
struct RawEntry {
    std::string name = {};
    std::string data = {}; // the unpacked bytes
    // 8 deflates `data`; any other method stores it as it is under that method's number.
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t externalAttributes = 0;

    // The directory record's fields, where they lie.
    std::optional<std::uint32_t> crc = std::nullopt;
    std::optional<std::uint32_t> packedSize = std::nullopt;
    std::optional<std::uint32_t> size = std::nullopt;
    std::optional<std::uint32_t> offset = std::nullopt;
    std::string extra = {};

    // The local header's fields, where they differ from the directory's.
    std::optional<std::string> localName = std::nullopt;
    std::optional<std::uint16_t> localMethod = std::nullopt;
    std::optional<std::uint16_t> localFlags = std::nullopt;
    std::optional<std::uint32_t> localCrc = std::nullopt;
    std::optional<std::uint32_t> localPackedSize = std::nullopt;
    std::optional<std::uint32_t> localSize = std::nullopt;
    std::string localExtra = {};

    // Bytes between the entry's data and the next local header: a data descriptor, say.
    std::string after = {};
};

// The archive of `entries`, in order, with a directory that counts `entryCount` of them (all by
// default; the end record has room for 65535 at most).
std::string RawArchive(const std::vector<RawEntry>& entries,
                       std::optional<std::uint16_t> entryCount = std::nullopt);

// The bytes a writer deflates `data` to, without zlib's header and trailer, as an entry has them.
std::string RawDeflate(const std::string& data);
std::uint32_t Crc(const std::string& data);
// `value` as `bytes` little-endian bytes.
std::string Little(std::uint64_t value, int bytes);
// A data descriptor: signed, with sizes of 4 bytes each unless `sizeBytes` says 8.
std::string Descriptor(std::uint32_t crc, std::uint64_t packedSize, std::uint64_t size,
                       bool signature = true, int sizeBytes = 4);
// A zip64 extra field holding `values` (sizes, then an offset), 8 bytes each.
std::string Zip64Extra(const std::vector<std::uint64_t>& values);

} // namespace zip_testing

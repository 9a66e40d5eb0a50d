/*
 * Builds zip archives byte by byte, so that any header field can differ from the truth. RawArchive
 * appends each entry's local header, packed bytes and `after` bytes to the archive. At the same
 * time it collects the matching directory records in a second string. It then appends that
 * directory and an end record that points at it.
 */
#include "support/RawArchive.h"

#include <stdexcept>
#include <zlib.h>

namespace zip_testing {

// Lowest byte first: Little(0x0102, 3) gives the bytes 02 01 00, and bits above 8 * bytes are
// dropped.
std::string Little(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// Starting zlib's running CRC from 0 gives the plain CRC-32 of `data`, the value zip headers hold.
std::uint32_t Crc(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string RawDeflate(const std::string& data) {
    // A negative window size asks zlib for raw deflate, with no zlib header or trailing checksum.
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::logic_error("deflateInit2");
    // deflateBound leaves room for a single Z_FINISH call to end the stream, so any result other
    // than Z_STREAM_END is treated as an error.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::logic_error("deflate");
    return out;
}

std::string Descriptor(std::uint32_t crc, std::uint64_t packedSize, std::uint64_t size,
                       bool signature, int sizeBytes) {
    return (signature ? Little(0x08074B50, 4) : std::string()) + Little(crc, 4) +
           Little(packedSize, sizeBytes) + Little(size, sizeBytes);
}

std::string Zip64Extra(const std::vector<std::uint64_t>& values) {
    // Header id 1 marks a zip64 field; its length counts only the data, so two values give 16.
    std::string field = Little(0x0001, 2) + Little(8 * values.size(), 2);
    for (const std::uint64_t value : values)
        field += Little(value, 8);
    return field;
}

std::string RawArchive(const std::vector<RawEntry>& entries,
                       std::optional<std::uint16_t> entryCount) {
    std::string archive;
    std::string directory;
    for (const RawEntry& entry : entries) {
        // The offset of this entry's local header, taken before anything of the entry is appended.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const std::string packed = entry.method == 8 ? RawDeflate(entry.data) : entry.data;
        // The CRC and `size` always describe the unpacked data; `packedSize` differs from it only
        // when the method is 8.
        const std::uint32_t crc = Crc(entry.data);
        const auto packedSize = static_cast<std::uint32_t>(packed.size());
        const auto size = static_cast<std::uint32_t>(entry.data.size());
        const std::string localName = entry.localName.value_or(entry.name);

        // Each local field takes its local override when one is set, and otherwise the directory's
        // value, so a test can make the two headers disagree on one field alone.
        archive += Little(0x04034B50, 4) + Little(20, 2) +
                   Little(entry.localFlags.value_or(entry.flags), 2) +
                   Little(entry.localMethod.value_or(entry.method), 2) + Little(0, 2) +
                   Little(33, 2) + // 1980-01-01 00:00
                   Little(entry.localCrc.value_or(crc), 4) +
                   Little(entry.localPackedSize.value_or(packedSize), 4) +
                   Little(entry.localSize.value_or(size), 4) + Little(localName.size(), 2) +
                   Little(entry.localExtra.size(), 2) + localName + entry.localExtra + packed +
                   entry.after;

        directory += Little(0x02014B50, 4) + Little(0x031E, 2) + Little(20, 2) +
                     Little(entry.flags, 2) + Little(entry.method, 2) + Little(0, 2) +
                     Little(33, 2) + Little(entry.crc.value_or(crc), 4) +
                     Little(entry.packedSize.value_or(packedSize), 4) +
                     Little(entry.size.value_or(size), 4) + Little(entry.name.size(), 2) +
                     Little(entry.extra.size(), 2) + Little(0, 2) + // comment
                     Little(0, 2) + Little(0, 2) +                  // disk, internal attributes
                     Little(entry.externalAttributes, 4) +
                     Little(entry.offset.value_or(offset), 4) + entry.name + entry.extra;
    }
    // A smaller `entryCount` leaves directory records the end record does not count.
    const auto count = entryCount.value_or(static_cast<std::uint16_t>(entries.size()));
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    // The count goes into both the count for this disk and the total count.
    archive += Little(0x06054B50, 4) + Little(0, 4) + Little(count, 2) + Little(count, 2) +
               Little(directory.size(), 4) + Little(directoryOffset, 4) + Little(0, 2);
    return archive;
}

} // namespace zip_testing

#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace characters {

class CCancelFlag;

// How every entry of a package is deflated: the smallest output, as a raw stream. The archive
// writer and Deflate share them, so that bytes deflated ahead of time are the very bytes the
// writer would have made.
namespace entry_deflate {
inline constexpr int level = 9;
inline constexpr int windowBits = -15; // raw: no zlib header, the archive has its own
inline constexpr int memoryLevel = 8;
} // namespace entry_deflate

// An entry's bytes deflated before the archive is written to, so that the costly part can run
// on any thread and the writer only stores the result (CZipWriter::AddDeflatedEntry).
struct DeflatedBytes {
    std::string data;       // the raw deflate stream
    std::uint32_t crc = 0;  // CRC-32 of the original bytes
    std::uint64_t size = 0; // the count of original bytes
    // The compressor took the bytes for text. The archive writer marks such entries as text in
    // its directory, which only it can do while it deflates them itself.
    bool text = false;
};

// Deflates everything `input` yields from its current position on. Checks `cancel` (may be
// null) between chunks and throws CCancelled once it is set; stream failures raise as the
// stream's own exceptions, a failure of the compressor "deflate".
DeflatedBytes Deflate(std::istream& input, const CCancelFlag* cancel = nullptr);

// The same for a whole file; one that cannot be opened or read raises std::ios_base::failure.
DeflatedBytes DeflateFile(const std::wstring& path, const CCancelFlag* cancel = nullptr);

} // namespace characters

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace characters {

class CCancelFlag;

// How every deflated entry of a package is deflated: the smallest output, as a raw stream. The
// archive writer and DeflatePiece share them, so that an entry deflated ahead of time carries
// the same flags as one the writer deflates itself.
namespace entry_deflate {
inline constexpr int level = 9;
inline constexpr int windowBits = -15; // raw: no zlib header, the archive has its own
inline constexpr int memoryLevel = 8;
// An entry is deflated in pieces of this many bytes, each started afresh (no match reaches
// back into the piece before) and ended on a byte boundary, so that the pieces of one large
// file can be deflated on several threads at once and still give the bytes one thread would.
// A piece is the size of a sample (entry_sample::size): a thread deflating pieces takes no more
// memory than one sampling. Starting afresh costs a few bytes a piece on photographs and about
// 0.02% of the bytes on flat pictures, whose output is tiny anyway.
inline constexpr std::size_t pieceSize = std::size_t{128} << 10;
} // namespace entry_deflate

// Whether an entry is deflated or stored is told from a sample of its bytes: the whole entry
// when it has at most `size` bytes, otherwise `windows` windows of `windowSize` bytes, each from
// the middle of one of `windows` equal stretches of the entry, so that a header or a trailer
// weighs no more in the sample than in the entry once the entry is larger than the sample.
namespace entry_sample {
inline constexpr std::size_t windows = 8;
inline constexpr std::size_t windowSize = std::size_t{16} << 10;
inline constexpr std::size_t size = windows * windowSize; // 128 KiB
} // namespace entry_sample

// An entry's bytes deflated before the archive is written to, so that the costly part can run
// on any thread and the writer only stores the result (CZipWriter::AddDeflatedEntry). Also one
// piece of an entry (DeflatePiece).
struct DeflatedBytes {
    std::string data;       // the raw deflate stream
    std::uint32_t crc = 0;  // CRC-32 of the original bytes
    std::uint64_t size = 0; // the count of original bytes
    // The compressor took the bytes for text. The archive writer marks such entries as text in
    // its directory, which only it can do while it deflates them itself.
    bool text = false;
};

// Deflates one piece of an entry (at most entry_deflate::pieceSize bytes). The last piece ends
// the stream; any other ends on a byte boundary, without ending it, so that the next piece's
// output may follow.
DeflatedBytes DeflatePiece(std::string_view bytes, bool last);

// Deflates a whole entry, piece by piece; checks `cancel` (may be null) between pieces and
// throws CCancelled once it is set. A failure of the compressor raises "deflate".
DeflatedBytes Deflate(std::string_view bytes, const CCancelFlag* cancel = nullptr);

// Fills `size` bytes at `buffer` from the entry's bytes at `offset`, or throws.
using EntryReader = std::function<void(std::uint64_t offset, char* buffer, std::size_t size)>;

// The sample (see entry_sample) of an entry of `size` bytes, read through `read`.
std::string TakeSample(std::uint64_t size, const EntryReader& read);
std::string TakeSample(std::string_view bytes);

// The rule every entry of a package follows: it is deflated when deflating its sample saves at
// least 1% of the sample's bytes, and stored as it is otherwise. Deflating photographs (JPEG),
// PNG and most GIF files saves a fraction of a percent for the time of a copy many times over,
// while what deflate does shrink (BMP, text, flat pictures) it shrinks by far more than 1%.
// The sample is a pure function of the bytes, so the choice never depends on threads.
bool DeflatingPays(std::uint64_t original, std::uint64_t deflated);

} // namespace characters

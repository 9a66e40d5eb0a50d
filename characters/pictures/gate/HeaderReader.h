#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <vector>

// Inside the gate only: how its format readers read a header.
namespace characters::gate {

// Reads a header; every read says whether the stream still had the bytes. Reads ahead in blocks
// straight from the stream's buffer, since a file is walked to its end, and a stream that raises
// on a short read must not raise for a file shorter than one block. Where the stream can seek,
// what is skipped is not read at all: a picture's end is found without reading its pixels. Bytes
// already in memory are read where they lie, as one block that ends where they end.
class CHeaderReader {
public:
    explicit CHeaderReader(std::istream& input);
    explicit CHeaderReader(std::span<const unsigned char> bytes);

    bool Read(unsigned char* bytes, std::size_t count);

    // The next byte, or -1 at the end.
    int Get() { return Fill() ? data_[next_++] : -1; }

    bool Skip(std::uint64_t count);

    // Steps over every byte up to the next 0xFF, which is left to be read. False at the end.
    bool SkipToMarkerByte();

    // The next `count` bytes (fewer where the input ends first), left to be read: the format is
    // told from them before its reader reads them. Valid up to the next call.
    std::span<const unsigned char> Peek(std::size_t count);

    // The bytes from where the reader started to the end of its input; empty for a stream that
    // cannot seek.
    std::optional<std::uint64_t> Length() const;

private:
    bool Fill();
    // With the block used up: moves `count` bytes on, or to the end when fewer are left.
    bool SeekAhead(std::uint64_t count);

    std::streambuf* input_ = nullptr; // null for bytes in memory
    std::vector<unsigned char> block_;
    const unsigned char* data_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    // Where the block starts in the stream, counted from 0 when the stream cannot tell.
    std::uint64_t blockStart_ = 0;
    std::uint64_t origin_ = 0; // where the reader started in the stream
    std::uint64_t length_ = 0;
    bool seekable_ = false;
};

} // namespace characters::gate

#include "characters/PictureFormats.h"

#include "characters/Filesystem.h"

#include <algorithm>
#include <array>
#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <fstream>
#include <ios>
#include <stdexcept>
#include <vector>

namespace characters {

namespace {

// Reads a header; every read says whether the stream still had the bytes. Reads ahead in blocks
// straight from the stream's buffer, since a JPEG is walked to its end, and a stream that raises
// on a short read must not raise for a file shorter than one block.
class CHeaderReader {
public:
    explicit CHeaderReader(std::istream& input) : input_(*input.rdbuf()) {}

    bool Read(unsigned char* bytes, std::size_t count) {
        while (count > 0) {
            if (!Fill())
                return false;
            const std::size_t part = std::min(count, end_ - next_);
            std::memcpy(bytes, &block_[next_], part);
            bytes += part;
            count -= part;
            next_ += part;
        }
        return true;
    }

    // The next byte, or -1 at the end.
    int Get() { return Fill() ? block_[next_++] : -1; }

    bool Skip(std::size_t count) {
        while (count > 0) {
            if (!Fill())
                return false;
            const std::size_t part = std::min(count, end_ - next_);
            count -= part;
            next_ += part;
        }
        return true;
    }

    // Steps over every byte up to the next 0xFF, which is left to be read. False at the end.
    bool SkipToMarkerByte() {
        while (Fill()) {
            const void* found = std::memchr(&block_[next_], 0xFF, end_ - next_);
            if (found != nullptr) {
                next_ = static_cast<std::size_t>(static_cast<const unsigned char*>(found) -
                                                 block_.data());
                return true;
            }
            next_ = end_;
        }
        return false;
    }

private:
    bool Fill() {
        if (next_ < end_)
            return true;
        const std::streamsize got =
            input_.sgetn(reinterpret_cast<char*>(block_.data()), block_.size());
        next_ = 0;
        end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        return end_ > 0;
    }

    std::streambuf& input_;
    std::vector<unsigned char> block_ = std::vector<unsigned char>(16384);
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

unsigned BigEndian16(const unsigned char* bytes) {
    return static_cast<unsigned>(bytes[0]) << 8 | bytes[1];
}

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

unsigned LittleEndian16(const unsigned char* bytes) {
    return static_cast<unsigned>(bytes[1]) << 8 | bytes[0];
}

std::int32_t LittleEndian32(const unsigned char* bytes) {
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[3]) << 24 |
                                static_cast<std::uint32_t>(bytes[2]) << 16 |
                                static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[0];
    return static_cast<std::int32_t>(value);
}

std::optional<PictureHeader> Sized(PictureFormat format, std::uint64_t width,
                                   std::uint64_t height) {
    if (width == 0 || height == 0)
        return std::nullopt;
    return PictureHeader{.format = format, .width = width, .height = height};
}

// Start of frame: baseline, extended, progressive and lossless, Huffman or arithmetic coded.
bool IsFrameMarker(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The next marker, stepping over stray bytes and fill bytes before it, as the decoder does; -1 at
// the end.
int NextMarker(CHeaderReader& reader) {
    if (!reader.SkipToMarkerByte())
        return -1;
    int c = reader.Get();
    while (c == 0xFF)
        c = reader.Get();
    return c;
}

// A stuffed zero in entropy-coded data is skipped like any stray byte; restart markers and TEM
// stand alone, without a length.
bool StandsAlone(int marker) {
    return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

bool SkipSegment(CHeaderReader& reader) {
    std::array<unsigned char, 2> length{};
    if (!reader.Read(length.data(), length.size()))
        return false;
    const unsigned segment = BigEndian16(length.data());
    return segment >= 2 && reader.Skip(segment - 2);
}

// The scans after the frame header, up to the end of the picture. Every scan makes the decoder
// pass over the whole picture, however few bytes it holds. Where the file ends early the decoder
// stops as well, and so does the count.
std::uint64_t CountScans(CHeaderReader& reader) {
    std::uint64_t scans = 0;
    for (;;) {
        const int marker = NextMarker(reader);
        if (marker < 0 || marker == 0xD9)
            return scans;
        if (StandsAlone(marker))
            continue;
        if (marker == 0xDA)
            ++scans;
        if (!SkipSegment(reader))
            return scans;
    }
}

// After the start-of-image marker: walks the segments up to the frame header, then counts the
// scans that follow it.
std::optional<PictureHeader> ReadJpeg(CHeaderReader& reader) {
    for (;;) {
        const int marker = NextMarker(reader);
        if (marker < 0)
            return std::nullopt;
        if (IsFrameMarker(marker)) {
            // length (2), sample precision (1), lines (2), samples per line (2), components (1)
            std::array<unsigned char, 8> frame{};
            if (!reader.Read(frame.data(), frame.size()))
                return std::nullopt;
            // Only grey, colour and CMYK pictures decode; more components only take memory.
            const unsigned components = frame[7];
            if (components != 1 && components != 3 && components != 4)
                return std::nullopt;
            std::optional<PictureHeader> header =
                Sized(PictureFormat::jpeg, BigEndian16(&frame[5]), BigEndian16(&frame[3]));
            const unsigned length = BigEndian16(&frame[0]);
            if (header && length >= frame.size() && reader.Skip(length - frame.size()))
                header->scans = CountScans(reader);
            return header;
        }
        // A second start, the end or the first scan before any frame: nothing to decode.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        if (StandsAlone(marker))
            continue;
        if (!SkipSegment(reader))
            return std::nullopt;
    }
}

// After the signature: the first chunk must be the image header.
std::optional<PictureHeader> ReadPng(CHeaderReader& reader) {
    // length (4), type (4), width (4), height (4)
    std::array<unsigned char, 16> chunk{};
    if (!reader.Read(chunk.data(), chunk.size()))
        return std::nullopt;
    if (BigEndian32(&chunk[0]) != 13 || std::memcmp(&chunk[4], "IHDR", 4) != 0)
        return std::nullopt;
    const std::uint32_t width = BigEndian32(&chunk[8]);
    const std::uint32_t height = BigEndian32(&chunk[12]);
    // The format keeps sizes below 2^31.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return std::nullopt;
    return Sized(PictureFormat::png, width, height);
}

// After "BM": the rest of the file header, then the size and dimensions of the info header.
std::optional<PictureHeader> ReadBmp(CHeaderReader& reader) {
    // file size (4), reserved (4), pixel offset (4), info header size (4), width, height
    std::array<unsigned char, 24> header{};
    if (!reader.Read(header.data(), 20))
        return std::nullopt;
    const std::int32_t infoSize = LittleEndian32(&header[12]);
    if (infoSize == 12) // OS/2 1.x: 16-bit sizes
        return Sized(PictureFormat::bmp, LittleEndian16(&header[16]), LittleEndian16(&header[18]));
    constexpr std::array<std::int32_t, 7> known{16, 40, 52, 56, 64, 108, 124};
    if (std::find(known.begin(), known.end(), infoSize) == known.end() ||
        !reader.Read(&header[20], 4))
        return std::nullopt;
    const std::int32_t width = LittleEndian32(&header[16]);
    const std::int64_t height = LittleEndian32(&header[20]);
    if (width <= 0)
        return std::nullopt;
    // A negative height stores the rows top-down.
    return Sized(PictureFormat::bmp, static_cast<std::uint64_t>(width),
                 static_cast<std::uint64_t>(height < 0 ? -height : height));
}

bool SkipSubBlocks(CHeaderReader& reader) {
    for (;;) {
        const int length = reader.Get();
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        if (!reader.Skip(static_cast<std::size_t>(length)))
            return false;
    }
}

// After "GIF87a" or "GIF89a": the logical screen, then the blocks up to the first frame.
std::optional<PictureHeader> ReadGif(CHeaderReader& reader) {
    // width (2), height (2), flags (1), background (1), aspect (1)
    std::array<unsigned char, 7> screen{};
    if (!reader.Read(screen.data(), screen.size()))
        return std::nullopt;
    if ((screen[4] & 0x80) != 0 && !reader.Skip(3u << ((screen[4] & 0x07) + 1)))
        return std::nullopt;
    for (;;) {
        const int block = reader.Get();
        if (block == 0x21) { // extension: its label, then data sub-blocks
            if (reader.Get() < 0 || !SkipSubBlocks(reader))
                return std::nullopt;
        } else if (block == 0x2C) { // the first frame: left, top, width, height
            std::array<unsigned char, 8> frame{};
            if (!reader.Read(frame.data(), frame.size()))
                return std::nullopt;
            const std::uint64_t width = LittleEndian16(&frame[4]);
            const std::uint64_t height = LittleEndian16(&frame[6]);
            if (width == 0 || height == 0)
                return std::nullopt;
            // One decoder makes the frame's own size, another the screen grown to hold the frame.
            return Sized(PictureFormat::gif,
                         std::max<std::uint64_t>(LittleEndian16(&screen[0]),
                                                 LittleEndian16(&frame[0]) + width),
                         std::max<std::uint64_t>(LittleEndian16(&screen[2]),
                                                 LittleEndian16(&frame[2]) + height));
        } else { // the trailer, or anything else: no frame to show
            return std::nullopt;
        }
    }
}

std::optional<PictureHeader> ReadHeader(std::istream& input) {
    CHeaderReader reader(input);
    std::array<unsigned char, 8> start{};
    if (!reader.Read(start.data(), 2))
        return std::nullopt;
    if (start[0] == 0xFF && start[1] == 0xD8)
        return ReadJpeg(reader);
    if (start[0] == 'B' && start[1] == 'M')
        return ReadBmp(reader);
    if (!reader.Read(start.data() + 2, 4))
        return std::nullopt;
    if (std::memcmp(start.data(), "GIF87a", 6) == 0 || std::memcmp(start.data(), "GIF89a", 6) == 0)
        return ReadGif(reader);
    if (!reader.Read(start.data() + 6, 2))
        return std::nullopt;
    if (std::memcmp(start.data(), "\x89PNG\r\n\x1A\n", 8) == 0)
        return ReadPng(reader);
    return std::nullopt;
}

} // namespace

std::optional<PictureHeader> ReadPictureHeader(std::istream& input) {
    try {
        return ReadHeader(input);
    } catch (const std::ios_base::failure&) {
        // A stream that raises on a short read has been cut short all the same.
        return std::nullopt;
    }
}

std::optional<PictureHeader> ReadPictureHeader(const std::wstring& path) {
    // Opening a pipe or a device could wait forever, and none of them holds a picture.
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(boost::filesystem::status(ToPath(path), error)))
        return std::nullopt;
    std::ifstream file(NativePath(path), std::ios::binary);
    if (!file)
        return std::nullopt;
    return ReadPictureHeader(file);
}

std::uint64_t MaxScans(std::uint64_t pixels) noexcept {
    const std::uint64_t byCost = pixels == 0 ? maxJpegScans : maxScanPixels / pixels;
    return std::clamp<std::uint64_t>(byCost, 1, maxJpegScans);
}

const char* FormatName(PictureFormat format) noexcept {
    switch (format) {
    case PictureFormat::jpeg:
        return "jpeg";
    case PictureFormat::png:
        return "png";
    case PictureFormat::bmp:
        return "bmp";
    case PictureFormat::gif:
        return "gif";
    }
    return "";
}

PictureHeader CheckPicture(const std::wstring& path) {
    const std::optional<PictureHeader> header = ReadPictureHeader(path);
    if (!header)
        throw std::runtime_error("get file type");
    // No side exceeds 2^32, so the product cannot overflow.
    if (header->Pixels() > maxPicturePixels)
        throw std::runtime_error("picture too large: " + std::to_string(header->width) + " x " +
                                 std::to_string(header->height) + " pixels, more than " +
                                 std::to_string(maxPicturePixels));
    if (header->scans > MaxScans(header->Pixels()))
        throw std::runtime_error("picture too costly: " + std::to_string(header->scans) +
                                 " scans of " + std::to_string(header->width) + " x " +
                                 std::to_string(header->height) + " pixels, more than " +
                                 std::to_string(MaxScans(header->Pixels())));
    return *header;
}

bool IsUsablePicture(const std::wstring& path) {
    try {
        CheckPicture(path);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace characters

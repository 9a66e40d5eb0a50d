#include "characters/PictureFormats.h"

#include "characters/Filesystem.h"
#include "characters/PictureRefusal.h"

#include <algorithm>
#include <array>
#include <boost/filesystem/operations.hpp>
#include <cstring>
#include <fstream>
#include <functional>
#include <ios>
#include <limits>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace characters {

namespace {

// Reads a header; every read says whether the stream still had the bytes. Reads ahead in blocks
// straight from the stream's buffer, since a file is walked to its end, and a stream that raises
// on a short read must not raise for a file shorter than one block. Where the stream can seek,
// what is skipped is not read at all: a picture's end is found without reading its pixels. Bytes
// already in memory are read where they lie, as one block that ends where they end.
class CHeaderReader {
public:
    explicit CHeaderReader(std::istream& input)
        : input_(input.rdbuf()), block_(16384), data_(block_.data()) {
        const std::streampos start = input_->pubseekoff(0, std::ios::cur, std::ios::in);
        if (start == std::streampos(-1))
            return;
        const std::streampos end = input_->pubseekoff(0, std::ios::end, std::ios::in);
        if (end == std::streampos(-1) || end < start ||
            input_->pubseekpos(start, std::ios::in) != start)
            return;
        blockStart_ = static_cast<std::uint64_t>(std::streamoff(start));
        length_ = static_cast<std::uint64_t>(std::streamoff(end));
        seekable_ = true;
    }

    explicit CHeaderReader(std::span<const unsigned char> bytes)
        : data_(bytes.data()), end_(bytes.size()) {}

    bool Read(unsigned char* bytes, std::size_t count) {
        while (count > 0) {
            if (!Fill())
                return false;
            const std::size_t part = std::min(count, end_ - next_);
            std::memcpy(bytes, data_ + next_, part);
            bytes += part;
            count -= part;
            next_ += part;
        }
        return true;
    }

    // The next byte, or -1 at the end.
    int Get() { return Fill() ? data_[next_++] : -1; }

    bool Skip(std::uint64_t count) {
        while (count > 0) {
            if (next_ < end_) {
                const std::size_t part =
                    static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - next_));
                count -= part;
                next_ += part;
                continue;
            }
            if (seekable_)
                return SeekAhead(count);
            if (!Fill())
                return false;
        }
        return true;
    }

    // Steps over every byte up to the next 0xFF, which is left to be read. False at the end.
    bool SkipToMarkerByte() {
        while (Fill()) {
            const void* found = std::memchr(data_ + next_, 0xFF, end_ - next_);
            if (found != nullptr) {
                next_ = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data_);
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
        if (input_ == nullptr)
            return false;
        blockStart_ += end_;
        const std::streamsize got =
            input_->sgetn(reinterpret_cast<char*>(block_.data()), std::ssize(block_));
        next_ = 0;
        end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
        return end_ > 0;
    }

    // With the block used up: moves `count` bytes on, or to the end when fewer are left.
    bool SeekAhead(std::uint64_t count) {
        const std::uint64_t here = blockStart_ + end_;
        const bool enough = here <= length_ && length_ - here >= count;
        const std::uint64_t target = enough ? here + count : length_;
        next_ = 0;
        end_ = 0;
        blockStart_ = target;
        const auto position = static_cast<std::streamoff>(target);
        if (input_->pubseekpos(position, std::ios::in) != std::streampos(position)) {
            seekable_ = false;
            return false;
        }
        return enough;
    }

    std::streambuf* input_ = nullptr; // null for bytes in memory
    std::vector<unsigned char> block_;
    const unsigned char* data_;
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    // Where the block starts in the stream, counted from 0 when the stream cannot tell.
    std::uint64_t blockStart_ = 0;
    std::uint64_t length_ = 0;
    bool seekable_ = false;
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

// The markers the decoder reads a length for: frames, tables, scans, restart intervals, line
// counts, application data and comments. It takes any other (a stuffed zero, a restart, and the
// reserved ones, which the codec's decoder is told to pass over) as standing alone, and goes on
// looking for a marker from the byte after it; so does the gate, or a reserved marker's "length"
// could hide scans that the decoder then runs.
bool HasLength(int marker) {
    return (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8) ||
           (marker >= 0xDA && marker <= 0xDD) || (marker >= 0xE0 && marker <= 0xEF) ||
           marker == 0xFE;
}

enum class Segment { skipped, endsEarly, damaged };

// A length below its own two bytes is no segment: one decoder stops there, another reads on from
// right after it, past what the length would have covered.
// The length of the segment's bytes after its length field, in `size`.
Segment ReadSegmentLength(CHeaderReader& reader, unsigned& size) {
    std::array<unsigned char, 2> length{};
    if (!reader.Read(length.data(), length.size()))
        return Segment::endsEarly;
    const unsigned segment = BigEndian16(length.data());
    if (segment < 2)
        return Segment::damaged;
    size = segment - 2;
    return Segment::skipped;
}

Segment SkipSegment(CHeaderReader& reader) {
    unsigned size = 0;
    if (const Segment read = ReadSegmentLength(reader, size); read != Segment::skipped)
        return read;
    return reader.Skip(size) ? Segment::skipped : Segment::endsEarly;
}

std::uint16_t Read16(const unsigned char* bytes, bool bigEndian) {
    return static_cast<std::uint16_t>(bigEndian ? BigEndian16(bytes) : LittleEndian16(bytes));
}

std::uint32_t Read32(const unsigned char* bytes, bool bigEndian) {
    return bigEndian ? BigEndian32(bytes) : static_cast<std::uint32_t>(LittleEndian32(bytes));
}

// The Orientation tag of the first directory of an Exif block ("Exif\0\0", then TIFF data),
// where the decoder looks for it before it turns the picture upright; empty when the block has
// none it can read.
std::optional<std::uint16_t> ExifOrientation(std::span<const unsigned char> block) {
    constexpr std::string_view signature("Exif\0\0", 6);
    if (block.size() < signature.size() ||
        std::memcmp(block.data(), signature.data(), signature.size()) != 0)
        return std::nullopt;
    const std::span<const unsigned char> tiff = block.subspan(signature.size());
    // byte order (2), 42 (2), offset of the first directory (4)
    if (tiff.size() < 8 || tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M'))
        return std::nullopt;
    const bool bigEndian = tiff[0] == 'M';
    const std::uint64_t directory = Read32(&tiff[4], bigEndian);
    if (directory > tiff.size() || tiff.size() - directory < 2)
        return std::nullopt;
    const unsigned entries = Read16(&tiff[directory], bigEndian);
    // Each entry: tag (2), type (2), count (4), the value or its offset (4).
    for (unsigned i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + 2 + 12 * std::uint64_t{i};
        if (entry + 12 > tiff.size())
            return std::nullopt;
        constexpr unsigned orientationTag = 0x0112;
        constexpr unsigned shortType = 3;
        if (Read16(&tiff[entry], bigEndian) == orientationTag) {
            if (Read16(&tiff[entry + 2], bigEndian) != shortType ||
                Read32(&tiff[entry + 4], bigEndian) == 0)
                return std::nullopt;
            return Read16(&tiff[entry + 8], bigEndian);
        }
    }
    return std::nullopt;
}

// A segment the header needs, or one to step over. Application data of the Exif kind may say
// how the picture is to be turned: a later block's tag takes the place of an earlier one's, as
// in the decoder's metadata.
Segment ReadSegment(CHeaderReader& reader, int marker, std::uint16_t& orientation) {
    if (marker != 0xE1)
        return SkipSegment(reader);
    unsigned size = 0;
    if (const Segment read = ReadSegmentLength(reader, size); read != Segment::skipped)
        return read;
    std::vector<unsigned char> block(size);
    if (!reader.Read(block.data(), block.size()))
        return Segment::endsEarly;
    if (const std::optional<std::uint16_t> tag = ExifOrientation(block))
        orientation = *tag >= 1 && *tag <= 8 ? *tag : 1;
    return Segment::skipped;
}

// The scans after the frame header, up to the end of the picture. Every scan makes the decoder
// pass over the whole picture, however few bytes it holds, and so does the last one of a file
// cut short: the decoder fills in what is missing.
void CountScans(CHeaderReader& reader, PictureHeader& header) {
    header.scans = 0;
    for (;;) {
        const int marker = NextMarker(reader);
        if (marker < 0) {
            header.condition = PictureCondition::endsEarly;
            return;
        }
        if (marker == 0xD9) {
            header.condition =
                header.scans > 0 ? PictureCondition::whole : PictureCondition::damaged;
            return;
        }
        if (marker == 0xD8) { // a second start: the decoder gives up
            header.condition = PictureCondition::damaged;
            return;
        }
        if (!HasLength(marker))
            continue;
        if (marker == 0xDA)
            ++header.scans;
        // The decoder reads its metadata up to the first scan.
        const Segment segment = header.scans == 0 ? ReadSegment(reader, marker, header.orientation)
                                                  : SkipSegment(reader);
        if (segment != Segment::skipped) {
            header.condition = segment == Segment::endsEarly ? PictureCondition::endsEarly
                                                             : PictureCondition::damaged;
            return;
        }
    }
}

// After the start-of-image marker: walks the segments up to the frame header, then counts the
// scans that follow it.
std::optional<PictureHeader> ReadJpeg(CHeaderReader& reader) {
    std::uint16_t orientation = 1;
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
            if (!header)
                return header;
            header->orientation = orientation;
            // The decoder takes no frame whose length differs from its components'.
            const unsigned length = BigEndian16(&frame[0]);
            if (length != frame.size() + 3 * components)
                header->condition = PictureCondition::damaged;
            else if (!reader.Skip(length - frame.size()))
                header->condition = PictureCondition::endsEarly;
            else
                CountScans(reader, *header);
            return header;
        }
        // A second start, the end or the first scan before any frame: nothing to decode.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        if (HasLength(marker) && ReadSegment(reader, marker, orientation) != Segment::skipped)
            return std::nullopt;
    }
}

// After the image header's size: the rest of it, then every chunk up to the end chunk.
PictureCondition PngEnd(CHeaderReader& reader) {
    // bit depth, colour type, compression, filter, interlace (5), the header's checksum (4)
    if (!reader.Skip(9))
        return PictureCondition::endsEarly;
    for (;;) {
        // length (4), type (4)
        std::array<unsigned char, 8> chunk{};
        if (!reader.Read(chunk.data(), chunk.size()))
            return PictureCondition::endsEarly;
        const std::uint32_t length = BigEndian32(&chunk[0]);
        if (length > 0x7FFFFFFFu)
            return PictureCondition::damaged;
        if (std::memcmp(&chunk[4], "IEND", 4) == 0)
            return PictureCondition::whole;
        // the data, then its checksum
        if (!reader.Skip(std::uint64_t{length} + 4))
            return PictureCondition::endsEarly;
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
    std::optional<PictureHeader> header = Sized(PictureFormat::png, width, height);
    if (header)
        header->condition = PngEnd(reader);
    return header;
}

// Compression methods of a BMP whose pixels are stored plainly, row after row.
constexpr std::uint32_t bmpRgb = 0;
constexpr std::uint32_t bmpBitFields = 3;
constexpr std::uint32_t bmpAlphaBitFields = 6;

// Whether the file holds all the pixel data its header promises, the reader standing after the
// first `read` bytes of the file: rows of whole 32-bit words for plainly stored pixels, the
// size the header gives (or at least a byte) for compressed ones.
PictureCondition BmpEnd(CHeaderReader& reader, std::uint64_t read, std::uint32_t pixelOffset,
                        std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel,
                        bool plain, std::uint32_t imageSize) {
    std::uint64_t data = imageSize != 0 ? imageSize : 1;
    if (plain) {
        const std::uint64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
        if (stride != 0 && height > std::numeric_limits<std::uint64_t>::max() / 2 / stride)
            return PictureCondition::endsEarly; // no file is that long
        data = stride * height;
    }
    const std::uint64_t end = std::max<std::uint64_t>(pixelOffset, read) + data;
    return reader.Skip(end - read) ? PictureCondition::whole : PictureCondition::endsEarly;
}

// After "BM": the rest of the file header, then the size and dimensions of the info header.
std::optional<PictureHeader> ReadBmp(CHeaderReader& reader) {
    // file size (4), reserved (4), pixel offset (4), info header size (4), width, height, planes
    // (2), bits per pixel (2), compression (4), image size (4)
    std::array<unsigned char, 36> header{};
    if (!reader.Read(header.data(), 20))
        return std::nullopt;
    const std::uint32_t pixelOffset = static_cast<std::uint32_t>(LittleEndian32(&header[8]));
    const std::int32_t infoSize = LittleEndian32(&header[12]);
    if (infoSize == 12) { // OS/2 1.x: 16-bit sizes, no compression
        std::optional<PictureHeader> os2 =
            Sized(PictureFormat::bmp, LittleEndian16(&header[16]), LittleEndian16(&header[18]));
        if (os2)
            os2->condition = !reader.Read(&header[20], 4)
                                 ? PictureCondition::endsEarly
                                 : BmpEnd(reader, 26, pixelOffset, os2->width, os2->height,
                                          LittleEndian16(&header[22]), true, 0);
        return os2;
    }
    constexpr std::array<std::int32_t, 7> known{16, 40, 52, 56, 64, 108, 124};
    if (std::find(known.begin(), known.end(), infoSize) == known.end() ||
        !reader.Read(&header[20], 4))
        return std::nullopt;
    const std::int32_t width = LittleEndian32(&header[16]);
    const std::int64_t height = LittleEndian32(&header[20]);
    if (width <= 0)
        return std::nullopt;
    // A negative height stores the rows top-down.
    std::optional<PictureHeader> bmp =
        Sized(PictureFormat::bmp, static_cast<std::uint64_t>(width),
              static_cast<std::uint64_t>(height < 0 ? -height : height));
    if (!bmp)
        return bmp;
    // The short OS/2 2.x header ends with the bits per pixel.
    const std::size_t fields = infoSize == 16 ? 4 : 12;
    if (!reader.Read(&header[24], fields)) {
        bmp->condition = PictureCondition::endsEarly;
        return bmp;
    }
    const std::uint32_t compression =
        infoSize == 16 ? bmpRgb : static_cast<std::uint32_t>(LittleEndian32(&header[28]));
    // The long OS/2 2.x header uses 3 for a compression of its own.
    const bool plain = compression == bmpRgb || compression == bmpAlphaBitFields ||
                       (compression == bmpBitFields && infoSize != 64);
    const std::uint32_t imageSize =
        infoSize == 16 ? 0 : static_cast<std::uint32_t>(LittleEndian32(&header[32]));
    bmp->condition = BmpEnd(reader, 26 + fields, pixelOffset, bmp->width, bmp->height,
                            LittleEndian16(&header[26]), plain, imageSize);
    return bmp;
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

// After a frame's position and size: its flags, colour table and data, then every block up to
// the trailer. Each further frame met on the way counts in `frames`.
PictureCondition GifEnd(CHeaderReader& reader, std::uint32_t& frames) {
    for (;;) {
        // flags (1), the local colour table, the code size (1), the data sub-blocks
        const int flags = reader.Get();
        if (flags < 0 || ((flags & 0x80) != 0 && !reader.Skip(3u << ((flags & 0x07) + 1))) ||
            reader.Get() < 0 || !SkipSubBlocks(reader))
            return PictureCondition::endsEarly;
        for (bool nextFrame = false; !nextFrame;) {
            const int block = reader.Get();
            if (block < 0)
                return PictureCondition::endsEarly;
            if (block == 0x3B)
                return PictureCondition::whole;
            if (block == 0x21) { // extension: its label, then data sub-blocks
                if (reader.Get() < 0 || !SkipSubBlocks(reader))
                    return PictureCondition::endsEarly;
            } else if (block == 0x2C) { // the next frame's left, top, width, height
                if (!reader.Skip(8))
                    return PictureCondition::endsEarly;
                if (frames < std::numeric_limits<std::uint32_t>::max())
                    ++frames;
                nextFrame = true;
            } else {
                return PictureCondition::damaged;
            }
        }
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
            std::optional<PictureHeader> header =
                Sized(PictureFormat::gif,
                      std::max<std::uint64_t>(LittleEndian16(&screen[0]),
                                              LittleEndian16(&frame[0]) + width),
                      std::max<std::uint64_t>(LittleEndian16(&screen[2]),
                                              LittleEndian16(&frame[2]) + height));
            if (header)
                header->condition = GifEnd(reader, header->frames);
            return header;
        } else { // the trailer, or anything else: no frame to show
            return std::nullopt;
        }
    }
}

std::optional<PictureHeader> ReadHeader(CHeaderReader& reader) {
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

// The signatures of picture formats people may well pick, that the program does not read.
struct KnownSignature {
    std::size_t offset;
    std::string_view bytes;
    const char* format;
};

constexpr std::array<KnownSignature, 22> knownSignatures{{
    {0, std::string_view("II*\0", 4), "TIFF"},
    {0, std::string_view("MM\0*", 4), "TIFF"},
    {8, "WEBP", "WebP"},
    {0, "8BPS", "PSD"},
    {0, "gimp xcf", "XCF"},
    {4, "ftypheic", "HEIC"},
    {4, "ftypheix", "HEIC"},
    {4, "ftyphevc", "HEIC"},
    {4, "ftypmif1", "HEIF"},
    {4, "ftypavif", "AVIF"},
    {4, "ftypavis", "AVIF"},
    {0, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12), "JPEG 2000"},
    {0, std::string_view("\xFF\x4F\xFF\x51", 4), "JPEG 2000"},
    {0, std::string_view("\xFF\x0A", 2), "JPEG XL"},
    {0, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12), "JPEG XL"},
    {0, std::string_view("\x76\x2F\x31\x01", 4), "OpenEXR"},
    {0, "#?RADIANCE", "Radiance HDR"},
    {0, "DDS ", "DDS"},
    {0, "qoif", "QOI"},
    {0, std::string_view("\0\0\1\0", 4), "ICO"},
    {0, std::string_view("\0\0\2\0", 4), "CUR"},
    {0, std::string_view("\x0A\x05\x01", 3), "PCX"},
}};

// The name of the format of a picture the program does not read, told by its first bytes.
std::optional<std::string> UnreadFormatName(std::string_view start) {
    for (const KnownSignature& known : knownSignatures) {
        if (start.size() >= known.offset + known.bytes.size() &&
            start.substr(known.offset, known.bytes.size()) == known.bytes)
            return known.format;
    }
    // The portable any-map family: "P1" to "P7" and a blank.
    if (start.size() >= 3 && start[0] == 'P' && start[1] >= '1' && start[1] <= '7' &&
        (start[2] == ' ' || start[2] == '\t' || start[2] == '\r' || start[2] == '\n')) {
        static constexpr std::array<const char*, 7> names{"PBM", "PGM", "PPM", "PBM",
                                                          "PGM", "PPM", "PAM"};
        return names[static_cast<std::size_t>(start[1] - '1')];
    }
    return std::nullopt;
}

// The bytes UnreadFormatName looks at.
constexpr std::size_t signatureLength = 16;

std::optional<std::string> UnreadFormatName(const std::wstring& path) {
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(boost::filesystem::status(ToPath(path), error)))
        return std::nullopt;
    std::ifstream file(NativePath(path), std::ios::binary);
    std::array<char, signatureLength> bytes{};
    file.read(bytes.data(), bytes.size());
    return UnreadFormatName(
        std::string_view(bytes.data(), static_cast<std::size_t>(file.gcount())));
}

// The gate's verdict on a header read, or on none: `unreadFormat` names the format of a file
// that has no header the gate reads, when it has one.
PictureHeader Judge(const std::optional<PictureHeader>& header,
                    const std::function<std::optional<std::string>()>& unreadFormat) {
    if (!header) {
        if (std::optional<std::string> format = unreadFormat())
            throw CPictureRefusal::UnreadFormat(std::move(*format));
        throw CPictureRefusal::NotAPicture();
    }
    // No side exceeds 2^32, so the product cannot overflow.
    if (header->Pixels() > maxPicturePixels)
        throw CPictureRefusal::TooLarge(header->width, header->height, maxPicturePixels);
    if (header->condition == PictureCondition::damaged)
        throw CPictureRefusal::Damaged();
    if (header->scans > MaxScans(header->Pixels()))
        throw CPictureRefusal::TooCostly(header->scans, header->width, header->height,
                                         MaxScans(header->Pixels()));
    if (header->condition == PictureCondition::endsEarly)
        throw CPictureRefusal::EndsEarly();
    return *header;
}

std::string_view AsChars(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

std::optional<PictureHeader> ReadPictureHeader(std::istream& input) {
    try {
        CHeaderReader reader(input);
        return ReadHeader(reader);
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

std::optional<PictureHeader> ReadPictureHeader(std::span<const unsigned char> bytes) {
    CHeaderReader reader(bytes);
    return ReadHeader(reader);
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
    case PictureFormat::heif:
        return "heif";
    case PictureFormat::avif:
        return "avif";
    case PictureFormat::webp:
        return "webp";
    case PictureFormat::tiff:
        return "tiff";
    }
    return "";
}

bool IsPackageFormat(PictureFormat format) noexcept {
    return format == PictureFormat::jpeg || format == PictureFormat::png ||
           format == PictureFormat::bmp || format == PictureFormat::gif;
}

PictureHeader CheckPicture(const std::wstring& path) {
    return Judge(ReadPictureHeader(path), [&path] { return UnreadFormatName(path); });
}

PictureHeader CheckPicture(std::span<const unsigned char> bytes) {
    return Judge(ReadPictureHeader(bytes), [bytes] {
        return UnreadFormatName(AsChars(bytes.first(std::min(bytes.size(), signatureLength))));
    });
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

#include "characters/pictures/gate/PictureFormats.h"

#include "characters/files/Filesystem.h"
#include "characters/pictures/PictureRefusal.h"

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

// The Orientation tag of the first directory of Exif's TIFF data; empty when it has none that
// can be read.
std::optional<std::uint16_t> TiffDataOrientation(std::span<const unsigned char> tiff) {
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

// The Orientation tag of the first directory of an Exif block ("Exif\0\0", then TIFF data),
// where the decoder looks for it before it turns the picture upright; empty when the block has
// none it can read.
std::optional<std::uint16_t> ExifOrientation(std::span<const unsigned char> block) {
    constexpr std::string_view signature("Exif\0\0", 6);
    if (block.size() < signature.size() ||
        std::memcmp(block.data(), signature.data(), signature.size()) != 0)
        return std::nullopt;
    return TiffDataOrientation(block.subspan(signature.size()));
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

std::uint64_t BigEndian64(const unsigned char* bytes) {
    return std::uint64_t{BigEndian32(bytes)} << 32 | BigEndian32(bytes + 4);
}

std::uint32_t LittleEndian24(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 |
           bytes[0];
}

// After the byte order and the 42: the first directory, which may lie anywhere after the header
// (writers often put it after the pixels). Its first page is the picture; the decoder is held to
// the size read here.
// `start` holds the first six bytes of the file.
std::optional<PictureHeader> ReadTiff(CHeaderReader& reader, const unsigned char* start) {
    const bool bigEndian = start[0] == 'M';
    std::array<unsigned char, 4> offset{start[4], start[5]};
    if (!reader.Read(&offset[2], 2))
        return std::nullopt;
    const std::uint32_t directory = Read32(offset.data(), bigEndian);
    std::array<unsigned char, 2> count{};
    if (directory < 8 || !reader.Skip(directory - 8) || !reader.Read(count.data(), count.size()))
        return std::nullopt;
    constexpr unsigned widthTag = 256;
    constexpr unsigned lengthTag = 257;
    constexpr unsigned orientationTag = 274;
    constexpr unsigned shortType = 3;
    constexpr unsigned longType = 4;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint16_t orientation = 1;
    const unsigned entries = Read16(count.data(), bigEndian);
    for (unsigned i = 0; i < entries; ++i) {
        // tag (2), type (2), count (4), the value or its offset (4)
        std::array<unsigned char, 12> entry{};
        if (!reader.Read(entry.data(), entry.size()))
            return std::nullopt;
        const unsigned type = Read16(&entry[2], bigEndian);
        if (Read32(&entry[4], bigEndian) != 1 || (type != shortType && type != longType))
            continue;
        const std::uint32_t value =
            type == shortType ? Read16(&entry[8], bigEndian) : Read32(&entry[8], bigEndian);
        // The decoder takes the first of a tag written twice.
        const unsigned tag = Read16(&entry[0], bigEndian);
        if (tag == widthTag && width == 0)
            width = value;
        else if (tag == lengthTag && height == 0)
            height = value;
        else if (tag == orientationTag && type == shortType)
            orientation = value >= 1 && value <= 8 ? static_cast<std::uint16_t>(value) : 1;
    }
    std::optional<PictureHeader> header = Sized(PictureFormat::tiff, width, height);
    if (header)
        header->orientation = orientation;
    return header;
}

// The largest chunk of Exif data read for its orientation; the block of a camera is a few
// kilobytes with its thumbnail.
constexpr std::uint64_t maxExifChunk = std::uint64_t{1} << 20;

// After "RIFF", its size and "WEBP": the chunks up to the end of the RIFF form. The size is the
// canvas of an extended file, else that of its one bitstream.
std::optional<PictureHeader> ReadWebp(CHeaderReader& reader, std::uint32_t formSize) {
    if (formSize < 4)
        return std::nullopt;
    std::uint64_t left = formSize - 4;
    std::optional<PictureHeader> header;
    std::uint32_t frames = 0;
    bool animated = false;
    std::uint16_t orientation = 1;
    PictureCondition condition = PictureCondition::whole;
    while (left > 0) {
        // type (4), size (4), the data padded to an even length
        std::array<unsigned char, 8> chunk{};
        if (left < chunk.size()) {
            condition = PictureCondition::damaged;
            break;
        }
        if (!reader.Read(chunk.data(), chunk.size())) {
            condition = PictureCondition::endsEarly;
            break;
        }
        const std::uint64_t size = static_cast<std::uint32_t>(LittleEndian32(&chunk[4]));
        const std::uint64_t padded = size + (size & 1);
        left -= chunk.size();
        if (padded > left) {
            condition = PictureCondition::damaged;
            break;
        }
        left -= padded;
        const std::string_view type(reinterpret_cast<const char*>(chunk.data()), 4);
        std::array<unsigned char, 10> data{};
        std::uint64_t read = 0;
        if (type == "VP8X" && !header && size >= 10) {
            // flags (1), reserved (3), canvas width - 1 (3), canvas height - 1 (3)
            read = 10;
            if (!reader.Read(data.data(), read))
                return header;
            animated = (data[0] & 0x02) != 0;
            header = Sized(PictureFormat::webp, std::uint64_t{LittleEndian24(&data[4])} + 1,
                           std::uint64_t{LittleEndian24(&data[7])} + 1);
        } else if (type == "VP8 " && !header && size >= 10) {
            // frame tag (3), start code (3), width and height (2 each, 14 bits and a scale)
            read = 10;
            if (!reader.Read(data.data(), read))
                return header;
            if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A)
                return std::nullopt;
            header = Sized(PictureFormat::webp, LittleEndian16(&data[6]) & 0x3FFFu,
                           LittleEndian16(&data[8]) & 0x3FFFu);
        } else if (type == "VP8L" && !header && size >= 5) {
            // signature (1), width - 1 and height - 1 (14 bits each), alpha, version
            read = 5;
            if (!reader.Read(data.data(), read))
                return header;
            if (data[0] != 0x2F)
                return std::nullopt;
            const std::uint32_t bits = static_cast<std::uint32_t>(LittleEndian32(&data[1]));
            header = Sized(PictureFormat::webp, (bits & 0x3FFFu) + 1, (bits >> 14 & 0x3FFFu) + 1);
        } else if (type == "ANMF") {
            ++frames;
        } else if (type == "EXIF" && size <= maxExifChunk) {
            std::vector<unsigned char> exif(static_cast<std::size_t>(size));
            read = size;
            if (!reader.Read(exif.data(), exif.size())) {
                condition = PictureCondition::endsEarly;
                break;
            }
            // Writers disagree on whether the chunk starts with Exif's own signature.
            std::optional<std::uint16_t> tag = ExifOrientation(exif);
            if (!tag)
                tag = TiffDataOrientation(exif);
            if (tag)
                orientation = *tag >= 1 && *tag <= 8 ? *tag : 1;
        }
        if (!reader.Skip(padded - read)) {
            condition = PictureCondition::endsEarly;
            break;
        }
    }
    if (!header)
        return header;
    header->condition = condition;
    header->orientation = orientation;
    header->frames = animated ? std::max<std::uint32_t>(frames, 1) : 1;
    return header;
}

enum class BrandFamily { none, heif, avif };

BrandFamily FamilyOf(std::string_view brand) {
    constexpr std::array<std::string_view, 7> heif{"heic", "heix", "hevc", "heim",
                                                   "heis", "mif1", "msf1"};
    if (brand == "avif" || brand == "avis")
        return BrandFamily::avif;
    return std::find(heif.begin(), heif.end(), brand) != heif.end() ? BrandFamily::heif
                                                                    : BrandFamily::none;
}

// The family of the brands of a file type box (major brand, minor version, compatible brands):
// its major brand's, else AVIF when any compatible brand names it (such files carry mif1 too),
// else HEIF when one names that.
BrandFamily FamilyOfBrands(std::span<const unsigned char> brands) {
    const auto brandAt = [brands](std::size_t offset) {
        return std::string_view(reinterpret_cast<const char*>(&brands[offset]), 4);
    };
    if (brands.size() < 8)
        return BrandFamily::none;
    if (const BrandFamily major = FamilyOf(brandAt(0)); major != BrandFamily::none)
        return major;
    BrandFamily found = BrandFamily::none;
    for (std::size_t offset = 8; offset + 4 <= brands.size(); offset += 4) {
        const BrandFamily family = FamilyOf(brandAt(offset));
        if (family == BrandFamily::avif)
            return family;
        if (family == BrandFamily::heif)
            found = family;
    }
    return found;
}

// Hands each box inside `content` to `visit(type, body)`; false when a box runs past the end.
template <typename Visit>
bool ForEachBox(std::span<const unsigned char> content, Visit visit) {
    while (!content.empty()) {
        // size (4), type (4), a 64-bit size when the size is 1; 0 runs to the end
        if (content.size() < 8)
            return false;
        std::uint64_t size = BigEndian32(content.data());
        std::size_t head = 8;
        if (size == 1) {
            if (content.size() < 16)
                return false;
            size = BigEndian64(&content[8]);
            head = 16;
        } else if (size == 0) {
            size = content.size();
        }
        if (size < head || size > content.size())
            return false;
        visit(std::string_view(reinterpret_cast<const char*>(&content[4]), 4),
              content.subspan(head, static_cast<std::size_t>(size) - head));
        content = content.subspan(static_cast<std::size_t>(size));
    }
    return true;
}

// What the metadata box says about the primary image.
struct HeifProperty {
    std::uint64_t width = 0; // of an image spatial extent
    std::uint64_t height = 0;
    bool turned = false; // a rotation by a quarter or three quarters
};

struct HeifMeta {
    std::optional<std::uint32_t> primary;
    std::vector<HeifProperty> properties; // in their box's order, counted from 1 by associations
    std::vector<std::pair<std::uint32_t, std::vector<unsigned>>> associations;
};

void ReadItemProperties(std::span<const unsigned char> box, HeifMeta& meta) {
    (void)ForEachBox(box, [&meta](std::string_view type, std::span<const unsigned char> body) {
        HeifProperty property;
        // version and flags (4), width (4), height (4)
        if (type == "ispe" && body.size() >= 12) {
            property.width = BigEndian32(&body[4]);
            property.height = BigEndian32(&body[8]);
        } else if (type == "irot" && !body.empty()) {
            property.turned = (body[0] & 1) != 0;
        }
        meta.properties.push_back(property);
    });
}

void ReadPropertyAssociations(std::span<const unsigned char> body, HeifMeta& meta) {
    // version (1), flags (3), entries (4); each: item (2, or 4 from version 1), count (1), then
    // property indices of 7 bits, or 15 with flag 1, after an "essential" bit
    if (body.size() < 8)
        return;
    const bool wideItems = body[0] >= 1;
    const bool wideIndices = (body[3] & 1) != 0;
    const std::uint32_t entries = BigEndian32(&body[4]);
    std::size_t at = 8;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t itemSize = wideItems ? 4 : 2;
        if (body.size() - at < itemSize + 1)
            return;
        const std::uint32_t item = wideItems ? BigEndian32(&body[at]) : BigEndian16(&body[at]);
        const unsigned count = body[at + itemSize];
        at += itemSize + 1;
        const std::size_t indexSize = wideIndices ? 2 : 1;
        if (body.size() - at < count * indexSize)
            return;
        std::vector<unsigned> indices;
        for (unsigned j = 0; j < count; ++j, at += indexSize)
            indices.push_back(wideIndices ? BigEndian16(&body[at]) & 0x7FFFu : body[at] & 0x7Fu);
        meta.associations.emplace_back(item, std::move(indices));
    }
}

HeifMeta ReadHeifMeta(std::span<const unsigned char> content) {
    HeifMeta meta;
    // version and flags (4), then boxes
    if (content.size() < 4)
        return meta;
    (void)ForEachBox(
        content.subspan(4), [&meta](std::string_view type, std::span<const unsigned char> body) {
            if (type == "pitm" && body.size() >= 6) {
                // version (1), flags (3), item (2, or 4 from version 1)
                if (body[0] == 0)
                    meta.primary = BigEndian16(&body[4]);
                else if (body.size() >= 8)
                    meta.primary = BigEndian32(&body[4]);
            } else if (type == "iprp") {
                (void)ForEachBox(body, [&meta](std::string_view inner,
                                               std::span<const unsigned char> innerBody) {
                    if (inner == "ipco")
                        ReadItemProperties(innerBody, meta);
                    else if (inner == "ipma")
                        ReadPropertyAssociations(innerBody, meta);
                });
            }
        });
    return meta;
}

// The size of the primary image, turned as the decoder turns it. Should any image of the file
// (a tile of a grid, a thumbnail) declare more than the gate allows, that size is given instead,
// for the picture to be refused: the decoder allocates each tile whole.
std::optional<PictureHeader> HeifSize(const HeifMeta& meta, PictureFormat format) {
    if (!meta.primary)
        return std::nullopt;
    std::optional<HeifProperty> extent;
    bool turned = false;
    for (const auto& [item, indices] : meta.associations) {
        if (item != *meta.primary)
            continue;
        for (const unsigned index : indices) {
            if (index == 0 || index > meta.properties.size())
                continue;
            const HeifProperty& property = meta.properties[index - 1];
            if (property.width != 0 && !extent)
                extent = property;
            turned = turned != property.turned;
        }
    }
    if (!extent)
        return std::nullopt;
    std::optional<PictureHeader> header = turned ? Sized(format, extent->height, extent->width)
                                                 : Sized(format, extent->width, extent->height);
    for (const HeifProperty& property : meta.properties) {
        if (header && property.width * property.height > maxPicturePixels) {
            header->width = property.width;
            header->height = property.height;
        }
    }
    return header;
}

// The most the metadata box may take; a phone's photo of 48 tiles needs a few kilobytes.
constexpr std::uint64_t maxHeifMeta = std::uint64_t{16} << 20;

// After the size and type of the file type box: its brands, then every box of the file. The
// metadata box names the primary image and its properties; the other boxes are stepped over,
// to find where the file ends.
std::optional<PictureHeader> ReadHeif(CHeaderReader& reader, std::uint32_t typeBoxSize) {
    constexpr std::uint32_t maxTypeBox = 4096;
    if (typeBoxSize < 16 || typeBoxSize > maxTypeBox)
        return std::nullopt;
    std::vector<unsigned char> brands(typeBoxSize - 8);
    if (!reader.Read(brands.data(), brands.size()))
        return std::nullopt;
    const BrandFamily family = FamilyOfBrands(brands);
    if (family == BrandFamily::none)
        return std::nullopt;
    const PictureFormat format =
        family == BrandFamily::avif ? PictureFormat::avif : PictureFormat::heif;
    std::optional<PictureHeader> header;
    PictureCondition condition = PictureCondition::whole;
    for (;;) {
        std::array<unsigned char, 16> box{};
        const int first = reader.Get();
        if (first < 0)
            break;
        box[0] = static_cast<unsigned char>(first);
        if (!reader.Read(&box[1], 7)) {
            condition = PictureCondition::endsEarly;
            break;
        }
        std::uint64_t size = BigEndian32(box.data());
        std::uint64_t head = 8;
        if (size == 1) {
            if (!reader.Read(&box[8], 8)) {
                condition = PictureCondition::endsEarly;
                break;
            }
            size = BigEndian64(&box[8]);
            head = 16;
        }
        const bool isMeta = std::memcmp(&box[4], "meta", 4) == 0;
        if (size == 0 && !isMeta)
            break; // the last box, running to the end of the file
        if (size == 0 || size < head) {
            condition = PictureCondition::damaged;
            break;
        }
        const std::uint64_t content = size - head;
        if (isMeta && !header) {
            if (content > maxHeifMeta) {
                condition = PictureCondition::damaged;
                break;
            }
            std::vector<unsigned char> meta(static_cast<std::size_t>(content));
            if (!reader.Read(meta.data(), meta.size()))
                return std::nullopt;
            header = HeifSize(ReadHeifMeta(meta), format);
            if (!header)
                return header;
        } else if (!reader.Skip(content)) {
            condition = PictureCondition::endsEarly;
            break;
        }
    }
    if (header)
        header->condition = condition;
    return header;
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
    if (std::memcmp(start.data(), "II*\0", 4) == 0 || std::memcmp(start.data(), "MM\0*", 4) == 0)
        return ReadTiff(reader, start.data());
    if (!reader.Read(start.data() + 6, 2))
        return std::nullopt;
    if (std::memcmp(start.data(), "\x89PNG\r\n\x1A\n", 8) == 0)
        return ReadPng(reader);
    if (std::memcmp(start.data(), "RIFF", 4) == 0) {
        std::array<unsigned char, 4> form{};
        if (!reader.Read(form.data(), form.size()) || std::memcmp(form.data(), "WEBP", 4) != 0)
            return std::nullopt;
        return ReadWebp(reader, static_cast<std::uint32_t>(LittleEndian32(&start[4])));
    }
    if (std::memcmp(&start[4], "ftyp", 4) == 0)
        return ReadHeif(reader, BigEndian32(start.data()));
    return std::nullopt;
}

// The signatures of picture formats people may well pick, that the program does not read.
struct KnownSignature {
    std::size_t offset;
    std::string_view bytes;
    const char* format;
};

constexpr std::array<KnownSignature, 15> knownSignatures{{
    {0, std::string_view("II+\0", 4), "BigTIFF"},
    {0, std::string_view("MM\0+", 4), "BigTIFF"},
    {0, "8BPS", "PSD"},
    {0, "gimp xcf", "XCF"},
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

// Whether the file starts as one of the formats the gate reads whose header is told by more than
// its first bytes: a TIFF, a WebP, an ISO file of HEIF or AVIF brands. One whose header cannot be
// read has been cut short or damaged, rather than being no picture at all.
bool StartsAsReadFormat(std::string_view start) {
    if (start.starts_with(std::string_view("II*\0", 4)) ||
        start.starts_with(std::string_view("MM\0*", 4)))
        return true;
    if (start.size() >= 12 && start.starts_with("RIFF") && start.substr(8, 4) == "WEBP")
        return true;
    if (start.size() < 16 || start.substr(4, 4) != "ftyp")
        return false;
    const std::uint32_t typeBoxSize =
        BigEndian32(reinterpret_cast<const unsigned char*>(&start[0]));
    const std::string_view brands = start.substr(
        8, std::min<std::size_t>(start.size(), std::max<std::uint32_t>(typeBoxSize, 8)) - 8);
    return FamilyOfBrands({reinterpret_cast<const unsigned char*>(brands.data()), brands.size()}) !=
           BrandFamily::none;
}

// The bytes UnreadFormatName and StartsAsReadFormat look at.
constexpr std::size_t signatureLength = 64;

// The first bytes of a file, as many as signatureLength; none for anything but a regular file.
std::string FileStart(const std::wstring& path) {
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(boost::filesystem::status(ToPath(path), error)))
        return {};
    std::ifstream file(NativePath(path), std::ios::binary);
    std::array<char, signatureLength> bytes{};
    file.read(bytes.data(), bytes.size());
    return {bytes.data(), static_cast<std::size_t>(file.gcount())};
}

// The gate's verdict on a header read, or on none: `start` gives the first bytes of a file that
// has no header the gate reads, to tell what it is.
PictureHeader Judge(const std::optional<PictureHeader>& header,
                    const std::function<std::string()>& start) {
    if (!header) {
        const std::string bytes = start();
        if (std::optional<std::string> format = UnreadFormatName(bytes))
            throw CPictureRefusal::UnreadFormat(std::move(*format));
        if (StartsAsReadFormat(bytes))
            throw CPictureRefusal::EndsEarly();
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
    return Judge(ReadPictureHeader(path), [&path] { return FileStart(path); });
}

PictureHeader CheckPicture(std::span<const unsigned char> bytes) {
    return Judge(ReadPictureHeader(bytes), [bytes] {
        return std::string(AsChars(bytes.first(std::min(bytes.size(), signatureLength))));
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

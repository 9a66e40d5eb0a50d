/*
 * Tests the picture gate, which judges a file from its header alone and refuses it before any
 * decoder reads a pixel. Small helpers build hand-made PNG, BMP, GIF, JPEG, TIFF and Exif bytes,
 * and the codec's own encoders provide the rest. Parameterised suites then check five things: the
 * format and size that ReadPictureHeader reports, the TIFF page count, the size and scan limits,
 * the kind of each refusal, and the Exif orientation. Each verdict is checked by several routes:
 * CheckPicture, IsUsablePicture, CPictureFile read into memory, and constructing CFreeImageBitmap.
 * All routes must give the same failure text.
 */
#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/PictureFile.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "support/BuildPaths.h"
#include "support/OpenFiles.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"
#include "support/ZipTestSupport.h"

#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using characters::CFreeImageBitmap;
using characters::PictureFormat;
using characters::PictureHeader;
using testing_support::ScratchFolder;
using zip_testing::FailureText;

namespace {

// Writes the low 16 bits of v, high byte first. The cast to char keeps the low 8 bits of each
// shift, so Be16(0x1234) gives the bytes 0x12 then 0x34, and any bits above 16 are dropped.
std::string Be16(unsigned v) {
    return {static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Two Be16 halves, high half first, so Be32(13) gives 00 00 00 0D, the PNG length of an IHDR
// chunk.
std::string Be32(std::uint32_t v) {
    return Be16(v >> 16) + Be16(v & 0xFFFF);
}
// Low byte first, the order in which BMP and GIF store their fields.
std::string Le16(unsigned v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}
// Low half first, so Le32(54) gives 36 00 00 00.
std::string Le32(std::uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// Headers alone: the gate must judge a picture without reading a single pixel.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    // The PNG signature, then the IHDR chunk: length 13, type, width and height, and the five
    // bytes that close its data. A zero stands in the CRC's place, and AtTheLimit shows the gate
    // lets such a file through.
    return std::string("\x89PNG\r\n\x1A\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) +
           std::string("\x08\x06\0\0\0", 5) + Be32(0);
}

// A 14-byte file header (zero size and reserved fields, pixels at 54), then as much of the info
// header as holds the size. Width and height are stored as two's complement, so a top-down height
// of -8 is written as 0xFFFFFFF8. Only these fields are written, whatever infoSize claims;
// bmp_header_alone shows that such a file is refused as ending early.
std::string BmpHeader(std::uint32_t infoSize, std::int32_t width, std::int32_t height) {
    // Concatenation starts from "BM" as a const char*, so std::string operator+ works only because
    // Le32 returns a std::string.
    return "BM" + Le32(0) + Le32(0) + Le32(54) + Le32(infoSize) +
           Le32(static_cast<std::uint32_t>(width)) + Le32(static_cast<std::uint32_t>(height)) +
           Le16(1) + Le16(24);
}

// The OS/2 form has a 12-byte info header with 16-bit sides, so a width of 65535 fits. The pixel
// offset 26 is the 14-byte file header plus those 12 bytes.
std::string Os2BmpHeader(unsigned width, unsigned height) {
    return "BM" + Le32(0) + Le32(0) + Le32(26) + Le32(12) + Le16(width) + Le16(height) + Le16(1) +
           Le16(24);
}

// A comment extension, then the first frame at (left, top).
std::string GifHeader(unsigned screenWidth, unsigned screenHeight, unsigned left, unsigned top,
                      unsigned width, unsigned height) {
    // The logical screen comes first, then the six zero bytes of the colour table the packed byte
    // announces, then a comment extension holding "abc" and its terminator, then the image
    // descriptor. No pixel data or trailer follows. Byte 35, just after the frame's height, is
    // where ReadsNoFurtherThanTheSize expects the size to be complete.
    return "GIF89a" + Le16(screenWidth) + Le16(screenHeight) + std::string("\x80\0\0", 3) +
           std::string(6, '\0') +
           std::string("\x21\xFE\x03"
                       "abc\0",
                       7) +
           "\x2C" + Le16(left) + Le16(top) + Le16(width) + Le16(height) + std::string(1, '\0');
}

// An application segment, then the frame header.
std::string JpegHeader(unsigned width, unsigned height, unsigned components = 3,
                       const std::string& beforeFrame = "") {
    // Start marker, then an APP0 segment whose length 6 counts its own two length bytes plus
    // "JFIF", then beforeFrame, then a frame header. The frame length 8 + 3 per component matches
    // the frame header layout, and height comes before width as JPEG stores them. No tables, scans
    // or end marker follow.
    return std::string("\xFF\xD8\xFF\xE0", 4) + Be16(6) + "JFIF" + beforeFrame +
           std::string("\xFF\xC2", 2) + Be16(8 + 3 * components) + "\x08" + Be16(height) +
           Be16(width) + static_cast<char>(components) + std::string(3 * components, '\x11');
}

// A grey JPEG with `scans` scans, each with entropy-coded bytes that hold a stuffed 0xFF and a
// restart marker, after a comment that holds the bytes of scan markers: none of those is a scan.
std::string JpegWithScans(unsigned width, unsigned height, unsigned scans) {
    // The comment's length 6 covers its two length bytes plus four bytes that look like two scan
    // markers. A reader that walks segment lengths skips them, so they never add to the scan
    // count.
    std::string bytes = JpegHeader(width, height, 1) + std::string("\xFF\xFE", 2) + Be16(6) +
                        std::string("\xFF\xDA\xFF\xDA", 4);
    // Each pass adds one scan: a marker of length 8 for one component, then entropy-coded bytes. A
    // scan count must not be ended or raised by the stuffed FF 00 or the restart marker FF D3
    // inside them.
    for (unsigned scan = 0; scan < scans; ++scan)
        bytes += std::string("\xFF\xDA", 2) + Be16(8) + std::string("\x01\x01\x00\x01\x3F\x00", 6) +
                 std::string("\x12\xFF\x00\x34\xFF\xD3\x56", 7);
    // The end marker makes the picture whole, so ScansAtTheBudget is let through rather than
    // refused as ending early.
    return bytes + std::string("\xFF\xD9", 2);
}

// The chunk that ends every PNG.
std::string PngEnd() {
    // The zero-length IEND chunk and the fixed CRC that every empty IEND chunk carries.
    return Be32(0) + "IEND" + Be32(0xAE426082);
}

// A JPEG of `scans` scans with `between` after the frame header, before the scans.
std::string JpegWithSegment(unsigned width, unsigned height, const std::string& between,
                            unsigned scans) {
    // The grey JPEG with its scans, built exactly as without a segment, so the split below falls
    // at the same byte.
    const std::string plain = JpegWithScans(width, height, scans);
    // The header part for one component is the prefix that JpegWithScans starts with. `between`
    // goes right after it, ahead of the comment segment and every scan.
    const std::size_t frameEnd = JpegHeader(width, height, 1).size();
    return plain.substr(0, frameEnd) + between + plain.substr(frameEnd);
}

// `scans` scans of a grey picture, as the bytes of one segment, without the picture's end.
std::string Scans(unsigned scans) {
    // Twelve bytes per scan: marker, length 8, six header bytes and two entropy bytes, with no
    // stuffing or restarts. Callers put these bytes behind a segment's marker and length of their
    // own.
    std::string bytes;
    for (unsigned scan = 0; scan < scans; ++scan)
        bytes += std::string("\xFF\xDA", 2) + Be16(8) + std::string("\x01\x01\x00\x01\x3F\x00", 6) +
                 std::string("\x12\x34", 2);
    return bytes;
}

// Drops the last `dropped` bytes, as a file cut short. For example, 12 is the size of an empty
// IEND chunk and 2 the size of a JPEG end marker.
std::string Cut(const std::string& bytes, std::size_t dropped) {
    return bytes.substr(0, bytes.size() - dropped);
}

// One header-read case: the input bytes, and the header expected from them, or empty when nothing
// should be read.
struct HeaderCase {
    const char* name;
    std::string bytes;
    std::optional<PictureHeader> expected;
};

// Lets gtest name a failing case by its name instead of printing its bytes.
std::ostream& operator<<(std::ostream& out, const HeaderCase& c) {
    return out << c.name;
}

// Only format and size are set; the test compares just these three fields, so the others keep
// their defaults.
PictureHeader Header(PictureFormat format, std::uint64_t width, std::uint64_t height) {
    return {.format = format, .width = width, .height = height};
}

class PictureHeaderRead : public testing::TestWithParam<HeaderCase> {};

// The test reads through the stream overload, so the header comes from the bytes given and not
// from a file on disk.
TEST_P(PictureHeaderRead, GivesTheFormatAndDeclaredSize) {
    std::istringstream input(GetParam().bytes);
    const std::optional<PictureHeader> header = characters::ReadPictureHeader(input);
    // ASSERT stops the test on a mismatch, so expected is dereferenced only when both sides hold a
    // header.
    ASSERT_EQ(header.has_value(), GetParam().expected.has_value());
    if (header) {
        EXPECT_EQ(header->format, GetParam().expected->format);
        EXPECT_EQ(header->width, GetParam().expected->width);
        EXPECT_EQ(header->height, GetParam().expected->height);
    }
}

using picture_making::Encode;
using picture_making::MakeFlat;

// Worked sizes from the cases. A BMP height of INT32_MIN reads as its magnitude, 2147483648. A
// GIF's size on each side is the larger of the screen and the frame's far edge: screen 10 x 20
// with a frame at (65535, 1) of 65535 x 30 gives 131070 x 31, and an empty screen yields just the
// frame's 3 x 4. A PNG side of 0x7FFFFFFF is read, but 0x80000000 is not. A JPEG height of 0 or
// two components gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PictureHeaderRead,
    testing::Values(
        // What the codec writes in the four offered formats.
        HeaderCase{.name = "png",
                   .bytes = Encode(MakeFlat(5, 4, 32), FIF_PNG, 0),
                   .expected = Header(PictureFormat::png, 5, 4)},
        HeaderCase{.name = "jpeg",
                   .bytes = Encode(MakeFlat(7, 3, 24), FIF_JPEG, 0),
                   .expected = Header(PictureFormat::jpeg, 7, 3)},
        HeaderCase{.name = "jpeg with exif",
                   .bytes = // the size as stored, before any turn
                   picture_making::WithExifOrientation(Encode(MakeFlat(7, 3, 24), FIF_JPEG, 0), 6),
                   .expected = Header(PictureFormat::jpeg, 7, 3)},
        HeaderCase{.name = "bmp",
                   .bytes = Encode(MakeFlat(6, 2, 24), FIF_BMP, 0),
                   .expected = Header(PictureFormat::bmp, 6, 2)},
        HeaderCase{
            .name = "gif",
            .bytes = Encode(picture_making::MakePalettized(
                                3, 9, [](unsigned x, unsigned) { return std::uint8_t(x); }, -1),
                            FIF_GIF, 0),
            .expected = Header(PictureFormat::gif, 3, 9)},
        // Sizes from hand-made headers.
        HeaderCase{.name = "bmp top-down",
                   .bytes = BmpHeader(40, 9, -8),
                   .expected = Header(PictureFormat::bmp, 9, 8)},
        HeaderCase{.name = "bmp version 5",
                   .bytes = BmpHeader(124, 9, 8),
                   .expected = Header(PictureFormat::bmp, 9, 8)},
        HeaderCase{.name = "bmp of OS/2",
                   .bytes = Os2BmpHeader(65535, 3),
                   .expected = Header(PictureFormat::bmp, 65535, 3)},
        HeaderCase{.name = "bmp lowest height",
                   .bytes = BmpHeader(40, 1, INT32_MIN),
                   .expected = Header(PictureFormat::bmp, 1, 2147483648u)},
        HeaderCase{.name = "gif frame inside the screen",
                   .bytes = GifHeader(10, 20, 1, 2, 3, 4),
                   .expected = Header(PictureFormat::gif, 10, 20)},
        HeaderCase{.name = "gif frame beyond the screen",
                   .bytes = GifHeader(10, 20, 65535, 1, 65535, 30),
                   .expected = Header(PictureFormat::gif, 131070, 31)},
        HeaderCase{.name = "gif without a screen size",
                   .bytes = GifHeader(0, 0, 0, 0, 3, 4),
                   .expected = Header(PictureFormat::gif, 3, 4)},
        HeaderCase{.name = "jpeg stray and fill bytes before the frame",
                   .bytes = JpegHeader(640, 480, 1, std::string("junk\xFF\xFF\x00\xFF\xD3", 9)),
                   .expected = Header(PictureFormat::jpeg, 640, 480)},
        HeaderCase{.name = "png largest side",
                   .bytes = PngHeader(0x7FFFFFFF, 1),
                   .expected = Header(PictureFormat::png, 0x7FFFFFFF, 1)},
        // Nothing to decode, or nothing the program offers.
        HeaderCase{.name = "png side beyond the format",
                   .bytes = PngHeader(0x80000000u, 1),
                   .expected = std::nullopt},
        HeaderCase{.name = "png without width", .bytes = PngHeader(0, 1), .expected = std::nullopt},
        HeaderCase{.name = "png other chunk first",
                   .bytes = std::string("\x89PNG\r\n\x1A\n", 8) + Be32(13) + "IHDX" + Be32(1) +
                            Be32(1),
                   .expected = std::nullopt},
        HeaderCase{
            .name = "bmp without width", .bytes = BmpHeader(40, 0, 5), .expected = std::nullopt},
        HeaderCase{
            .name = "bmp negative width", .bytes = BmpHeader(40, -5, 5), .expected = std::nullopt},
        HeaderCase{.name = "bmp unknown info size",
                   .bytes = BmpHeader(41, 5, 5),
                   .expected = std::nullopt},
        HeaderCase{.name = "gif empty frame",
                   .bytes = GifHeader(10, 10, 0, 0, 0, 4),
                   .expected = std::nullopt},
        HeaderCase{.name = "gif without frame",
                   .bytes = "GIF87a" + Le16(1) + Le16(1) + std::string("\0\0\0;", 4),
                   .expected = std::nullopt},
        HeaderCase{.name = "jpeg height left to a later marker",
                   .bytes = JpegHeader(10, 0),
                   .expected = std::nullopt},
        HeaderCase{.name = "jpeg of two components",
                   .bytes = JpegHeader(10, 10, 2),
                   .expected = std::nullopt},
        HeaderCase{.name = "jpeg scan before any frame",
                   .bytes = std::string("\xFF\xD8\xFF\xDA\0\x02", 6),
                   .expected = std::nullopt},
        HeaderCase{.name = "jpeg segment length below its own",
                   .bytes = std::string("\xFF\xD8\xFF\xE0\0\x01", 6),
                   .expected = std::nullopt},
        // Made by the codec's own encoders, not the samples' ones.
        HeaderCase{.name = "tiff",
                   .bytes = Encode(MakeFlat(4, 3, 24), FIF_TIFF, 0),
                   .expected = Header(PictureFormat::tiff, 4, 3)},
        HeaderCase{.name = "webp",
                   .bytes = Encode(MakeFlat(4, 3, 24), FIF_WEBP, 0),
                   .expected = Header(PictureFormat::webp, 4, 3)},
        HeaderCase{.name = "ppm",
                   .bytes = Encode(MakeFlat(4, 4, 24), FIF_PPMRAW, 0),
                   .expected = std::nullopt},
        HeaderCase{.name = "targa",
                   .bytes = Encode(MakeFlat(4, 4, 24), FIF_TARGA, 0),
                   .expected = std::nullopt},
        HeaderCase{.name = "psd signature",
                   .bytes = "8BPS" + std::string(30, '\1'),
                   .expected = std::nullopt},
        HeaderCase{.name = "text", .bytes = "Just words.", .expected = std::nullopt},
        HeaderCase{.name = "empty", .bytes = "", .expected = std::nullopt}),
    [](const testing::TestParamInfo<HeaderCase>& test) {
        // gtest test names may hold only letters, digits and underscores, so "bmp of OS/2" becomes
        // "bmp_of_OS_2".
        std::string name = test.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// The size is read from the bytes that hold it and from no byte after them; a header cut
// anywhere before they are complete says nothing, whatever the format.
TEST(PictureHeaderRead, ReadsNoFurtherThanTheSize) {
    // sizeEnd is the byte count at which the size becomes complete. PNG: 8 signature + 4 length +
    // 4 type + 4 width + 4 height = 24. BMP: 26 ends with the height, OS/2 BMP 22. JPEG: 20 ends
    // one byte past the width, with the component count, because a count of two is refused. GIF:
    // 35 ends with the frame height.
    const struct {
        std::string whole;
        std::size_t sizeEnd;
    } headers[] = {
        {PngHeader(3, 3), 24},  {BmpHeader(40, 3, 3), 26},         {Os2BmpHeader(3, 3), 22},
        {JpegHeader(3, 3), 20}, {GifHeader(3, 3, 0, 0, 3, 3), 35},
    };
    for (const auto& [whole, sizeEnd] : headers) {
        // Every length from 0 up to and including sizeEnd is tried. Only the full length may give
        // a header, so even one byte short must give nothing.
        for (std::size_t length = 0; length <= sizeEnd; ++length) {
            std::istringstream input(whole.substr(0, length));
            EXPECT_EQ(characters::ReadPictureHeader(input).has_value(), length == sizeEnd)
                << whole.substr(0, 3) << " cut at " << length;
        }
    }
}

// Walking a GIF to its end passes every frame: an animation, which a re-encoding would cut to its
// first frame, is told from a still picture.
TEST(PictureHeaderRead, CountsTheFramesOfAGif) {
    // The folder holds one file per frame count; its files are removed with it.
    const ScratchFolder folder;
    for (const unsigned frames : {1u, 2u, 7u}) {
        const std::wstring path = folder / (std::to_wstring(frames) + L".gif");
        picture_making::SaveAnimatedGif(frames, 6, 4, path);
        // The path overload is used, because counting frames means walking the file to its end
        // rather than reading a bounded start.
        const std::optional<PictureHeader> header = characters::ReadPictureHeader(path);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->frames, frames);
        EXPECT_EQ(header->Animated(), frames > 1);
        // A whole condition shows the walk reached the GIF trailer, not merely the first frame.
        EXPECT_EQ(header->condition, characters::PictureCondition::whole);
    }
}

// A TIFF of one directory of two entries (width and length, 4 x 3) ending in `next`, the offset
// of the directory after it; then `after`. The directory ends at byte 38.
std::string TiffEndingIn(bool bigEndian, std::uint32_t next, const std::string& after = "") {
    // The byte order follows the mark the file starts with, "MM" for big-endian and "II" for
    // little-endian.
    const auto u16 = [bigEndian](unsigned v) { return bigEndian ? Be16(v) : Le16(v); };
    const auto u32 = [bigEndian](std::uint32_t v) { return bigEndian ? Be32(v) : Le32(v); };
    // Two 12-byte entries, each a tag, type 4, count 1 and a 4-byte value. The tags 256 and 257
    // carry the width 4 and the length 3.
    const std::string entries =
        u16(256) + u16(4) + u32(1) + u32(4) + u16(257) + u16(4) + u32(1) + u32(3);
    // The layout: an 8-byte header pointing to the directory at 8, a 2-byte count at 8, entries at
    // 10 to 33, and the next offset at 34 to 37. The directory therefore ends at 38. `after` is
    // appended unchecked, so callers use it to give a next directory room, or not.
    return (bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4)) + u32(8) + u16(2) +
           entries + u32(next) + after;
}

// One TIFF case: its bytes and the frame count the header must report.
struct PagesCase {
    const char* name;
    std::string bytes;
    std::uint32_t frames;
};

std::ostream& operator<<(std::ostream& out, const PagesCase& c) {
    return out << c.name;
}

class TiffPages : public testing::TestWithParam<PagesCase> {};

// A TIFF of several pages is told from one of a single page by the offset that ends its first
// directory, without walking the pages; an offset that cannot be a further page's is none.
TEST_P(TiffPages, ShowInTheFrames) {
    const std::string& bytes = GetParam().bytes;
    std::istringstream input(bytes);
    // The stream and span overloads must agree, on both the page count and the pixel count.
    const std::optional<PictureHeader> fromStream = characters::ReadPictureHeader(input);
    const std::optional<PictureHeader> fromBytes = characters::ReadPictureHeader(
        std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(fromStream && fromBytes);
    EXPECT_EQ(fromStream->frames, GetParam().frames);
    EXPECT_EQ(fromBytes->frames, GetParam().frames);
    EXPECT_EQ(fromStream->Pixels(), fromBytes->Pixels());
}

// Reads a sample picture from the build's sample folder, whole, into a string.
std::string SampleBytes(const char* name) {
    return testing_support::ReadFileBytes(std::string(build_paths::FormatSamples()) + "/" + name);
}

// Six zero bytes are an empty directory: a 2-byte count and a 4-byte next offset. An offset of 38
// with those bytes after it counts as a second page. Offsets 8, 22 and 4 point into the first
// directory or the header, so they count one page. So do 4000, past the end, and 41, which leaves
// one byte where the count needs two. Cutting at 36 splits the next offset itself, yet the first
// page is still read.
INSTANTIATE_TEST_SUITE_P(
    Directories, TiffPages,
    testing::Values(
        PagesCase{.name = "SamplePages", .bytes = SampleBytes("pages.tif"), .frames = 2},
        PagesCase{.name = "SampleOnePage", .bytes = SampleBytes("rgb.tif"), .frames = 1},
        PagesCase{.name = "MadeByTheCodec",
                  .bytes = Encode(MakeFlat(4, 3, 24), FIF_TIFF, 0),
                  .frames = 1},
        PagesCase{.name = "SecondDirectoryAfterTheFirst",
                  .bytes = TiffEndingIn(false, 38, std::string(6, '\0')),
                  .frames = 2},
        PagesCase{.name = "SecondDirectoryBigEndian",
                  .bytes = TiffEndingIn(true, 38, std::string(6, '\0')),
                  .frames = 2},
        PagesCase{.name = "LastDirectory", .bytes = TiffEndingIn(false, 0), .frames = 1},
        PagesCase{.name = "NextIsTheFirstAgain",
                  .bytes = TiffEndingIn(false, 8, std::string(6, '\0')),
                  .frames = 1},
        PagesCase{.name = "NextInsideTheFirst",
                  .bytes = TiffEndingIn(false, 22, std::string(6, '\0')),
                  .frames = 1},
        PagesCase{.name = "NextInTheHeader",
                  .bytes = TiffEndingIn(false, 4, std::string(6, '\0')),
                  .frames = 1},
        PagesCase{.name = "NextBeyondTheEnd", .bytes = TiffEndingIn(false, 4000), .frames = 1},
        PagesCase{.name = "NextWithoutRoomForItsCount",
                  .bytes = TiffEndingIn(false, 41, std::string(4, '\0')),
                  .frames = 1},
        PagesCase{
            .name = "NextCutOff", .bytes = TiffEndingIn(false, 38).substr(0, 36), .frames = 1}),
    [](const testing::TestParamInfo<PagesCase>& test) { return std::string(test.param.name); });

// The text FailureText must give when nothing is thrown, since AtTheLimit expects it as a failure
// text.
const char* const noFailure = "(no failure)";

// One gate case: the file's bytes and the exact failure text every route must give.
struct LimitCase {
    const char* name;
    std::string bytes;
    const char* failure; // noFailure when the picture is let through
};

std::ostream& operator<<(std::ostream& out, const LimitCase& c) {
    return out << c.name;
}

class PictureGate : public testing::TestWithParam<LimitCase> {};

// The codec is never reached for a refused file: the declared sizes here would take gigabytes.
TEST_P(PictureGate, RefusesWhatNoDecoderMayTouch) {
    ScratchFolder folder;
    // Every case is written under a .png name, including the JPEG, GIF and BMP bytes. Their
    // expected format-specific texts show the verdict comes from the bytes, not the extension.
    const std::wstring path = folder.WriteFile(L"picture.png", GetParam().bytes);
    EXPECT_EQ(FailureText([&] { characters::CheckPicture(path); }), GetParam().failure);
    // Only refused files are opened as bitmaps below. A passed file such as AtTheLimit holds a
    // declared 8192 x 8192 with no pixel data.
    const bool usable = std::string(GetParam().failure) == noFailure;
    EXPECT_EQ(characters::IsUsablePicture(path), usable);
    if (!usable) {
        // The same text from the bitmap constructor shows that decoding goes through the gate
        // first.
        EXPECT_EQ(FailureText([&] { CFreeImageBitmap picture(path); }), GetParam().failure);
    }
    // The same verdict on the file read into memory, where the cost is known from its start.
    EXPECT_EQ(FailureText([&] {
                  characters::CPictureFile file(path);
                  // ReadRest is where a CPictureFile reaches its verdict, from the bytes read into
                  // memory.
                  file.ReadRest(nullptr);
              }),
              GetParam().failure);
    // No route may leave a descriptor open on the scratch folder, even after throwing.
    EXPECT_FALSE(testing_support::HasFileOpenIn(::getpid(), folder.Path())) << "left open";
}

// The pixel limit is 67108864 = 8192 x 8192, so 8192 x 8193 is one row over. The scan figures
// agree with a budget of 2^31 pixel-scans. 32 scans x 8192 x 8192 is exactly 2^31. 178 x 4000 x
// 3000 = 2136000000 stays under it, while 179 gives 2148000000, which is over. A 16 x 16 picture
// is within the budget, yet 257 scans pass the cap of 256.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureGate,
    testing::Values(
        LimitCase{
            .name = "AtTheLimit", .bytes = PngHeader(8192, 8192) + PngEnd(), .failure = noFailure},
        LimitCase{.name = "OneRowOver",
                  .bytes = PngHeader(8192, 8193),
                  .failure = "picture too large: 8192 x 8193 pixels, more than 67108864"},
        LimitCase{.name = "LongThinOver",
                  .bytes = PngHeader(0x7FFFFFFF, 1),
                  .failure = "picture too large: 2147483647 x 1 pixels, more than 67108864"},
        LimitCase{.name = "JpegOver",
                  .bytes = JpegHeader(65000, 65000),
                  .failure = "picture too large: 65000 x 65000 pixels, more than 67108864"},
        LimitCase{.name = "GifFrameFarOutside",
                  .bytes = GifHeader(1, 1, 65535, 65535, 2, 2),
                  .failure = "picture too large: 65537 x 65537 pixels, more than 67108864"},
        LimitCase{.name = "BmpOver",
                  .bytes = BmpHeader(40, 30000, -30000),
                  .failure = "picture too large: 30000 x 30000 pixels, more than 67108864"},
        LimitCase{.name = "ScansAtTheBudget",
                  .bytes = JpegWithScans(8192, 8192, 32),
                  .failure = noFailure},
        LimitCase{.name = "ScansOverTheBudget",
                  .bytes = JpegWithScans(8192, 8192, 33),
                  .failure = "picture too costly: 33 scans of 8192 x 8192 pixels, more than 32"},
        LimitCase{.name = "ScansOfAPhotoAtTheBudget",
                  .bytes = JpegWithScans(4000, 3000, 178),
                  .failure = noFailure},
        LimitCase{.name = "ScansOfAPhotoOverTheBudget",
                  .bytes = JpegWithScans(4000, 3000, 179),
                  .failure = "picture too costly: 179 scans of 4000 x 3000 pixels, more than 178"},
        LimitCase{.name = "ScansOfASmallPictureOverTheCap",
                  .bytes = JpegWithScans(16, 16, 257),
                  .failure = "picture too costly: 257 scans of 16 x 16 pixels, more than 256"},
        LimitCase{.name = "BigTiff",
                  .bytes = std::string("II+\0\x08\0\0\0", 8) + std::string(16, '\0'),
                  .failure = "get file type"},
        LimitCase{.name = "PpmTheCodecCouldRead",
                  .bytes = Encode(MakeFlat(4, 4, 24), FIF_PPMRAW, 0),
                  .failure = "get file type"}),
    [](const testing::TestParamInfo<LimitCase>& test) { return std::string(test.param.name); });

// The files that took the codec down before the gate stood in front of it.
class HostileFile : public testing::TestWithParam<std::pair<const char*, const char*>> {};

// The kept files live under the fuzz data folder in "picture/", named by the pair's first member.
TEST_P(HostileFile, IsRefusedAtTheGate) {
    const std::wstring path =
        characters::FromUtf8(std::string(build_paths::FuzzData()) + "/picture/" + GetParam().first);
    // Only the bitmap constructor is tried, since it is the route these files once reached the
    // decoders by.
    EXPECT_EQ(FailureText([&] { CFreeImageBitmap picture(path); }), GetParam().second);
}

// The failure text for a format the program does not offer, the same as for a file that is not a
// picture at all.
const char* const notOffered = "get file type";

// jpeg-many-scans is stopped by the cap, not the budget. 2^31 / (2048 x 2048) = 512 scans, so the
// budget alone would allow 512, and the cap of 256 is the lower bound.
INSTANTIATE_TEST_SUITE_P(
    Kept, HostileFile,
    testing::Values(
        std::pair{"psd-3350837f.psd", notOffered}, std::pair{"psd-4e39b11a.psd", notOffered},
        std::pair{"psd-7fb32ce6.psd", notOffered}, std::pair{"psd-ab929f6f.psd", notOffered},
        std::pair{"psd-bdd708f3.psd", notOffered}, std::pair{"psd-c848517d.psd", notOffered},
        std::pair{"pbm-heap-overflow.pbm", notOffered},
        std::pair{"pbm-runaway-memory.pbm", notOffered},
        std::pair{"exr-endless-loop.exr", notOffered},
        std::pair{"huge65k.jpg", "picture too large: 65000 x 65000 pixels, more than 67108864"},
        std::pair{"huge65k.gif", "picture too large: 65535 x 65535 pixels, more than 67108864"},
        std::pair{"huge30k.bmp", "picture too large: 30000 x 30000 pixels, more than 67108864"},
        std::pair{"huge_rgba20k.png",
                  "picture too large: 20000 x 20000 pixels, more than 67108864"},
        std::pair{"jpeg-many-scans.jpg",
                  "picture too costly: 3006 scans of 2048 x 2048 pixels, more than 256"}),
    [](const auto& test) {
        // Names may hold only letters, digits and underscores, so "huge65k.jpg" becomes
        // "huge65k_jpg".
        std::string name = test.param.first;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

using Kind = characters::CPictureRefusal::Kind;

// One refusal case: the bytes, the kind of refusal or empty for a pass, and the format name
// expected for an unread format. The default empty name is compared for every other refusal too.
struct RefusalCase {
    const char* name;
    std::string bytes;
    std::optional<Kind> kind; // empty when the picture is let through
    const char* format = "";  // for Kind::unreadFormat
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
    return out << c.name;
}

class PictureRefusalKind : public testing::TestWithParam<RefusalCase> {};

// The user is told which refusal it is; the decoders never see a refused file.
TEST_P(PictureRefusalKind, TellsWhyThePictureIsRefused) {
    ScratchFolder folder;
    // The file has no extension, so only its bytes can tell the format.
    const std::wstring path = folder.WriteFile(L"picture", GetParam().bytes);
    // From the file, and from the file read into memory.
    const std::function<void()> checks[] = {[&path] { characters::CheckPicture(path); },
                                            [&path] {
                                                characters::CPictureFile file(path);
                                                file.ReadRest(nullptr);
                                            }};
    // Both routes run for each case. A route that lets the file through must do so only when no
    // kind is expected, and one that refuses must give the kind and format name expected.
    for (const std::function<void()>& check : checks) {
        try {
            check();
            EXPECT_FALSE(GetParam().kind.has_value()) << "let through";
        } catch (const characters::CPictureRefusal& refusal) {
            // ASSERT ends the case here, so GetParam().kind is dereferenced only when it holds a
            // kind.
            ASSERT_TRUE(GetParam().kind.has_value()) << "refused: " << refusal.what();
            EXPECT_EQ(refusal.GetKind(), *GetParam().kind);
            EXPECT_EQ(refusal.FormatName(), GetParam().format);
        }
    }
}

// The same 9 x 7 palettised picture, indices x + y, encoded by the codec in the given format, so
// whole and cut files differ only by their bytes.
std::string Made(FREE_IMAGE_FORMAT format) {
    return Encode(picture_making::MakePalettized(
                      9, 7, [](unsigned x, unsigned y) { return std::uint8_t(x + y); }, -1),
                  format, 0);
}

// Cutting 12 bytes drops the PNG's IEND chunk, 2 the JPEG's end marker, and 1 the GIF's trailer
// byte. The frame case declares length 12 for one component, where 8 + 3 = 11 fits, so it is
// damaged. A zero-length reserved marker before 33 scans of 8192 x 8192 is counted like
// ScansOverTheBudget. The same zero length on an application marker is damaged.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureRefusalKind,
    testing::Values(
        RefusalCase{.name = "whole_png", .bytes = Made(FIF_PNG), .kind = std::nullopt},
        RefusalCase{.name = "whole_jpeg", .bytes = Made(FIF_JPEG), .kind = std::nullopt},
        RefusalCase{.name = "whole_gif", .bytes = Made(FIF_GIF), .kind = std::nullopt},
        RefusalCase{.name = "whole_bmp", .bytes = Made(FIF_BMP), .kind = std::nullopt},
        RefusalCase{.name = "png_without_its_end_chunk",
                    .bytes = Cut(Made(FIF_PNG), 12),
                    .kind = Kind::endsEarly},
        RefusalCase{.name = "png_cut_in_its_data",
                    .bytes = Made(FIF_PNG).substr(0, 50),
                    .kind = Kind::endsEarly},
        RefusalCase{.name = "jpeg_without_its_end_marker",
                    .bytes = Cut(Made(FIF_JPEG), 2),
                    .kind = Kind::endsEarly},
        RefusalCase{.name = "jpeg_cut_in_its_scan",
                    .bytes = Cut(Made(FIF_JPEG), 20),
                    .kind = Kind::endsEarly},
        RefusalCase{.name = "gif_without_its_trailer",
                    .bytes = Cut(Made(FIF_GIF), 1),
                    .kind = Kind::endsEarly},
        RefusalCase{.name = "bmp_short_of_its_last_row",
                    .bytes = Cut(Made(FIF_BMP), 1),
                    .kind = Kind::endsEarly},
        RefusalCase{
            .name = "bmp_header_alone", .bytes = BmpHeader(40, 3, 3), .kind = Kind::endsEarly},
        // A length field of zero, which a decoder reads on after: for a reserved marker every
        // decoder does, so the scans after it count; an application segment's is refused.
        RefusalCase{.name = "jpeg_reserved_marker_of_length_zero",
                    .bytes = JpegWithSegment(8192, 8192, std::string("\xFF\xF6\0\0", 4), 33),
                    .kind = Kind::tooCostly},
        RefusalCase{.name = "jpeg_application_marker_of_length_zero",
                    .bytes = JpegWithSegment(64, 64, std::string("\xFF\xEF\0\0", 4), 3),
                    .kind = Kind::damaged},
        RefusalCase{.name = "jpeg_frame_length_unlike_its_components",
                    .bytes = std::string("\xFF\xD8\xFF\xC0", 4) + Be16(12) + "\x08" + Be16(8) +
                             Be16(8) + std::string("\x01\x01\x11\0\0\0", 6) +
                             std::string("\xFF\xD9", 2),
                    .kind = Kind::damaged},
        // A reserved marker has no length for the decoders: what its "length" would cover is
        // read, scans and all.
        RefusalCase{.name = "jpeg_scans_behind_a_reserved_marker",
                    .bytes = JpegWithSegment(
                        8192, 8192, std::string("\xFF\xF6", 2) + Be16(2 + 14 * 40) + Scans(40), 1),
                    .kind = Kind::tooCostly},
        RefusalCase{.name = "too_large", .bytes = PngHeader(8193, 8192), .kind = Kind::tooLarge},
        RefusalCase{.name = "text", .bytes = "Just words.", .kind = Kind::notAPicture},
        RefusalCase{.name = "bigtiff",
                    .bytes = std::string("II+\0\x08\0\0\0", 8) + std::string(16, '\0'),
                    .kind = Kind::unreadFormat,
                    .format = "BigTIFF"},
        RefusalCase{.name = "ppm",
                    .bytes = Encode(MakeFlat(4, 4, 24), FIF_PPMRAW, 0),
                    .kind = Kind::unreadFormat,
                    .format = "PPM"},
        // Formats read whose header is told by more than their first bytes: without one, the
        // file was cut short.
        RefusalCase{.name = "webp_without_a_bitstream",
                    .bytes = "RIFF" + Le32(30) + "WEBPVP8 " + std::string(18, '\0'),
                    .kind = Kind::endsEarly},
        RefusalCase{.name = "tiff_without_its_directory",
                    .bytes = std::string("MM\0*\0\0\x10\0", 8),
                    .kind = Kind::endsEarly},
        RefusalCase{.name = "psd",
                    .bytes = "8BPS" + std::string(30, '\1'),
                    .kind = Kind::unreadFormat,
                    .format = "PSD"},
        RefusalCase{.name = "ico",
                    .bytes = Encode(MakeFlat(16, 16, 24), FIF_ICO, 0),
                    .kind = Kind::unreadFormat,
                    .format = "ICO"},
        RefusalCase{.name = "heic_without_metadata",
                    .bytes = Be32(24) + "ftypheic" + std::string(12, '\0'),
                    .kind = Kind::endsEarly},
        RefusalCase{.name = "avif_brand_among_others_without_metadata",
                    .bytes = Be32(24) + "ftypmp42" + Be32(0) + "isomavif",
                    .kind = Kind::endsEarly},
        RefusalCase{.name = "iso_file_of_other_brands",
                    .bytes = Be32(24) + "ftypmp42" + Be32(0) + "isommp41",
                    .kind = Kind::notAPicture}),
    [](const testing::TestParamInfo<RefusalCase>& test) { return std::string(test.param.name); });

// A directory, a missing file and a named pipe each give no header and the "get file type"
// failure.
TEST(PictureGate, OnlyRegularFilesAreRead) {
    ScratchFolder folder;
    EXPECT_FALSE(characters::ReadPictureHeader(folder.WidePath()).has_value());
    EXPECT_FALSE(characters::ReadPictureHeader(folder / L"missing.png").has_value());
    // Opening a pipe would wait for a writer forever.
    const std::wstring pipe = folder / L"pipe.png";
    // The pipe is made with mode 0600; the test stops if it cannot be created.
    ASSERT_EQ(::mkfifo(characters::NativePath(pipe).c_str(), 0600), 0);
    EXPECT_FALSE(characters::ReadPictureHeader(pipe).has_value());
    // A CPictureFile is only constructed here, never read, so the check happens at construction.
    for (const std::wstring& path : {folder.WidePath(), folder / L"missing.png", pipe})
        EXPECT_EQ(FailureText([&] { characters::CPictureFile file(path); }), "get file type");
}

// The start read to learn the size is bounded; a picture whose frame lies further in is judged
// from the file as a stream first, then read whole all the same, and decodes as it would from
// the file.
TEST(PictureFile, FrameFarIntoTheFileIsFoundAllTheSame) {
    // 40 x 30 noise in 24 bits, so each decoded row is 120 bytes.
    const std::string plain = Encode(picture_making::MakeNoise(40, 30, 24), FIF_JPEG, 0);
    std::string comments;
    // Each comment is 65537 bytes: marker 2, length 2 and 65533 bytes of text, since the length
    // 65535 counts its own two bytes. It takes 24 of them (1572888 bytes) to reach 1.5 MiB =
    // 1572864, which puts the frame header past that point.
    while (comments.size() < (std::size_t{3} << 20) / 2)
        comments += std::string("\xFF\xFE", 2) + Be16(65535) + std::string(65533, 'c');
    ScratchFolder folder;
    // The comments go right after the start marker, so every other byte of the encoded JPEG
    // follows unchanged.
    const std::wstring path =
        folder.WriteFile(L"far.jpg", plain.substr(0, 2) + comments + plain.substr(2));

    characters::CPictureFile file(path);
    EXPECT_EQ(file.Header().width, 40u);
    // Size is known before ReadRest: the whole file, not just the start read to find the header.
    EXPECT_EQ(file.Size(), comments.size() + plain.size());
    file.ReadRest(nullptr);
    EXPECT_EQ(file.Bytes().size(), file.Size());
    const CFreeImageBitmap fromMemory(file);
    const CFreeImageBitmap fromFile(path);
    ASSERT_EQ(fromMemory.GetHeight(), 30u);
    // Every row is compared byte for byte, so decoding from memory must give the same pixels as
    // decoding from the file.
    for (int y = 0; y < 30; ++y)
        ASSERT_EQ(std::string_view(reinterpret_cast<const char*>(fromMemory.GetScanLine(y)), 120),
                  std::string_view(reinterpret_cast<const char*>(fromFile.GetScanLine(y)), 120));
    // After Release the file's bytes are gone, and building a bitmap from it throws
    // std::logic_error.
    file.Release();
    EXPECT_THROW(CFreeImageBitmap{file}, std::logic_error) << "its bytes are gone";
}

// An Exif block of one directory with one entry, the Orientation tag of type `type`.
std::string ExifSegment(bool bigEndian, unsigned type, unsigned orientation,
                        std::uint32_t directory = 8) {
    // The byte order follows the mark the block's TIFF header starts with.
    const auto u16 = [bigEndian](unsigned v) { return bigEndian ? Be16(v) : Le16(v); };
    const auto u32 = [bigEndian](std::uint32_t v) { return bigEndian ? Be32(v) : Le32(v); };
    // An 8-byte TIFF header pointing to `directory`, a count of 1, and one 12-byte entry. The
    // orientation is written as 16 bits padded to the 4-byte value field, then a zero next offset,
    // 26 bytes in all. With the 6-byte Exif prefix the block is 32 bytes, and the APP1 length
    // field says 34.
    const std::string tiff = (bigEndian ? std::string("MM\0*", 4) : std::string("II*\0", 4)) +
                             u32(directory) + u16(1) + u16(0x0112) + u16(type) + u32(1) +
                             u16(orientation) + u16(0) + u32(0);
    const std::string block = std::string("Exif\0\0", 6) + tiff;
    return std::string("\xFF\xE1", 2) + Be16(static_cast<unsigned>(block.size() + 2)) + block;
}

// Where Exif segments go around a codec-made JPEG, and the orientation the header should report.
struct OrientationCase {
    const char* name;
    std::string afterStart; // segments right after the start of the picture
    std::string beforeScan; // segments after the frame header, before the first scan
    std::uint16_t expected; // the orientation the header gives
};

std::ostream& operator<<(std::ostream& out, const OrientationCase& c) {
    return out << c.name;
}

class PictureOrientation : public testing::TestWithParam<OrientationCase> {};

// The gate reads the turn where the decoder does, so that the picture's size after decoding is
// known before: the decoder swaps the sides exactly when the header says it is turned.
TEST_P(PictureOrientation, IsTheTurnTheDecoderMakes) {
    // The 64 x 32 picture has unequal sides, so a turn shows in the decoded width.
    const std::string plain = Encode(MakeFlat(64, 32, 24), FIF_JPEG, JPEG_QUALITYGOOD);
    // The first scan marker locates the spot just after the frame header and tables, where
    // beforeScan is inserted.
    const std::size_t firstScan = plain.find("\xFF\xDA");
    ASSERT_NE(firstScan, std::string::npos);
    const std::string bytes = plain.substr(0, 2) + GetParam().afterStart +
                              plain.substr(2, firstScan - 2) + GetParam().beforeScan +
                              plain.substr(firstScan);
    ScratchFolder folder;
    const std::wstring path = folder.WriteFile(L"turned.jpg", bytes);
    // The header reports the size as stored, while the orientation says whether decoding swaps the
    // sides.
    const PictureHeader header = characters::CheckPicture(path);
    EXPECT_EQ(header.orientation, GetParam().expected);
    EXPECT_EQ(header.width, 64u) << "the size as stored";

    characters::CPictureFile file(path);
    // The orientation must be known from the bounded start alone, before ReadRest, since that
    // start may end before a later block.
    EXPECT_EQ(file.Header().orientation, GetParam().expected) << "from the start alone";
    file.ReadRest(nullptr);
    const CFreeImageBitmap decoded(file);
    // A turned orientation makes the decoded width 32, the stored height. Any other orientation
    // keeps it at 64.
    EXPECT_EQ(decoded.GetWidth(), header.Turned() ? 32u : 64u);
}

// Orientations 5 to 8 turn the picture and 2 only mirrors it. Any value above 8 counts as 1, and
// so does a directory offset of 4000, beyond the 26 bytes of its block. When two blocks are
// present, the one nearer the scan decides.
INSTANTIATE_TEST_SUITE_P(Exif, PictureOrientation,
                         testing::Values(
                             OrientationCase{
                                 .name = "None", .afterStart = "", .beforeScan = "", .expected = 1},
                             OrientationCase{.name = "BigEndianTurned",
                                             .afterStart = ExifSegment(true, 3, 6),
                                             .beforeScan = "",
                                             .expected = 6},
                             OrientationCase{.name = "LittleEndianTurned",
                                             .afterStart = ExifSegment(false, 3, 8),
                                             .beforeScan = "",
                                             .expected = 8},
                             OrientationCase{.name = "Mirrored",
                                             .afterStart = ExifSegment(false, 3, 2),
                                             .beforeScan = "",
                                             .expected = 2},
                             OrientationCase{.name = "BeyondTheKnownTurns",
                                             .afterStart = ExifSegment(true, 3, 9),
                                             .beforeScan = "",
                                             .expected = 1},
                             OrientationCase{.name = "AfterTheFrame",
                                             .afterStart = "",
                                             .beforeScan = ExifSegment(true, 3, 5),
                                             .expected = 5},
                             OrientationCase{.name = "LaterBlockWins",
                                             .afterStart = ExifSegment(true, 3, 6),
                                             .beforeScan = ExifSegment(false, 3, 1),
                                             .expected = 1},
                             OrientationCase{.name = "DirectoryOutsideTheBlock",
                                             .afterStart = ExifSegment(true, 3, 6, 4000),
                                             .beforeScan = "",
                                             .expected = 1}),
                         [](const testing::TestParamInfo<OrientationCase>& test) {
                             // Case names are already made of letters only, so they serve as test
                             // names unchanged.
                             return std::string(test.param.name);
                         });

} // namespace

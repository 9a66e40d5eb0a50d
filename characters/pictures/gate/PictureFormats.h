#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>

namespace characters {

// The gate in front of every picture decoder of the program, the codec library's and the
// screen's alike. Only the formats the file dialogs offer get through, told by their content, and
// only when the size their header declares stays within maxPicturePixels: a few hundred bytes
// can declare a picture of gigabytes, and decoders of other formats have been seen to overrun
// their buffers or never return on hostile files.

enum class PictureFormat { jpeg, png, bmp, gif, heif, avif, webp, tiff };

// Whether a package keeps a picture of this format as it is: the four formats every reader of
// packages knows. Pictures of the others are always re-encoded for the package.
bool IsPackageFormat(PictureFormat format) noexcept;

// The most pixels a picture may declare: 2^26 (67,108,864), room for 8192 x 8192 or a
// 50-megapixel photo. One decoded copy takes at most 512 MiB (a PNG of 16 bits per channel with
// alpha, 8 bytes a pixel; 256 MiB at the usual 4 bytes), so the few copies that showing or
// saving a picture holds at once stay around a gigabyte.
inline constexpr std::uint64_t maxPicturePixels = std::uint64_t{1} << 26;

// A JPEG is decoded in as many passes over the whole picture as it has scans, and a scan may take
// as little as ten bytes: a file of a few hundred kilobytes can keep a decoder busy for minutes.
// Encoders write up to a dozen scans, a few dozen at most. A picture may have at most
// maxScanPixels / its pixels scans (32 at the pixel limit, 178 for a 12-megapixel photo), and
// never more than maxJpegScans.
inline constexpr std::uint64_t maxScanPixels = maxPicturePixels * 32;
inline constexpr std::uint64_t maxJpegScans = 256;

// The most scans a JPEG of that many pixels may have.
std::uint64_t MaxScans(std::uint64_t pixels) noexcept;

// Whether the file holds the whole picture: a JPEG, PNG or GIF up to its end marker, a BMP all
// the pixel data its header gives, a WebP its whole RIFF form, a HEIF or AVIF every box it
// begins (a TIFF's strips are checked by its decoder). Decoders fill what is missing with grey or
// black and say at most a warning; a file cut short is a damaged picture, never a picture to save.
enum class PictureCondition {
    whole,
    endsEarly,
    damaged, // broken in a way that decoders read differently: a JPEG segment shorter than its
             // own length field, a frame length that does not fit the frame
};

// Bytes a pixel can take in the widest form a decoder gives an offered picture.
inline constexpr std::uint64_t maxDecodedBytesPerPixel = 8;

struct PictureHeader {
    PictureFormat format;
    // The largest extent any decoder may allocate for the picture: for a GIF that is the logical
    // screen together with the first frame, wherever that frame lies.
    std::uint64_t width;
    std::uint64_t height;
    // Passes the decoder makes over the picture: the scans of a JPEG, 1 for the others.
    std::uint64_t scans = 1;
    PictureCondition condition = PictureCondition::whole;
    // How the picture is to be turned upright (1 to 8; 1 is as stored), as the decoder's caller
    // turns it: a JPEG's Exif data read where the decoder reads it, a TIFF's Orientation tag, a
    // WebP's Exif chunk. 1 for the other formats: a HEIF or AVIF is turned by its library, and
    // its size here is already the turned one.
    std::uint16_t orientation = 1;
    // The frames of an animated picture (a GIF or WebP), or the pages of a TIFF: 1 for a still
    // picture of one page. A TIFF's pages after the first are not walked, so one of several
    // pages gives 2, whatever their count.
    std::uint32_t frames = 1;

    std::uint64_t Pixels() const noexcept { return width * height; }
    // Whether turning the picture upright swaps its width and height.
    bool Turned() const noexcept { return orientation >= 5 && orientation <= 8; }
    // More than one frame, or more than one page.
    bool Animated() const noexcept { return frames > 1; }
};

// Reads the header from the stream's current position: the format and size of a JPEG, PNG, BMP,
// GIF, WebP (the canvas of an extended file), TIFF (its first page) or HEIF/AVIF (the primary
// image's extent, the grid's for tiles), the scans of a JPEG, the frames of an animated GIF or
// WebP, whether a TIFF has more pages, and whether the file holds the whole picture, for which the
// file is walked to its end (a stream that can seek is only read where there is something to read).
// Empty for any other content (BigTIFF among it), for a header cut short before the size, and for a
// size of zero. A HEIF or AVIF any of whose images (a tile, a thumbnail) declares more than
// maxPicturePixels gives that image's size, for the picture to be refused.
std::optional<PictureHeader> ReadPictureHeader(std::istream& input);

// The same for a regular file; empty too for anything else (a folder, a pipe, a missing file).
std::optional<PictureHeader> ReadPictureHeader(const std::wstring& path);

// The same for a file's bytes in memory: what they hold is taken for the whole file.
std::optional<PictureHeader> ReadPictureHeader(std::span<const unsigned char> bytes);

// The format's name in lower case: "jpeg", "png", "bmp", "gif", "heif", "avif", "webp" or "tiff";
// for the first four, the name the screen's decoders know the format by.
const char* FormatName(PictureFormat format) noexcept;

// The header of a whole picture that may be decoded. Raises CPictureRefusal: not a picture, or
// a known format the program does not read (both "get file type", the text every unusable file
// has always given), too large ("picture too large: W x H pixels, more than N"), damaged or
// ending early ("load", as a decoder's failure; a file that starts as a TIFF, WebP, HEIF or AVIF
// but has no header that can be read ends early), and too costly ("picture too costly: S scans
// of W x H pixels, more than N") for a JPEG with more scans than MaxScans.
PictureHeader CheckPicture(const std::wstring& path);

// The same verdict, with the same refusals, on a whole file's bytes in memory.
PictureHeader CheckPicture(std::span<const unsigned char> bytes);

// True when CheckPicture lets the file through. The rule for every picture a character takes
// on: chosen in the wizard, or named by a description file.
bool IsUsablePicture(const std::wstring& path);

} // namespace characters

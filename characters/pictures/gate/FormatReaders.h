#pragma once

#include "characters/pictures/gate/HeaderReader.h"
#include "characters/pictures/gate/PictureFormats.h"

#include <cstdint>
#include <optional>
#include <span>

// Inside the gate only: the header reader of each format, and the field readers they share. Each
// format reader starts right after its format's signature (Signatures), which the gate's dispatch
// has told and stepped over.
namespace characters::gate {

inline unsigned BigEndian16(const unsigned char* bytes) {
    return static_cast<unsigned>(bytes[0]) << 8 | bytes[1];
}

inline std::uint32_t BigEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

inline std::uint64_t BigEndian64(const unsigned char* bytes) {
    return std::uint64_t{BigEndian32(bytes)} << 32 | BigEndian32(bytes + 4);
}

inline unsigned LittleEndian16(const unsigned char* bytes) {
    return static_cast<unsigned>(bytes[1]) << 8 | bytes[0];
}

inline std::uint32_t LittleEndian24(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 |
           bytes[0];
}

inline std::int32_t LittleEndian32(const unsigned char* bytes) {
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[3]) << 24 |
                                static_cast<std::uint32_t>(bytes[2]) << 16 |
                                static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[0];
    return static_cast<std::int32_t>(value);
}

inline std::uint16_t Read16(const unsigned char* bytes, bool bigEndian) {
    return static_cast<std::uint16_t>(bigEndian ? BigEndian16(bytes) : LittleEndian16(bytes));
}

inline std::uint32_t Read32(const unsigned char* bytes, bool bigEndian) {
    return bigEndian ? BigEndian32(bytes) : static_cast<std::uint32_t>(LittleEndian32(bytes));
}

// A header of that size; none for a size of zero, which no decoder makes a picture of.
inline std::optional<PictureHeader> Sized(PictureFormat format, std::uint64_t width,
                                          std::uint64_t height) {
    if (width == 0 || height == 0)
        return std::nullopt;
    return PictureHeader{.format = format, .width = width, .height = height};
}

// The Orientation tag of the first directory of Exif's TIFF data; empty when it has none that
// can be read.
std::optional<std::uint16_t> TiffDataOrientation(std::span<const unsigned char> tiff);

// The Orientation tag of the first directory of an Exif block ("Exif\0\0", then TIFF data),
// where the decoder looks for it before it turns the picture upright; empty when the block has
// none it can read.
std::optional<std::uint16_t> ExifOrientation(std::span<const unsigned char> block);

// After the start-of-image marker (JpegHeader.cpp).
std::optional<PictureHeader> ReadJpeg(CHeaderReader& reader);
// After the signature (PngHeader.cpp).
std::optional<PictureHeader> ReadPng(CHeaderReader& reader);
// After "BM" (BmpHeader.cpp).
std::optional<PictureHeader> ReadBmp(CHeaderReader& reader);
// After "GIF87a" or "GIF89a" (GifHeader.cpp).
std::optional<PictureHeader> ReadGif(CHeaderReader& reader);
// After the byte order and the 42 (TiffHeader.cpp).
std::optional<PictureHeader> ReadTiff(CHeaderReader& reader, bool bigEndian);
// After "RIFF", its size and "WEBP" (WebpHeader.cpp).
std::optional<PictureHeader> ReadWebp(CHeaderReader& reader, std::uint32_t formSize);
// After the size and type of the file type box (HeifHeader.cpp).
std::optional<PictureHeader> ReadHeif(CHeaderReader& reader, std::uint32_t typeBoxSize);

} // namespace characters::gate

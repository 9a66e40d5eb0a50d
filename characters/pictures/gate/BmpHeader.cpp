#include "characters/pictures/gate/FormatReaders.h"

#include <algorithm>
#include <array>
#include <limits>

namespace characters::gate {

namespace {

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

} // namespace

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

} // namespace characters::gate

/*
 * Builds FreeImage pictures for tests, reads pixels back, and saves or encodes them. Coordinates
 * count y from the top, while scan lines are stored bottom row first, so MakePicture and PixelAt
 * flip rows the same way and agree. Each FIBITMAP passes to a CFreeImageBitmap through Attach. Two
 * byte-level helpers splice an EXIF orientation segment into a JPEG and replace the file type box
 * at the start of an ISO file.
 */
#include "support/PictureMaking.h"

#include "characters/files/Utf8.h"

#include <memory>
#include <random>
#include <stdexcept>

using characters::CFreeImageBitmap;

namespace picture_making {

namespace {

// Throws instead of returning an empty wrapper, so a failed allocation stops the test at its
// cause.
CFreeImageBitmap Adopt(FIBITMAP* bitmap) {
    if (bitmap == nullptr)
        throw std::runtime_error("test picture allocation failed");
    CFreeImageBitmap result;
    result.Attach(bitmap);
    return result;
}

// Closes each FIMEMORY on every way out, including the throws in Encode.
struct MemoryCloser {
    void operator()(FIMEMORY* memory) const noexcept { FreeImage_CloseMemory(memory); }
};
using Memory = std::unique_ptr<FIMEMORY, MemoryCloser>;

// High byte first, as both the TIFF "MM" order and JPEG segment lengths need.
void AppendBigEndian16(std::string& bytes, unsigned value) {
    bytes += static_cast<char>((value >> 8) & 0xFF);
    bytes += static_cast<char>(value & 0xFF);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const Rgba& pixel) {
    return out << "rgba(" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << ", "
               << int(pixel.a) << ')';
}

// step is bytes per pixel: 1 at 8 bits, where only colour.r is stored as the grey index; 3 at 24
// bits, where alpha is dropped; 4 at 32 bits.
CFreeImageBitmap MakePicture(unsigned width, unsigned height, unsigned bitsPerPixel,
                             const PixelFunction& pixel) {
    CFreeImageBitmap picture = Adopt(FreeImage_Allocate(
        static_cast<int>(width), static_cast<int>(height), static_cast<int>(bitsPerPixel)));
    const unsigned step = bitsPerPixel / 8;
    for (unsigned y = 0; y < height; ++y) {
        BYTE* row = picture.GetScanLine(static_cast<int>(height - 1 - y));
        for (unsigned x = 0; x < width; ++x) {
            const Rgba colour = pixel(x, y);
            // Channel offsets come from FI_RGBA_*, which follow the library's byte order rather
            // than a fixed RGB layout.
            BYTE* target = row + x * step;
            if (step == 1) { // grey: the palette the codec gives an 8-bit picture
                target[0] = colour.r;
                continue;
            }
            target[FI_RGBA_RED] = colour.r;
            target[FI_RGBA_GREEN] = colour.g;
            target[FI_RGBA_BLUE] = colour.b;
            if (step == 4)
                target[FI_RGBA_ALPHA] = colour.a;
        }
    }
    return picture;
}

CFreeImageBitmap MakeFlat(unsigned width, unsigned height, unsigned bitsPerPixel, Rgba colour) {
    return MakePicture(width, height, bitsPerPixel,
                       [colour](unsigned, unsigned) { return colour; });
}

// mt19937 is deterministic, so a seed always gives the same picture. Each pixel takes one draw in
// row order: low byte red, then green, then blue, with the top byte unused and alpha opaque.
CFreeImageBitmap MakeNoise(unsigned width, unsigned height, unsigned bitsPerPixel, unsigned seed) {
    std::mt19937 generator(seed);
    return MakePicture(width, height, bitsPerPixel, [&generator](unsigned, unsigned) {
        const auto bits = static_cast<std::uint32_t>(generator());
        return Rgba{.r = static_cast<std::uint8_t>(bits),
                    .g = static_cast<std::uint8_t>(bits >> 8),
                    .b = static_cast<std::uint8_t>(bits >> 16),
                    .a = 255};
    });
}

// Each pixel stores index(x, y) as a palette entry. A transparentIndex below zero sets no
// transparent entry.
CFreeImageBitmap MakePalettized(unsigned width, unsigned height,
                                const std::function<std::uint8_t(unsigned, unsigned)>& index,
                                int transparentIndex) {
    CFreeImageBitmap picture =
        Adopt(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8));
    RGBQUAD* palette = FreeImage_GetPalette(picture.Get());
    if (palette == nullptr)
        throw std::runtime_error("test picture has no palette");
    // For example, entry 1 is (254, 7, 13) and entry 40 is (215, 24, 8): the BYTE cast takes 280
    // and 520 modulo 256.
    for (unsigned i = 0; i < 256; ++i) {
        // Far from a grey ramp, so the codec sees a palette and not a grey picture.
        palette[i].rgbRed = static_cast<BYTE>(255 - i);
        palette[i].rgbGreen = static_cast<BYTE>(i * 7);
        palette[i].rgbBlue = static_cast<BYTE>(i * 13);
    }
    for (unsigned y = 0; y < height; ++y) {
        BYTE* row = picture.GetScanLine(static_cast<int>(height - 1 - y));
        for (unsigned x = 0; x < width; ++x)
            row[x] = index(x, y);
    }
    if (transparentIndex >= 0)
        FreeImage_SetTransparentIndex(picture.Get(), transparentIndex);
    return picture;
}

// At 8 bits this returns the stored byte as grey, not the palette colour, so on a MakePalettized
// picture it gives the index. At 24 bits alpha reads as 255, and any other depth throws.
Rgba PixelAt(const CFreeImageBitmap& picture, unsigned x, unsigned y) {
    const BYTE* row = picture.GetScanLine(static_cast<int>(picture.GetHeight() - 1 - y));
    const unsigned bitsPerPixel = picture.GetBPP();
    if (bitsPerPixel == 8)
        return Rgba{.r = row[x], .g = row[x], .b = row[x], .a = 255};
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        throw std::runtime_error("PixelAt: unsupported depth");
    const BYTE* source = row + x * (bitsPerPixel / 8);
    return Rgba{.r = source[FI_RGBA_RED],
                .g = source[FI_RGBA_GREEN],
                .b = source[FI_RGBA_BLUE],
                .a = bitsPerPixel == 32 ? source[FI_RGBA_ALPHA] : BYTE{255}};
}

void Save(const CFreeImageBitmap& picture, FREE_IMAGE_FORMAT format, const std::wstring& path,
          int flags) {
    // FreeImage_Save takes a narrow name, so the path goes in as UTF-8.
    if (!FreeImage_Save(format, picture.Get(), characters::ToUtf8(path).c_str(), flags))
        throw std::runtime_error("test picture could not be saved");
}

void SaveAnimatedGif(unsigned frames, unsigned width, unsigned height, const std::wstring& path) {
    // The flags create a new file, writable, with pages cached in memory. The close result is then
    // checked as the save result.
    FIMULTIBITMAP* gif =
        FreeImage_OpenMultiBitmap(FIF_GIF, characters::ToUtf8(path).c_str(), TRUE, FALSE, TRUE);
    if (gif == nullptr)
        throw std::runtime_error("test animation could not be made");
    for (unsigned frame = 0; frame < frames; ++frame) {
        // The index x+y+frame wraps modulo 256, so each frame is the previous one shifted by one
        // palette entry and consecutive frames differ.
        const CFreeImageBitmap picture = MakePalettized(
            width, height,
            [frame](unsigned x, unsigned y) { return static_cast<std::uint8_t>(x + y + frame); },
            -1);
        FreeImage_AppendPage(gif, picture.Get());
    }
    if (!FreeImage_CloseMultiBitmap(gif))
        throw std::runtime_error("test animation could not be saved");
}

std::string Encode(const CFreeImageBitmap& picture, FREE_IMAGE_FORMAT format, int flags) {
    const Memory memory(FreeImage_OpenMemory());
    if (!memory || !FreeImage_SaveToMemory(format, picture.Get(), memory.get(), flags))
        throw std::runtime_error("test picture could not be encoded");
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_AcquireMemory(memory.get(), &data, &size))
        throw std::runtime_error("test picture bytes unavailable");
    // Bytes are copied out before memory closes the stream that owns the acquired buffer.
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Returns an empty wrapper instead of throwing when no stream opens or the format is not
// recognised from the bytes. The const_cast only satisfies FreeImage_OpenMemory's signature; the
// stream is only read here.
CFreeImageBitmap Decode(const std::string& bytes) {
    const Memory memory(
        FreeImage_OpenMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                             static_cast<DWORD>(bytes.size())));
    CFreeImageBitmap result;
    if (!memory)
        return result;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
    if (format == FIF_UNKNOWN)
        return result;
    FIBITMAP* bitmap = FreeImage_LoadFromMemory(format, memory.get(), 0);
    result.Attach(bitmap);
    return result;
}

// Puts an APP1 segment right after the SOI marker. The TIFF part is 8 + 2 + 12 + 4 = 26 bytes, the
// "Exif\0\0" block 32, and the length field 34, since it counts its own two bytes.
std::string WithExifOrientation(const std::string& jpeg, std::uint16_t orientation) {
    // Big-endian TIFF header, one IFD with one SHORT entry, no next IFD.
    std::string tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    AppendBigEndian16(tiff, 1);      // entry count
    AppendBigEndian16(tiff, 0x0112); // Orientation
    AppendBigEndian16(tiff, 3);      // SHORT
    // The entry's count field, 1, as a 32-bit big-endian value.
    tiff += std::string("\x00\x00\x00\x01", 4);
    // A SHORT fills the first half of the 4-byte value field; the next line pads the rest.
    AppendBigEndian16(tiff, orientation);
    AppendBigEndian16(tiff, 0);
    tiff += std::string(4, '\0'); // next IFD

    std::string segment("\xFF\xE1", 2);
    const std::string exif = std::string("Exif\0\0", 6) + tiff;
    AppendBigEndian16(segment, static_cast<unsigned>(exif.size() + 2));
    segment += exif;
    if (jpeg.size() < 2 || jpeg.compare(0, 2, "\xFF\xD8") != 0)
        throw std::runtime_error("not a JPEG");
    return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// Reads the old box size from bytes 2 and 3 only, which is why bytes 0 and 1 must be zero. The new
// box is "ftyp", the major brand, a zero minor version and the compatible brands. For example,
// major "heic" with {"mif1", "heic"} gives a 20-byte body and a size of 24.
std::string WithFileTypeBrands(const std::string& heif, const std::string& major,
                               const std::vector<std::string>& compatible) {
    if (heif.size() < 8 || heif.compare(4, 4, "ftyp") != 0)
        throw std::runtime_error("not an ISO file");
    const std::size_t oldSize = static_cast<std::size_t>(static_cast<unsigned char>(heif[2])) << 8 |
                                static_cast<unsigned char>(heif[3]);
    std::string box = "ftyp" + major + std::string(4, '\0');
    for (const std::string& brand : compatible)
        box += brand;
    std::string sized;
    AppendBigEndian16(sized, 0);
    AppendBigEndian16(sized, static_cast<unsigned>(box.size() + 4));
    // Bounds the old size by the input and the new size by 16 bits, and requires a 4-byte major
    // brand, before anything is spliced.
    if (heif.compare(0, 2, std::string(2, '\0')) != 0 || oldSize > heif.size() ||
        major.size() != 4 || box.size() + 4 > 0xFFFF)
        throw std::runtime_error("brands that do not fit a file type box");
    // Everything after the old box follows unchanged.
    return sized + box + heif.substr(oldSize);
}

} // namespace picture_making

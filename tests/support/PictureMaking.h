#pragma once

#include "characters/pictures/FreeImageBitmap.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Pictures made by the codec itself for the picture tests, so no binary fixture is needed.
namespace picture_making {

struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& pixel);

// The colour of the pixel at column x, row y counted from the top.
using PixelFunction = std::function<Rgba(unsigned x, unsigned y)>;

// A 24 or 32-bit picture (alpha is kept only at 32 bits), or an 8-bit grey one of the red.
characters::CFreeImageBitmap MakePicture(unsigned width, unsigned height, unsigned bitsPerPixel,
                                         const PixelFunction& pixel);
// One colour everywhere: compresses to almost nothing as PNG, so JPEG never beats it.
characters::CFreeImageBitmap MakeFlat(unsigned width, unsigned height, unsigned bitsPerPixel,
                                      Rgba colour = {.r = 90, .g = 140, .b = 200, .a = 255});
// Random colours: as PNG far bigger than as JPEG, like a photo.
characters::CFreeImageBitmap MakeNoise(unsigned width, unsigned height, unsigned bitsPerPixel,
                                       unsigned seed = 1);
// An 8-bit palettized picture of the indices `index(x, y)`, palette entries of distinct
// colours; `transparentIndex` (when not negative) is the one transparent entry.
characters::CFreeImageBitmap
MakePalettized(unsigned width, unsigned height,
               const std::function<std::uint8_t(unsigned, unsigned)>& index, int transparentIndex);

// The pixel at column x, row y from the top. 8-bit pictures give their stored byte in r, g, b.
Rgba PixelAt(const characters::CFreeImageBitmap& picture, unsigned x, unsigned y);

// Writes an animated GIF of `frames` palettized frames of the size given, each of other colours.
void SaveAnimatedGif(unsigned frames, unsigned width, unsigned height, const std::wstring& path);

// Writes the picture with the codec; raises when the codec refuses.
void Save(const characters::CFreeImageBitmap& picture, FREE_IMAGE_FORMAT format,
          const std::wstring& path, int flags = 0);
// Encodes straight with the codec, with exactly these flags.
std::string Encode(const characters::CFreeImageBitmap& picture, FREE_IMAGE_FORMAT format,
                   int flags);
// Decodes bytes, format by content, default flags; an empty object when they do not decode.
characters::CFreeImageBitmap Decode(const std::string& bytes);

// The JPEG with an Exif segment holding only the Orientation tag inserted after its SOI marker.
std::string WithExifOrientation(const std::string& jpeg, std::uint16_t orientation);

// The HEIF or AVIF file with its file type box (its first box) made anew of these brands, minor
// version 0. With as many compatible brands as before, every offset in the file stays as it was,
// and the file decodes as before.
std::string WithFileTypeBrands(const std::string& heif, const std::string& major,
                               const std::vector<std::string>& compatible);

} // namespace picture_making

/*
 * Writes gradient pictures to a scratch folder as JPEG, BMP, GIF or PNG through the picture_making
 * helpers, and reads a file's width and height back with FreeImage without decoding its pixels.
 * WritePicture creates any missing folders first; ReadPictureSize gives an empty size when the
 * type is unknown or loading fails.
 */
#include "support/Pictures.h"

#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"

#include <FreeImage.h>
#include <boost/filesystem/operations.hpp>
#include <memory>
#include <stdexcept>

namespace testing_support {

namespace {

// Lets unique_ptr release FreeImage bitmaps with FreeImage_Unload when a Bitmap leaves scope.
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// Smooth gradients, so JPEG and deflate behave as they do on photos.
characters::CFreeImageBitmap Gradient(unsigned width, unsigned height, bool alpha) {
    // Maps 0 to length - 1 onto 0 to 255: for width 5, x = 2 gives 127; a length of 1 divides by
    // 1.
    const auto ramp = [](unsigned at, unsigned length) {
        return static_cast<std::uint8_t>(at * 255 / (length > 1 ? length - 1 : 1));
    };
    return picture_making::MakePicture(width, height, alpha ? 32 : 24, [&](unsigned x, unsigned y) {
        return picture_making::Rgba{.r = ramp(x, width),
                                    .g = ramp(y, height),
                                    .b = static_cast<std::uint8_t>((x + y) & 0xFF),
                                    .a = alpha ? ramp(x, width) : std::uint8_t{255}};
    });
}

} // namespace

std::wstring WritePicture(const ScratchFolder& folder, const std::wstring& relative, unsigned width,
                          unsigned height, const std::string& format, bool transparent) {
    const std::wstring path = folder / relative;
    boost::filesystem::create_directories(characters::ToPath(path).parent_path());
    // Only PNG gets the 32-bit picture with alpha; every other format gets 24 bits.
    characters::CFreeImageBitmap picture = Gradient(width, height, transparent && format == "png");
    if (format == "jpg") {
        picture_making::Save(picture, FIF_JPEG, path, 90);
    } else if (format == "bmp") {
        picture_making::Save(picture, FIF_BMP, path);
    } else if (format == "gif") {
        // Wu quantization reduces the 24-bit picture to an 8-bit palette for GIF.
        FIBITMAP* quantized = FreeImage_ColorQuantize(picture.Get(), FIQ_WUQUANT);
        if (!quantized)
            throw std::runtime_error("quantize test picture");
        picture.Attach(quantized);
        if (transparent) {
            // Entry 0 fully transparent and all others opaque, so pixels quantized to index 0
            // become see-through.
            BYTE table[256];
            std::fill(std::begin(table), std::end(table), BYTE{255});
            table[0] = 0;
            FreeImage_SetTransparencyTable(picture.Get(), table, 256);
        }
        picture_making::Save(picture, FIF_GIF, path);
    } else {
        // Any other format string, png included, is written as PNG.
        picture_making::Save(picture, FIF_PNG, path);
    }
    return path;
}

PictureSize ReadPictureSize(const std::wstring& path) {
    const std::string native = characters::ToUtf8(path);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(native.c_str(), 0);
    if (fif == FIF_UNKNOWN)
        return {};
    // FIF_LOAD_NOPIXELS reads only the header, enough for the size.
    Bitmap bitmap(FreeImage_Load(fif, native.c_str(), FIF_LOAD_NOPIXELS));
    if (!bitmap)
        return {};
    return {FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get())};
}

} // namespace testing_support

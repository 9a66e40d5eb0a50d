/*
 * Converts a finished float canvas into FreeImage bitmaps, writes them as files, and wraps a
 * generator's main. ToBitmap is the one conversion step. Save writes its result as it is, while
 * SaveTransparentGif takes it with alpha, flattens it to straight 24-bit colour, quantizes it and
 * marks the barely covered pixels transparent. RunGenerator brackets the drawing with
 * FreeImage_Initialise and FreeImage_DeInitialise, so the other functions are meant to run inside
 * its `draw` callback.
 */
#include "resources/drawing/PictureFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string>

namespace drawing {

BYTE ToByte(float v) {
    // Clamping first keeps out-of-range values from wrapping in the cast, and rounding maps the
    // midpoint up: 0.5 gives lround(127.5), which is 128.
    return static_cast<BYTE>(std::lround(Clamp01(v) * 255));
}

Bitmap ToBitmap(const Canvas& canvas, bool alpha) {
    Bitmap bitmap(FreeImage_Allocate(canvas.Width(), canvas.Height(), alpha ? 32 : 24));
    if (!bitmap)
        throw std::runtime_error("allocate picture");
    const unsigned step = alpha ? 4 : 3;
    for (int y = 0; y < canvas.Height(); ++y) {
        // FreeImage keeps the bottom row first.
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), canvas.Height() - 1 - y);
        for (int x = 0; x < canvas.Width(); ++x) {
            const float* p = canvas.Pixel(x, y);
            // Rows are packed 3 or 4 bytes per pixel, and the FI_RGBA_* constants give each
            // channel's byte position within a pixel.
            BYTE* out = row + static_cast<unsigned>(x) * step;
            const float a = p[3];
            // Dividing premultiplied colour by its coverage gives the straight colour: red 0.3 at
            // alpha 0.5 becomes 0.6, which is byte 153. Fully transparent pixels keep the factor
            // 1, so nothing is divided by zero. Without alpha, the premultiplied values are
            // written unchanged.
            const float unmultiply = alpha && a > 0 ? 1 / a : 1;
            out[FI_RGBA_RED] = ToByte(p[0] * unmultiply);
            out[FI_RGBA_GREEN] = ToByte(p[1] * unmultiply);
            out[FI_RGBA_BLUE] = ToByte(p[2] * unmultiply);
            if (alpha)
                out[FI_RGBA_ALPHA] = ToByte(a);
        }
    }
    return bitmap;
}

void Save(const Bitmap& bitmap, const std::filesystem::path& path, FREE_IMAGE_FORMAT format,
          int flags) {
    std::filesystem::create_directories(path.parent_path());
    if (!FreeImage_Save(format, bitmap.get(), path.string().c_str(), flags))
        throw std::runtime_error("save " + path.string());
    std::printf("%s\n", path.string().c_str());
}

void SaveTransparentGif(const Canvas& canvas, const std::filesystem::path& path) {
    // Quantize the unblended colours, so that edges carry no halo of any background.
    const Bitmap straight(FreeImage_ConvertTo24Bits(ToBitmap(canvas, true).get()));
    if (!straight)
        throw std::runtime_error("convert picture");
    // Asking for only 255 colours keeps the quantized pixels below index 255, which frees that
    // last palette entry for transparency.
    Bitmap indexed(FreeImage_ColorQuantizeEx(straight.get(), FIQ_WUQUANT, 255));
    if (!indexed)
        throw std::runtime_error("quantize picture");
    const BYTE transparentIndex = 255;
    RGBQUAD* palette = FreeImage_GetPalette(indexed.get());
    palette[transparentIndex] = RGBQUAD{255, 255, 255, 0};
    for (int y = 0; y < canvas.Height(); ++y) {
        BYTE* row = FreeImage_GetScanLine(indexed.get(), canvas.Height() - 1 - y);
        // Coverage under one half becomes the transparent index. The image is 8-bit after
        // quantizing, so row[x] addresses one byte per pixel.
        for (int x = 0; x < canvas.Width(); ++x)
            if (canvas.Pixel(x, y)[3] < 0.5f)
                row[x] = transparentIndex;
    }
    BYTE table[256];
    // Every entry stays fully opaque except the transparent index. The table covers all 256
    // palette entries.
    std::fill(std::begin(table), std::end(table), BYTE{255});
    table[transparentIndex] = 0;
    FreeImage_SetTransparencyTable(indexed.get(), table, 256);
    Save(indexed, path, FIF_GIF, 0);
}

int RunGenerator(int argc, char* argv[], const char* program,
                 const std::function<void(const std::filesystem::path& folder)>& draw) {
    // Anything other than exactly one argument after the program name prints the usage and returns
    // 2, before FreeImage is touched.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", program);
        return 2;
    }
    FreeImage_Initialise(TRUE);
    int status = 0;
    // Only std::exception failures are caught here. The message goes to stderr, the status becomes
    // 1, and FreeImage is still shut down afterwards.
    try {
        draw(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    FreeImage_DeInitialise();
    return status;
}

} // namespace drawing

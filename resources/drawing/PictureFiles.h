#pragma once

// Turning a drawn canvas into picture files.

#include "resources/drawing/Drawing.h"

#include <FreeImage.h>
#include <filesystem>
#include <functional>
#include <memory>

namespace drawing {

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

BYTE ToByte(float v);

// The canvas as a FreeImage picture. With alpha, colours are stored unpremultiplied as PNG
// wants them; without, the canvas must be opaque already (a background was painted).
Bitmap ToBitmap(const Canvas& canvas, bool alpha);

// Creates the folder as needed and prints the path, so a run lists what it wrote.
void Save(const Bitmap& bitmap, const std::filesystem::path& path,
          FREE_IMAGE_FORMAT format = FIF_PNG, int flags = PNG_Z_BEST_COMPRESSION);

// A palettized GIF: pixels at least half covered keep their own colour (quantized to 255
// colours), the rest become the one transparent palette entry, as GIF can only do on or off.
void SaveTransparentGif(const Canvas& canvas, const std::filesystem::path& path);

// The whole of a generator's main: takes the one FOLDER argument, keeps FreeImage initialised
// while `draw` writes into it, and reports a failure on stderr with exit status 1.
int RunGenerator(int argc, char* argv[], const char* program,
                 const std::function<void(const std::filesystem::path& folder)>& draw);

} // namespace drawing

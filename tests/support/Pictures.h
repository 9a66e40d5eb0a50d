#pragma once

#include <string>

namespace testing_support {

class ScratchFolder;

// Writes a picture with smooth colour gradients (so JPEG and deflate behave as on photos) and
// returns its wide path. `format` is "png", "jpg", "bmp" or "gif" (GIF is palettized and then
// has colour 0 transparent when `transparent`); a transparent PNG gets an alpha ramp.
std::wstring WritePicture(const ScratchFolder& folder, const std::wstring& relative, unsigned width,
                          unsigned height, const std::string& format = "png",
                          bool transparent = false);

// Width and height of a picture file as FreeImage decodes it; {0, 0} when it does not decode.
struct PictureSize {
    unsigned width = 0;
    unsigned height = 0;
    bool operator==(const PictureSize&) const = default;
};
PictureSize ReadPictureSize(const std::wstring& path);

} // namespace testing_support

#pragma once

#include "characters/export/ExportSettings.h"

#include <QImage>
#include <QSize>
#include <cstdint>
#include <exception>
#include <string>

namespace characters {
class CCancelFlag;
}

// One picture of a pose ready to be shown beside the list: as a package will hold it, or the
// file it comes from.
struct PreviewPicture {
    // The package holds the file's own bytes (and those of the mask beside it); false when the
    // picture is re-encoded as JPEG.
    bool kept = true;
    // A ".mask" entry goes with it, for its transparency.
    bool masked = false;
    // The JPEG quality of a re-encoded picture.
    int quality = 0;
    // The picture's size in pixels, upright, before any scaling for the screen.
    QSize size;
    // The picture and its mask: as the package stores them (deflated where the save deflates
    // them), or the files' own sizes for the original.
    std::uint64_t bytes = 0;
    // Decoded as the program decodes a picture it shows (LoadPictureForDisplay), its mask
    // applied; shrunk once, smoothly, to fit the cap when larger. Null when it does not decode.
    QImage image;
    // What the decoder failed with, when it said so; with a null image and no failure the screen's
    // decoder simply could not read it.
    std::exception_ptr failure;
};

// The pose picture at `picturePath` as a save with `settings` would store it: prepared by the
// save's own steps (characters::PreparePicture), its entries written under their names into a
// private folder made in `scratchFolder` and read back from there as a picture of an opened
// package is, and the folder removed again. `cap` bounds the image held (device pixels).
// Failures to prepare the picture propagate as PreparePicture's do, and so does CCancelled once
// `cancel` (may be null) is set; a failure to decode what was prepared is kept in the result.
PreviewPicture PreviewStored(const std::wstring& picturePath,
                             const characters::ExportSettings& settings,
                             const std::wstring& scratchFolder, const QSize& cap,
                             const characters::CCancelFlag* cancel);

// The file at `picturePath` itself, with the mask beside it if any, decoded at no more than
// `cap` (a large JPEG at a fraction of its size). Never throws but CCancelled.
PreviewPicture PreviewOriginal(const std::wstring& picturePath, const QSize& cap,
                               const characters::CCancelFlag* cancel);

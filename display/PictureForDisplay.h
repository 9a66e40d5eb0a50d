#pragma once

#include "characters/pictures/MemoryBudget.h"

#include <QImage>
#include <string>

class QImageReader;

namespace characters {
class CFreeImageBitmap;
}

// A picture ready to be drawn scaled. A picture with a ".mask" beside it is decoded with the
// picture codec and shown with the mask as its alpha; any other picture is decoded by Qt, a
// HEIF, AVIF, WebP or TIFF picture through the program's own decoders (CDecoderImageHandler).
// Raises std::runtime_error when a masked picture or its mask cannot be used; an unmasked file that
// Qt cannot decode gives a null image instead, for the caller to judge. Either way the format is
// told by the file's content, not its name, and a photo noted as taken sideways is shown upright,
// as it will be in a package. Decoding waits for room in the process's memory budget.
QImage LoadPictureForDisplay(const std::wstring& path);

// Points `reader` at the picture at `path` the way every picture shown is read: the format told
// by the content, a photo noted as taken sideways turned upright, and room for large photos.
// Only pictures that characters::CheckPicture lets through, and whose size as the decoder reads
// it is within the same limit, can be read; for anything else canRead() is false and read()
// gives a null image, and no decoder has seen the file beyond its header.
void PreparePictureReader(QImageReader& reader, const std::wstring& path);

// Room in the process's memory budget for decoding the picture at `path` for the screen at
// 1/`scale` of its size, waited for when others take it (characters::CMemoryBudget). Nothing for
// a file that is no picture. LoadPictureForDisplay takes its own.
characters::CMemoryReservation ReserveDecodeRoom(const std::wstring& path, unsigned scale = 1);

// The image in sRGB, as packages store pictures and as the screen is drawn: one decoded with a
// colour space of its own (a phone's Display P3, an Adobe RGB photo) is converted, the same way
// the save converts it; any other is left as it is. Done before the image is scaled or drawn.
QImage InScreenColours(QImage image);

// The picture as a 32-bit ARGB image (not premultiplied), rows top to bottom, in the colour
// space of the picture's ICC profile where it carries one.
QImage CreateDisplayImage(const characters::CFreeImageBitmap& picture);

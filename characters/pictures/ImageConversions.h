#pragma once

#include "characters/pictures/FreeImageBitmap.h"

#include <ostream>

namespace characters {

class CCancelFlag;

// Any decodable picture as an ordinary bitmap of 8 bits per channel: 16-bit grey keeps its
// levels, each the nearest of 256; the other wider types (48 and 64-bit colour, floating point)
// are scaled linearly into 8 bits.
CFreeImageBitmap ToStandardBitmap(const CFreeImageBitmap& picture);

// Alpha and palette transparency are dropped, not blended: every pixel keeps its own colour.
CFreeImageBitmap To24Bits(const CFreeImageBitmap& picture);

// Pictures without transparency get an opaque alpha; palettized ones the alpha of their
// transparency table.
CFreeImageBitmap To32Bits(const CFreeImageBitmap& picture);

// The picture resampled with the box filter: the same pixels, resolution and metadata as
// Rescale(width, height, FILTER_BOX). Colour pictures of 8 bits per channel are filtered row by
// row here, never holding the codec's half-filtered copy of the whole picture, which saves both
// the memory and the time that copy takes; other pictures go through the codec. Raises
// "rescale" for sizes below 1. The rows filtered here check `cancel` (may be null) and throw
// CCancelled once it is set.
CFreeImageBitmap RescaleBox(const CFreeImageBitmap& picture, int width, int height,
                            const CCancelFlag* cancel = nullptr);

// Encodes the picture as a plain JPEG without metadata: no chroma subsampling, optimised
// Huffman tables, `quality` in percent. Every write checks `cancel` (may be null) and throws
// CCancelled once it is set.
void SaveJpeg(const CFreeImageBitmap& picture, std::ostream& output, int quality,
              const CCancelFlag* cancel = nullptr);

// The encoder flags SaveJpeg uses for a quality in percent.
int JpegFlags(int quality) noexcept;

} // namespace characters

#pragma once

#include "characters/pictures/FreeImageBitmap.h"

#include <span>

namespace characters {

class CCancelFlag;
struct PictureHeader;

// Decodes a WebP file the gate let through (`header`, read from the same bytes) with its own
// library: a still picture, or the first frame of an animation as it shows on its canvas. 24 bits,
// or 32 where the file has alpha; upright as its Exif orientation says; with its ICC profile.
// A file that ends early raises CPictureRefusal::EndsEarly, any other fault Damaged, as does a
// picture larger than its header. Checks `cancel` (may be null) between parts of the data and
// throws CCancelled.
CFreeImageBitmap DecodeWebp(std::span<const unsigned char> bytes, const PictureHeader& header,
                            const CCancelFlag* cancel);

} // namespace characters

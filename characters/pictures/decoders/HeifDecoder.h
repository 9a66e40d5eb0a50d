#pragma once

#include "characters/pictures/FreeImageBitmap.h"

#include <span>

namespace characters {

class CCancelFlag;
struct PictureHeader;

// Decodes the primary image of a HEIF or AVIF file the gate let through (`header`, read from the
// same bytes) with its own library, tiles of a grid put together: 24 bits, or 32 where it has
// alpha, wider samples brought to 8 bits. The library turns and mirrors it upright as its
// properties say; Exif inside the file is not applied again. It carries the file's ICC profile,
// or one made from the file's colour primaries and transfer function where it has those only
// (none for sRGB or where they are not given). A file that ends early raises
// CPictureRefusal::EndsEarly, any other fault Damaged, as does a picture larger than its header.
// The library cannot stop in the middle of an image: `cancel` (may be null) is checked before
// and after decoding, and throws CCancelled.
CFreeImageBitmap DecodeHeif(std::span<const unsigned char> bytes, const PictureHeader& header,
                            const CCancelFlag* cancel);

} // namespace characters

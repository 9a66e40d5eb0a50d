#pragma once

#include "characters/pictures/FreeImageBitmap.h"

#include <cstdint>

namespace characters {

// The picture turned upright from how it is stored, for an Exif or TIFF orientation (1 to 8: 1
// as stored, 2 mirrored, 3 turned half round, 4 upside down mirrored, 5 to 8 the same on their
// side, swapping width and height). Decoders that leave the turn to their caller (WebP, TIFF)
// go through it, so that a photo comes out the way a JPEG with the same note does. A picture of
// 24 or 32 bits; any other orientation leaves it as it is.
CFreeImageBitmap TurnUpright(const CFreeImageBitmap& stored, std::uint16_t orientation);

} // namespace characters

#pragma once

#include "characters/pictures/FreeImageBitmap.h"

namespace characters {

class CCancelFlag;
class IFreeImageIO;
struct PictureHeader;

// Decodes the first page of a TIFF file the gate let through (`header`, read from the same file)
// with its own library, read through `source`: 24 bits, or 32 where it has alpha, samples of any
// depth brought to 8 bits, turned upright as its Orientation tag says, with its ICC profile. The
// library's errors and warnings go to handlers of our own, never to the terminal. A strip or tile
// that ends early raises CPictureRefusal::EndsEarly, any other error Damaged, as does a picture
// larger than its header. Checks `cancel` (may be null) between bands of rows and throws
// CCancelled; a failure of `source` itself reaches the caller unchanged.
CFreeImageBitmap DecodeTiff(IFreeImageIO& source, const PictureHeader& header,
                            const CCancelFlag* cancel);

} // namespace characters

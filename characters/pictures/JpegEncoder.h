#pragma once

#include "characters/pictures/FreeImageBitmap.h"

#include <ostream>

namespace characters {

class CCancelFlag;

// Writes the JPEG of a picture the save re-encodes, from its colour pixels as they go into the
// package (fitted, transparency split off), at a quality of its choosing: the settings' own,
// unless a size limit searches for a lower one (CQualitySearch). Called once per picture, on the
// thread preparing it.
class IJpegEncoder {
public:
    virtual ~IJpegEncoder() = default;
    // Encodes `colour` (as SaveJpeg) into `output`, at `quality` or below; returns the quality
    // used. Every write checks `cancel` (may be null) and throws CCancelled once it is set.
    virtual int Encode(const CFreeImageBitmap& colour, int quality, std::ostream& output,
                       const CCancelFlag* cancel) = 0;
};

} // namespace characters

#pragma once

#include "characters/pictures/FreeImageBitmap.h"

#include <span>
#include <string>
#include <vector>

namespace characters {

class CCancelFlag;

// Pictures go into a package as sRGB, the colours every reader of packages assumes: a JPEG the
// save encodes carries no profile. A picture made for another colour space (a phone's Display
// P3, Adobe RGB) keeps its look only when its pixels are converted from its ICC profile.

// The ICC profile a decoder attached to the picture, as bytes; empty when it carries none.
std::vector<unsigned char> ColourProfileOf(const CFreeImageBitmap& picture);

// The same for a picture decoded from the file at `path`: the codec's PNG decoder attaches no
// profile, so a PNG's is read from its file (its iCCP chunk, which comes before the pixels).
// Empty when there is none, and for one that cannot be read or unpacked.
std::vector<unsigned char> ColourProfileOf(const CFreeImageBitmap& picture,
                                           const std::wstring& path);

// Converts the picture's colours from `profile` (an ICC profile's bytes, as ColourProfileOf
// gives them) to sRGB, alpha untouched, and drops any profile the picture itself carries, so
// that it is encoded as sRGB. A picture of another layout than 24 or 32 bits is first made one
// of those (32 when it has transparency). Nothing is converted for an empty profile, for an
// sRGB one, and for one that is broken or describes no RGB colours (a grey or CMYK profile
// attached to a picture that the decoder made RGB): such a profile is ignored rather than fail
// the save, and the picture's values are taken as sRGB, as they always were. Checks `cancel`
// (may be null) between rows, throwing CCancelled.
void ConvertToSrgb(CFreeImageBitmap& picture, std::span<const unsigned char> profile,
                   const CCancelFlag* cancel = nullptr);

} // namespace characters

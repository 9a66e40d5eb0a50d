/*
 * Builds the upright picture pixel by pixel. Each upright pixel (u, v), counted from the top, is
 * mapped to a stored pixel (x, y) by the orientation, and its 3 or 4 bytes are copied; the ICC
 * profile is carried over. For orientation 6 and a stored 4 x 3 picture, the upright picture is 3
 * x 4. Its top-left pixel (u 0, v 0) comes from x 0, y 2: the stored bottom-left.
 */
#include "characters/pictures/Orientation.h"

#include <cstring>
#include <stdexcept>

namespace characters {

CFreeImageBitmap TurnUpright(const CFreeImageBitmap& stored, std::uint16_t orientation) {
    // This runs before the bit-depth check, so orientations 0, 1 and above 8 accept any picture
    // and still return a copy.
    if (orientation < 2 || orientation > 8)
        return stored.Clone();
    const unsigned bytes = stored.GetBPP() / 8;
    if (stored.GetBPP() != 24 && stored.GetBPP() != 32)
        throw std::logic_error("turn a picture of other than 24 or 32 bits");
    const unsigned width = stored.GetWidth();
    const unsigned height = stored.GetHeight();
    // For orientations 5 to 8 the upright width is the stored height and the reverse.
    const bool onSide = orientation >= 5;
    CFreeImageBitmap upright = CFreeImageBitmap::Allocate(onSide ? height : width,
                                                          onSide ? width : height, stored.GetBPP());
    const unsigned uprightWidth = upright.GetWidth();
    const unsigned uprightHeight = upright.GetHeight();
    // Rows counted from the top here, as the orientation counts them; the codec keeps them
    // bottom-up.
    for (unsigned v = 0; v < uprightHeight; ++v) {
        // The destination row is flipped because the codec stores rows bottom-up.
        unsigned char* out = upright.GetScanLine(static_cast<int>(uprightHeight - 1 - v));
        for (unsigned u = 0; u < uprightWidth; ++u) {
            unsigned x = u;
            unsigned y = v;
            switch (orientation) {
            case 2:
                x = width - 1 - u;
                break;
            case 3:
                x = width - 1 - u;
                y = height - 1 - v;
                break;
            case 4:
                y = height - 1 - v;
                break;
            case 5:
                x = v;
                y = u;
                break;
            case 6:
                x = v;
                y = height - 1 - u;
                break;
            case 7:
                x = width - 1 - v;
                y = height - 1 - u;
                break;
            default: // 8
                x = width - 1 - v;
                y = u;
                break;
            }
            // The source row is flipped the same way as the destination row.
            std::memcpy(out + std::size_t{u} * bytes,
                        stored.GetScanLine(static_cast<int>(height - 1 - y)) +
                            std::size_t{x} * bytes,
                        bytes);
        }
    }
    upright.SetIccProfile(stored.GetIccProfile());
    return upright;
}

} // namespace characters

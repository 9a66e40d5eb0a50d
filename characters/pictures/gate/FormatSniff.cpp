/*
 * Both overloads tell the format with the gate's own FormatOfStart.
 */
#include "characters/pictures/gate/FormatSniff.h"

#include "characters/pictures/gate/Signatures.h"

namespace characters {

// The sniff must cover a whole file type box, or brands past it go unseen.
static_assert(sniffLength == gate::maxFileTypeBox);

std::optional<PictureFormat> SniffPictureFormat(std::span<const unsigned char> start) {
    return gate::FormatOfStart(gate::AsChars(start));
}

std::optional<PictureFormat> SniffPictureFormat(const std::wstring& path) {
    return gate::FormatOfStart(gate::FileStart(path));
}

} // namespace characters

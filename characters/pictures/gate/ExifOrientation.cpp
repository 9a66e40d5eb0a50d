/*
 * Finds the Exif Orientation value. ExifOrientation checks the six-byte signature and passes the
 * rest to TiffDataOrientation, which walks the first directory in the byte order the TIFF header
 * names. An offset or entry that would run past the data gives an empty result.
 */
#include "characters/pictures/gate/FormatReaders.h"

#include <cstring>
#include <string_view>

namespace characters::gate {

std::optional<std::uint16_t> TiffDataOrientation(std::span<const unsigned char> tiff) {
    // byte order (2), 42 (2), offset of the first directory (4)
    if (tiff.size() < 8 || tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M'))
        return std::nullopt;
    const bool bigEndian = tiff[0] == 'M';
    const std::uint64_t directory = Read32(&tiff[4], bigEndian);
    // The entry count needs two bytes at the directory offset: offset 8 in 8 bytes of data is
    // refused here.
    if (directory > tiff.size() || tiff.size() - directory < 2)
        return std::nullopt;
    const unsigned entries = Read16(&tiff[directory], bigEndian);
    // Each entry: tag (2), type (2), count (4), the value or its offset (4).
    for (unsigned i = 0; i < entries; ++i) {
        const std::uint64_t entry = directory + 2 + 12 * std::uint64_t{i};
        if (entry + 12 > tiff.size())
            return std::nullopt;
        constexpr unsigned orientationTag = 0x0112;
        constexpr unsigned shortType = 3;
        if (Read16(&tiff[entry], bigEndian) == orientationTag) {
            if (Read16(&tiff[entry + 2], bigEndian) != shortType ||
                Read32(&tiff[entry + 4], bigEndian) == 0)
                return std::nullopt;
            // A single short sits in the first two bytes of the value field itself.
            return Read16(&tiff[entry + 8], bigEndian);
        }
    }
    return std::nullopt;
}

std::optional<std::uint16_t> ExifOrientation(std::span<const unsigned char> block) {
    constexpr std::string_view signature("Exif\0\0", 6);
    if (block.size() < signature.size() ||
        std::memcmp(block.data(), signature.data(), signature.size()) != 0)
        return std::nullopt;
    return TiffDataOrientation(block.subspan(signature.size()));
}

} // namespace characters::gate

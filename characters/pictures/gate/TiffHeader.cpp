#include "characters/pictures/gate/FormatReaders.h"

#include <array>

namespace characters::gate {

namespace {

// Whether the offset of the directory after the first one can be a page's: within the file
// (where its length is known) with room for the count of its entries, and neither in the header
// nor in the first directory itself, which a loop of directories would be. Where it is, the
// picture is one page of several; the pages after it are not walked.
bool IsFurtherDirectory(std::uint32_t next, std::uint64_t first, std::uint64_t firstEnd,
                        std::optional<std::uint64_t> length) {
    if (next < 8 || (next >= first && next < firstEnd))
        return false;
    return !length || (next <= *length && *length - next >= 2);
}

} // namespace

// After the byte order and the 42: the first directory, which may lie anywhere after the header
// (writers often put it after the pixels). Its first page is the picture; the decoder is held to
// the size read here. The offset that ends the directory tells whether more pages follow.
std::optional<PictureHeader> ReadTiff(CHeaderReader& reader, bool bigEndian) {
    std::array<unsigned char, 4> offset{};
    if (!reader.Read(offset.data(), offset.size()))
        return std::nullopt;
    const std::uint32_t directory = Read32(offset.data(), bigEndian);
    std::array<unsigned char, 2> count{};
    if (directory < 8 || !reader.Skip(directory - 8) || !reader.Read(count.data(), count.size()))
        return std::nullopt;
    constexpr unsigned widthTag = 256;
    constexpr unsigned lengthTag = 257;
    constexpr unsigned orientationTag = 274;
    constexpr unsigned shortType = 3;
    constexpr unsigned longType = 4;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint16_t orientation = 1;
    const unsigned entries = Read16(count.data(), bigEndian);
    for (unsigned i = 0; i < entries; ++i) {
        // tag (2), type (2), count (4), the value or its offset (4)
        std::array<unsigned char, 12> entry{};
        if (!reader.Read(entry.data(), entry.size()))
            return std::nullopt;
        const unsigned type = Read16(&entry[2], bigEndian);
        if (Read32(&entry[4], bigEndian) != 1 || (type != shortType && type != longType))
            continue;
        const std::uint32_t value =
            type == shortType ? Read16(&entry[8], bigEndian) : Read32(&entry[8], bigEndian);
        // The decoder takes the first of a tag written twice.
        const unsigned tag = Read16(&entry[0], bigEndian);
        if (tag == widthTag && width == 0)
            width = value;
        else if (tag == lengthTag && height == 0)
            height = value;
        else if (tag == orientationTag && type == shortType)
            orientation = value >= 1 && value <= 8 ? static_cast<std::uint16_t>(value) : 1;
    }
    std::optional<PictureHeader> header = Sized(PictureFormat::tiff, width, height);
    if (!header)
        return header;
    header->orientation = orientation;
    // A directory without the offset of the next is the decoder's to judge, as it was before
    // pages were counted.
    std::array<unsigned char, 4> next{};
    if (reader.Read(next.data(), next.size()) &&
        IsFurtherDirectory(Read32(next.data(), bigEndian), directory,
                           directory + 2 + 12 * std::uint64_t{entries} + 4, reader.Length()))
        header->frames = 2;
    return header;
}

} // namespace characters::gate

#include "characters/pictures/gate/FormatReaders.h"

#include <array>
#include <cstring>

namespace characters::gate {

namespace {

// After the image header's size: the rest of it, then every chunk up to the end chunk.
PictureCondition PngEnd(CHeaderReader& reader) {
    // bit depth, colour type, compression, filter, interlace (5), the header's checksum (4)
    if (!reader.Skip(9))
        return PictureCondition::endsEarly;
    for (;;) {
        // length (4), type (4)
        std::array<unsigned char, 8> chunk{};
        if (!reader.Read(chunk.data(), chunk.size()))
            return PictureCondition::endsEarly;
        const std::uint32_t length = BigEndian32(&chunk[0]);
        if (length > 0x7FFFFFFFu)
            return PictureCondition::damaged;
        if (std::memcmp(&chunk[4], "IEND", 4) == 0)
            return PictureCondition::whole;
        // the data, then its checksum
        if (!reader.Skip(std::uint64_t{length} + 4))
            return PictureCondition::endsEarly;
    }
}

} // namespace

// After the signature: the first chunk must be the image header.
std::optional<PictureHeader> ReadPng(CHeaderReader& reader) {
    // length (4), type (4), width (4), height (4)
    std::array<unsigned char, 16> chunk{};
    if (!reader.Read(chunk.data(), chunk.size()))
        return std::nullopt;
    if (BigEndian32(&chunk[0]) != 13 || std::memcmp(&chunk[4], "IHDR", 4) != 0)
        return std::nullopt;
    const std::uint32_t width = BigEndian32(&chunk[8]);
    const std::uint32_t height = BigEndian32(&chunk[12]);
    // The format keeps sizes below 2^31.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return std::nullopt;
    std::optional<PictureHeader> header = Sized(PictureFormat::png, width, height);
    if (header)
        header->condition = PngEnd(reader);
    return header;
}

} // namespace characters::gate

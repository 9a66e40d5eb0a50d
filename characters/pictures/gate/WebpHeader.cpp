#include "characters/pictures/gate/FormatReaders.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace characters::gate {

namespace {

// The largest chunk of Exif data read for its orientation; the block of a camera is a few
// kilobytes with its thumbnail.
constexpr std::uint64_t maxExifChunk = std::uint64_t{1} << 20;

} // namespace

// After "RIFF", its size and "WEBP": the chunks up to the end of the RIFF form. The size is the
// canvas of an extended file, else that of its one bitstream.
std::optional<PictureHeader> ReadWebp(CHeaderReader& reader, std::uint32_t formSize) {
    if (formSize < 4)
        return std::nullopt;
    std::uint64_t left = formSize - 4;
    std::optional<PictureHeader> header;
    std::uint32_t frames = 0;
    bool animated = false;
    std::uint16_t orientation = 1;
    PictureCondition condition = PictureCondition::whole;
    while (left > 0) {
        // type (4), size (4), the data padded to an even length
        std::array<unsigned char, 8> chunk{};
        if (left < chunk.size()) {
            condition = PictureCondition::damaged;
            break;
        }
        if (!reader.Read(chunk.data(), chunk.size())) {
            condition = PictureCondition::endsEarly;
            break;
        }
        const std::uint64_t size = static_cast<std::uint32_t>(LittleEndian32(&chunk[4]));
        const std::uint64_t padded = size + (size & 1);
        left -= chunk.size();
        if (padded > left) {
            condition = PictureCondition::damaged;
            break;
        }
        left -= padded;
        const std::string_view type(reinterpret_cast<const char*>(chunk.data()), 4);
        std::array<unsigned char, 10> data{};
        std::uint64_t read = 0;
        if (type == "VP8X" && !header && size >= 10) {
            // flags (1), reserved (3), canvas width - 1 (3), canvas height - 1 (3)
            read = 10;
            if (!reader.Read(data.data(), read))
                return header;
            animated = (data[0] & 0x02) != 0;
            header = Sized(PictureFormat::webp, std::uint64_t{LittleEndian24(&data[4])} + 1,
                           std::uint64_t{LittleEndian24(&data[7])} + 1);
        } else if (type == "VP8 " && !header && size >= 10) {
            // frame tag (3), start code (3), width and height (2 each, 14 bits and a scale)
            read = 10;
            if (!reader.Read(data.data(), read))
                return header;
            if (data[3] != 0x9D || data[4] != 0x01 || data[5] != 0x2A)
                return std::nullopt;
            header = Sized(PictureFormat::webp, LittleEndian16(&data[6]) & 0x3FFFu,
                           LittleEndian16(&data[8]) & 0x3FFFu);
        } else if (type == "VP8L" && !header && size >= 5) {
            // signature (1), width - 1 and height - 1 (14 bits each), alpha, version
            read = 5;
            if (!reader.Read(data.data(), read))
                return header;
            if (data[0] != 0x2F)
                return std::nullopt;
            const std::uint32_t bits = static_cast<std::uint32_t>(LittleEndian32(&data[1]));
            header = Sized(PictureFormat::webp, (bits & 0x3FFFu) + 1, (bits >> 14 & 0x3FFFu) + 1);
        } else if (type == "ANMF") {
            ++frames;
        } else if (type == "EXIF" && size <= maxExifChunk) {
            std::vector<unsigned char> exif(static_cast<std::size_t>(size));
            read = size;
            if (!reader.Read(exif.data(), exif.size())) {
                condition = PictureCondition::endsEarly;
                break;
            }
            // Writers disagree on whether the chunk starts with Exif's own signature.
            std::optional<std::uint16_t> tag = ExifOrientation(exif);
            if (!tag)
                tag = TiffDataOrientation(exif);
            if (tag)
                orientation = *tag >= 1 && *tag <= 8 ? *tag : 1;
        }
        if (!reader.Skip(padded - read)) {
            condition = PictureCondition::endsEarly;
            break;
        }
    }
    if (!header)
        return header;
    header->condition = condition;
    header->orientation = orientation;
    header->frames = animated ? std::max<std::uint32_t>(frames, 1) : 1;
    return header;
}

} // namespace characters::gate

#include "characters/pictures/gate/FormatReaders.h"

#include <algorithm>
#include <array>
#include <limits>

namespace characters::gate {

namespace {

bool SkipSubBlocks(CHeaderReader& reader) {
    for (;;) {
        const int length = reader.Get();
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        if (!reader.Skip(static_cast<std::size_t>(length)))
            return false;
    }
}

// After a frame's position and size: its flags, colour table and data, then every block up to
// the trailer. Each further frame met on the way counts in `frames`.
PictureCondition GifEnd(CHeaderReader& reader, std::uint32_t& frames) {
    for (;;) {
        // flags (1), the local colour table, the code size (1), the data sub-blocks
        const int flags = reader.Get();
        if (flags < 0 || ((flags & 0x80) != 0 && !reader.Skip(3u << ((flags & 0x07) + 1))) ||
            reader.Get() < 0 || !SkipSubBlocks(reader))
            return PictureCondition::endsEarly;
        for (bool nextFrame = false; !nextFrame;) {
            const int block = reader.Get();
            if (block < 0)
                return PictureCondition::endsEarly;
            if (block == 0x3B)
                return PictureCondition::whole;
            if (block == 0x21) { // extension: its label, then data sub-blocks
                if (reader.Get() < 0 || !SkipSubBlocks(reader))
                    return PictureCondition::endsEarly;
            } else if (block == 0x2C) { // the next frame's left, top, width, height
                if (!reader.Skip(8))
                    return PictureCondition::endsEarly;
                if (frames < std::numeric_limits<std::uint32_t>::max())
                    ++frames;
                nextFrame = true;
            } else {
                return PictureCondition::damaged;
            }
        }
    }
}

} // namespace

// After "GIF87a" or "GIF89a": the logical screen, then the blocks up to the first frame.
std::optional<PictureHeader> ReadGif(CHeaderReader& reader) {
    // width (2), height (2), flags (1), background (1), aspect (1)
    std::array<unsigned char, 7> screen{};
    if (!reader.Read(screen.data(), screen.size()))
        return std::nullopt;
    if ((screen[4] & 0x80) != 0 && !reader.Skip(3u << ((screen[4] & 0x07) + 1)))
        return std::nullopt;
    for (;;) {
        const int block = reader.Get();
        if (block == 0x21) { // extension: its label, then data sub-blocks
            if (reader.Get() < 0 || !SkipSubBlocks(reader))
                return std::nullopt;
        } else if (block == 0x2C) { // the first frame: left, top, width, height
            std::array<unsigned char, 8> frame{};
            if (!reader.Read(frame.data(), frame.size()))
                return std::nullopt;
            const std::uint64_t width = LittleEndian16(&frame[4]);
            const std::uint64_t height = LittleEndian16(&frame[6]);
            if (width == 0 || height == 0)
                return std::nullopt;
            // One decoder makes the frame's own size, another the screen grown to hold the frame.
            std::optional<PictureHeader> header =
                Sized(PictureFormat::gif,
                      std::max<std::uint64_t>(LittleEndian16(&screen[0]),
                                              LittleEndian16(&frame[0]) + width),
                      std::max<std::uint64_t>(LittleEndian16(&screen[2]),
                                              LittleEndian16(&frame[2]) + height));
            if (header)
                header->condition = GifEnd(reader, header->frames);
            return header;
        } else { // the trailer, or anything else: no frame to show
            return std::nullopt;
        }
    }
}

} // namespace characters::gate

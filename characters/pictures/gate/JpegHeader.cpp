#include "characters/pictures/gate/FormatReaders.h"

#include <array>
#include <vector>

namespace characters::gate {

namespace {

// Start of frame: baseline, extended, progressive and lossless, Huffman or arithmetic coded.
bool IsFrameMarker(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The next marker, stepping over stray bytes and fill bytes before it, as the decoder does; -1 at
// the end.
int NextMarker(CHeaderReader& reader) {
    if (!reader.SkipToMarkerByte())
        return -1;
    int c = reader.Get();
    while (c == 0xFF)
        c = reader.Get();
    return c;
}

// The markers the decoder reads a length for: frames, tables, scans, restart intervals, line
// counts, application data and comments. It takes any other (a stuffed zero, a restart, and the
// reserved ones, which the codec's decoder is told to pass over) as standing alone, and goes on
// looking for a marker from the byte after it; so does the gate, or a reserved marker's "length"
// could hide scans that the decoder then runs.
bool HasLength(int marker) {
    return (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8) ||
           (marker >= 0xDA && marker <= 0xDD) || (marker >= 0xE0 && marker <= 0xEF) ||
           marker == 0xFE;
}

enum class Segment { skipped, endsEarly, damaged };

// A length below its own two bytes is no segment: one decoder stops there, another reads on from
// right after it, past what the length would have covered.
// The length of the segment's bytes after its length field, in `size`.
Segment ReadSegmentLength(CHeaderReader& reader, unsigned& size) {
    std::array<unsigned char, 2> length{};
    if (!reader.Read(length.data(), length.size()))
        return Segment::endsEarly;
    const unsigned segment = BigEndian16(length.data());
    if (segment < 2)
        return Segment::damaged;
    size = segment - 2;
    return Segment::skipped;
}

Segment SkipSegment(CHeaderReader& reader) {
    unsigned size = 0;
    if (const Segment read = ReadSegmentLength(reader, size); read != Segment::skipped)
        return read;
    return reader.Skip(size) ? Segment::skipped : Segment::endsEarly;
}

// A segment the header needs, or one to step over. Application data of the Exif kind may say
// how the picture is to be turned: a later block's tag takes the place of an earlier one's, as
// in the decoder's metadata.
Segment ReadSegment(CHeaderReader& reader, int marker, std::uint16_t& orientation) {
    if (marker != 0xE1)
        return SkipSegment(reader);
    unsigned size = 0;
    if (const Segment read = ReadSegmentLength(reader, size); read != Segment::skipped)
        return read;
    std::vector<unsigned char> block(size);
    if (!reader.Read(block.data(), block.size()))
        return Segment::endsEarly;
    if (const std::optional<std::uint16_t> tag = ExifOrientation(block))
        orientation = *tag >= 1 && *tag <= 8 ? *tag : 1;
    return Segment::skipped;
}

// The scans after the frame header, up to the end of the picture. Every scan makes the decoder
// pass over the whole picture, however few bytes it holds, and so does the last one of a file
// cut short: the decoder fills in what is missing.
void CountScans(CHeaderReader& reader, PictureHeader& header) {
    header.scans = 0;
    for (;;) {
        const int marker = NextMarker(reader);
        if (marker < 0) {
            header.condition = PictureCondition::endsEarly;
            return;
        }
        if (marker == 0xD9) {
            header.condition =
                header.scans > 0 ? PictureCondition::whole : PictureCondition::damaged;
            return;
        }
        if (marker == 0xD8) { // a second start: the decoder gives up
            header.condition = PictureCondition::damaged;
            return;
        }
        if (!HasLength(marker))
            continue;
        if (marker == 0xDA)
            ++header.scans;
        // The decoder reads its metadata up to the first scan.
        const Segment segment = header.scans == 0 ? ReadSegment(reader, marker, header.orientation)
                                                  : SkipSegment(reader);
        if (segment != Segment::skipped) {
            header.condition = segment == Segment::endsEarly ? PictureCondition::endsEarly
                                                             : PictureCondition::damaged;
            return;
        }
    }
}

} // namespace

// After the start-of-image marker: walks the segments up to the frame header, then counts the
// scans that follow it.
std::optional<PictureHeader> ReadJpeg(CHeaderReader& reader) {
    std::uint16_t orientation = 1;
    for (;;) {
        const int marker = NextMarker(reader);
        if (marker < 0)
            return std::nullopt;
        if (IsFrameMarker(marker)) {
            // length (2), sample precision (1), lines (2), samples per line (2), components (1)
            std::array<unsigned char, 8> frame{};
            if (!reader.Read(frame.data(), frame.size()))
                return std::nullopt;
            // Only grey, colour and CMYK pictures decode; more components only take memory.
            const unsigned components = frame[7];
            if (components != 1 && components != 3 && components != 4)
                return std::nullopt;
            std::optional<PictureHeader> header =
                Sized(PictureFormat::jpeg, BigEndian16(&frame[5]), BigEndian16(&frame[3]));
            if (!header)
                return header;
            header->orientation = orientation;
            // The decoder takes no frame whose length differs from its components'.
            const unsigned length = BigEndian16(&frame[0]);
            if (length != frame.size() + 3 * components)
                header->condition = PictureCondition::damaged;
            else if (!reader.Skip(length - frame.size()))
                header->condition = PictureCondition::endsEarly;
            else
                CountScans(reader, *header);
            return header;
        }
        // A second start, the end or the first scan before any frame: nothing to decode.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return std::nullopt;
        if (HasLength(marker) && ReadSegment(reader, marker, orientation) != Segment::skipped)
            return std::nullopt;
    }
}

} // namespace characters::gate

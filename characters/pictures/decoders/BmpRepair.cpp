#include "characters/pictures/decoders/BmpRepair.h"

#include "characters/pictures/PictureRefusal.h"
#include "characters/work/CancelFlag.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace characters {

namespace {

constexpr long fileHeaderSize = 14;
constexpr std::uint32_t shortInfoSize = 40;
constexpr std::uint32_t rgb = 0;
constexpr std::uint32_t rle8 = 1;
constexpr std::uint32_t rle4 = 2;
constexpr std::uint32_t bitFields = 3;

std::uint32_t Get32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

unsigned Get16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Exactly `count` bytes from the source's current position, or empty when it ends first.
std::optional<std::string> ReadExactly(IFreeImageIO& source, std::size_t count) {
    std::string bytes(count, '\0');
    if (count > 0 && source.Read(bytes.data(), 1, static_cast<unsigned>(count)) != count)
        return std::nullopt;
    return bytes;
}

// Hands out the source's bytes one at a time, read in blocks; -1 at the end.
class CByteSource {
public:
    explicit CByteSource(IFreeImageIO& source) : source_(source) {}

    int Get() {
        if (next_ == end_) {
            end_ = source_.Read(block_.data(), 1, static_cast<unsigned>(block_.size()));
            next_ = 0;
            if (end_ == 0)
                return -1;
        }
        return static_cast<unsigned char>(block_[next_++]);
    }

private:
    IFreeImageIO& source_;
    std::array<char, 65536> block_{};
    std::size_t next_ = 0;
    std::size_t end_ = 0;
};

// Bytes of the expanded picture copied between two looks at the cancel flag.
constexpr std::uint64_t copyPart = std::uint64_t{1} << 24;

// Codes between two looks at the cancel flag: a few milliseconds of work.
constexpr unsigned codesPerCancelCheck = 1u << 16;

// The indices of a run-length picture, one byte each, rows bottom-up and padded to four bytes as
// an uncompressed 8-bit picture keeps them, written into `rows` from `at` on (zeros there).
// Pixels the data skips or never reaches keep index 0, and runs past the end of a row are
// dropped, as the screen's decoder does. A picture of a single column can take tens of millions
// of codes, so `cancel` is looked at as they go.
void ExpandRunLength(CByteSource& data, unsigned width, unsigned height, bool fourBits,
                     std::string& rows, std::size_t at, const CCancelFlag* cancel) {
    const std::size_t stride = (std::size_t{width} + 3) & ~std::size_t{3};
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    const auto put = [&](std::uint64_t column, unsigned index) {
        if (column < width && y < height)
            rows[at + y * stride + column] = static_cast<char>(index);
    };
    const auto pixel = [fourBits](unsigned byte, unsigned i) {
        return fourBits ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte;
    };
    for (unsigned codes = 0; y < height; ++codes) {
        if (codes % codesPerCancelCheck == 0)
            ThrowIfCancelled(cancel);
        const int count = data.Get();
        const int value = data.Get();
        if (count < 0 || value < 0)
            break;
        if (count > 0) {
            for (unsigned i = 0; i < static_cast<unsigned>(count); ++i)
                put(x + i, pixel(static_cast<unsigned>(value), i));
            x += static_cast<unsigned>(count);
        } else if (value == 0) { // end of row
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // move right and up
            const int right = data.Get();
            const int up = data.Get();
            if (right < 0 || up < 0)
                break;
            x += static_cast<unsigned>(right);
            y += static_cast<unsigned>(up);
        } else { // that many pixels as they are, padded to a whole number of 16-bit words
            const unsigned pixels = static_cast<unsigned>(value);
            const unsigned bytes = fourBits ? (pixels + 1) / 2 : pixels;
            int byte = 0;
            for (unsigned i = 0; i < bytes + bytes % 2; ++i) {
                byte = data.Get();
                if (byte < 0)
                    return;
                for (unsigned half = 0; half < (fourBits ? 2u : 1u); ++half) {
                    const unsigned p = fourBits ? 2 * i + half : i;
                    if (p < pixels)
                        put(x + p, pixel(static_cast<unsigned>(byte), half));
                }
            }
            x += pixels;
        }
    }
}

} // namespace

CBmpRepairIO::CBmpRepairIO(IFreeImageIO& source, const CCancelFlag* cancel)
    : source_(source), cancel_(cancel) {
    if (source_.Seek(0, 2) != 0 || (sourceLength_ = source_.Tell()) < 0 || source_.Seek(0, 0) != 0)
        throw CPictureRefusal::Damaged();
    const std::optional<std::string> start = ReadExactly(source_, fileHeaderSize + 4);
    if (!start || start->compare(0, 2, "BM") != 0)
        return;
    const std::uint32_t infoSize = Get32(*start, fileHeaderSize);
    const std::uint32_t pixelOffset = Get32(*start, 10);
    // The OS/2 headers (12, 16 and 64 bytes) have a layout of their own, and the codec reads
    // them.
    if (infoSize != shortInfoSize && infoSize != 52 && infoSize != 56 && infoSize != 108 &&
        infoSize != 124)
        return;
    const std::optional<std::string> infoRest = ReadExactly(source_, infoSize - 4);
    if (!infoRest)
        return;
    std::string info = start->substr(fileHeaderSize) + *infoRest;
    const auto width = static_cast<std::int32_t>(Get32(info, 4));
    const auto height = static_cast<std::int32_t>(Get32(info, 8));
    const unsigned bitsPerPixel = Get16(info, 14);
    const std::uint32_t compression = Get32(info, 16);
    const long infoEnd = fileHeaderSize + static_cast<long>(infoSize);
    opaque_ =
        bitsPerPixel == 32 && !(compression == bitFields && infoSize >= 56 && Get32(info, 52) != 0);
    if (width <= 0 || pixelOffset < static_cast<std::uint32_t>(infoEnd) ||
        pixelOffset > static_cast<std::uint64_t>(sourceLength_))
        return;

    const bool runLength =
        (compression == rle8 && bitsPerPixel == 8) || (compression == rle4 && bitsPerPixel == 4);
    if (runLength && height > 0) {
        const std::uint32_t used = Get32(info, 32);
        const std::uint32_t colours = used == 0 || used > 256u ? 1u << bitsPerPixel : used;
        const std::optional<std::string> palette = ReadExactly(source_, std::size_t{colours} * 4);
        if (!palette || source_.Seek(static_cast<long>(pixelOffset), 0) != 0)
            return;
        const std::size_t headers = fileHeaderSize + shortInfoSize + palette->size();
        const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
        const std::size_t rowBytes = stride * static_cast<std::size_t>(height);
        // The rows are expanded straight behind the headers: a picture at the pixel limit takes
        // hundreds of megabytes, and a second copy of it would double them.
        head_.assign(headers + rowBytes, '\0');
        CByteSource data(source_);
        ExpandRunLength(data, static_cast<unsigned>(width), static_cast<unsigned>(height),
                        compression == rle4, head_, headers, cancel_);
        info.resize(shortInfoSize);
        Put32(info, 0, shortInfoSize);
        info[14] = 8;
        info[15] = 0;
        Put32(info, 16, rgb);
        Put32(info, 20, static_cast<std::uint32_t>(rowBytes));
        Put32(info, 32, colours);
        Put32(info, 36, 0);
        std::string fileHeader = start->substr(0, fileHeaderSize);
        Put32(fileHeader, 2, static_cast<std::uint32_t>(headers + rowBytes));
        Put32(fileHeader, 10, static_cast<std::uint32_t>(headers));
        const std::string front = fileHeader + info + *palette;
        head_.replace(0, front.size(), front);
        tailStart_ = sourceLength_;
        return;
    }
    if (infoSize == shortInfoSize || (compression != rgb && compression != bitFields))
        return;
    // The short header keeps the three colour masks right after it; the longer ones inside.
    const std::uint32_t masks = compression == bitFields ? 12 : 0;
    if (infoSize < shortInfoSize + masks)
        return;
    std::string fileHeader = start->substr(0, fileHeaderSize);
    const std::uint32_t saved = infoSize - shortInfoSize - masks;
    Put32(fileHeader, 2, static_cast<std::uint32_t>(sourceLength_) - saved);
    Put32(fileHeader, 10, pixelOffset - saved);
    const std::string maskBytes = info.substr(shortInfoSize, masks);
    info.resize(shortInfoSize);
    Put32(info, 0, shortInfoSize);
    head_ = fileHeader + info + maskBytes;
    tailStart_ = infoEnd;
}

unsigned CBmpRepairIO::Read(void* buffer, unsigned size, unsigned count) {
    if (size == 0 || count == 0)
        return 0;
    const std::uint64_t wanted = std::uint64_t{size} * count;
    const std::uint64_t available =
        position_ < Length() ? static_cast<std::uint64_t>(Length() - position_) : 0;
    const std::uint64_t total = std::min(wanted, available);
    auto* target = static_cast<char*>(buffer);
    std::uint64_t done = 0;
    if (static_cast<std::uint64_t>(position_) < head_.size()) {
        done = std::min<std::uint64_t>(total, head_.size() - static_cast<std::size_t>(position_));
        // In parts, so that a read of the whole expanded picture still stops soon on a cancel.
        for (std::uint64_t copied = 0; copied < done;) {
            ThrowIfCancelled(cancel_);
            const std::uint64_t part = std::min<std::uint64_t>(done - copied, copyPart);
            std::memcpy(target + copied, head_.data() + position_ + copied, part);
            copied += part;
        }
    }
    if (done < total) {
        const long from =
            tailStart_ + position_ + static_cast<long>(done) - static_cast<long>(head_.size());
        // Seeking empties the file's buffer, so only when the decoder has jumped.
        if (from == sourcePosition_ || source_.Seek(from, 0) == 0) {
            const unsigned got =
                source_.Read(target + done, 1, static_cast<unsigned>(total - done));
            sourcePosition_ = from + static_cast<long>(got);
            done += got;
        } else {
            sourcePosition_ = -1;
        }
    }
    position_ += static_cast<long>(done);
    return static_cast<unsigned>(done / size);
}

unsigned CBmpRepairIO::Write(const void*, unsigned, unsigned) {
    throw std::logic_error("can't write a picture being decoded");
}

int CBmpRepairIO::Seek(long offset, int origin) {
    const long base = origin == 0 ? 0 : origin == 1 ? position_ : Length();
    if ((origin != 0 && origin != 1 && origin != 2) || base + offset < 0)
        return -1;
    position_ = base + offset;
    return 0;
}

long CBmpRepairIO::Tell() {
    return position_;
}

} // namespace characters

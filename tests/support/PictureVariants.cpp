/*
 * Builds encoded picture files in memory for decoder tests, each labelled and returned by
 * MakeVariants. BMPs are assembled byte by byte: Rows or RunLengthRows produce the pixel data from
 * the shared Colour and Index patterns, and MakeBmp wraps it in a file header, an info header,
 * masks and a palette. PNGs come either from Qt's writer over QImages built by Gradient and
 * Palettized, or from RawPng, which packs samples itself and writes the chunks with zlib. GIF and
 * JPEG go through the picture_making codec helpers, and MeanDifference lets tests compare a
 * decoded result with a reference channel by channel.
 */
#include "support/PictureVariants.h"

#include "characters/pictures/FreeImageBitmap.h"
#include "support/PictureMaking.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

using characters::CFreeImageBitmap;

namespace picture_variants {

namespace {

// Values of the BMP info header's compression field, written as they are by MakeBmp; rle8 and rle4
// also switch the pixel data to RunLengthRows.
constexpr std::uint32_t rgb = 0;
constexpr std::uint32_t rle8 = 1;
constexpr std::uint32_t rle4 = 2;
constexpr std::uint32_t bitFields = 3;

// Chooses one BMP variant; the defaults give a 40-byte header, 24 bits, no compression and
// bottom-up rows. An infoSize above 40 also adds the masks, alphaMask and a colour space tag,
// padded with zeros to infoSize.
struct BmpLayout {
    std::uint32_t infoSize = 40;
    unsigned bits = 24;
    std::uint32_t compression = rgb;
    bool topDown = false;
    std::uint32_t alphaMask = 0;
    // Every compressed row runs on to a multiple of four pixels, as some writers pad them.
    bool paddedRuns = false;
};

// Little-endian, low byte first, as BMP fields are stored; only the low 16 bits of value are
// written.
void Append16(std::string& bytes, unsigned value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8 & 0xFF);
}

// Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
void Append32(std::string& bytes, std::uint32_t value) {
    Append16(bytes, value & 0xFFFF);
    Append16(bytes, value >> 16);
}

// Palette size for the indexed depths: 2 at 1 bit, otherwise 16, so 8-bit pictures use only 16
// entries.
unsigned Colours(unsigned bits) {
    return bits == 1 ? 2 : 16;
}

// Colour index in bands 7 pixels wide and 5 rows high; at 4 bits, pixel (15, 12) gives (2 + 2) %
// 16 = 4.
unsigned Index(unsigned x, unsigned y, unsigned bits) {
    return (x / 7 + y / 5) % Colours(bits);
}

// Far from a grey ramp and from each other.
QRgb PaletteColour(unsigned i) {
    // Entry i has red i * 37 mod 256, green 255 - 16i and blue i * 90 mod 256; for i up to 15,
    // green stays between 15 and 255.
    return qRgb(static_cast<int>(i * 37 % 256), static_cast<int>(255 - i * 16),
                static_cast<int>(i * 90 % 256));
}

// Red rises with x, green steps by 4 per row, blue is fixed and alpha alternates between 96 and
// 224 in a checkerboard, so every channel carries something to check.
QRgb Colour(unsigned x, unsigned y) {
    return qRgba(static_cast<int>(x * 255 / 96), static_cast<int>(y * 4 % 256), 150,
                 static_cast<int>(96 + (x + y) % 2 * 128));
}

// The pixel rows of the picture, top row first, each padded to four bytes.
std::string Rows(const BmpLayout& layout, unsigned width, unsigned height) {
    std::string rows;
    for (unsigned y = 0; y < height; ++y) {
        std::string row;
        // Indexed pixels are packed most significant bits first; bitBuffer collects them until a
        // whole byte is ready.
        unsigned bitBuffer = 0;
        unsigned bitCount = 0;
        for (unsigned x = 0; x < width; ++x) {
            const QRgb colour = Colour(x, y);
            switch (layout.bits) {
            case 1:
            case 4:
            case 8:
                bitBuffer = bitBuffer << layout.bits | Index(x, y, layout.bits);
                bitCount += layout.bits;
                // At 4 bits two pixels fill a byte, at 1 bit eight; 8-bit indices are flushed at
                // once.
                if (bitCount == 8) {
                    row += static_cast<char>(bitBuffer);
                    bitBuffer = bitCount = 0;
                }
                break;
            case 16: // 5-6-5 with masks, 5-5-5 without
                // The masks declare 5-6-5, so green keeps 6 bits; without them the layout is
                // 5-5-5, so red moves to bit 10 and green also loses its lowest bit.
                if (layout.compression == bitFields)
                    Append16(row,
                             static_cast<unsigned>(qRed(colour) >> 3 << 11 |
                                                   qGreen(colour) >> 2 << 5 | qBlue(colour) >> 3));
                else
                    Append16(row,
                             static_cast<unsigned>(qRed(colour) >> 3 << 10 |
                                                   qGreen(colour) >> 3 << 5 | qBlue(colour) >> 3));
                break;
            // 24 and 32 bits store blue, green, red, then alpha at 32, in BMP byte order.
            default:
                row += static_cast<char>(qBlue(colour));
                row += static_cast<char>(qGreen(colour));
                row += static_cast<char>(qRed(colour));
                if (layout.bits == 32)
                    row += static_cast<char>(qAlpha(colour));
            }
        }
        // A partly filled last byte is shifted so its pixels sit in the high bits; width 3 at 1
        // bit leaves 3 bits, shifted up by 5.
        if (bitCount > 0)
            row += static_cast<char>(bitBuffer << (8 - bitCount));
        // Rounds the row up to a multiple of four bytes: width 10 at 24 bits gives 30 bytes,
        // padded to 32.
        row.resize((row.size() + 3) & ~std::size_t{3}, '\0');
        rows += row;
    }
    return rows;
}

// Runs of equal indices, a row at a time, bottom row first as compressed pictures are stored.
std::string RunLengthRows(const BmpLayout& layout, unsigned width, unsigned height) {
    std::string data;
    // Counts y down from height - 1, so the bottom row is encoded first.
    for (unsigned y = height; y-- > 0;) {
        unsigned x = 0;
        while (x < width) {
            const unsigned index = Index(x, y, layout.bits);
            unsigned run = 1;
            // A run stops at the row end, at a change of index or at 250 pixels, which keeps the
            // count within one byte.
            while (x + run < width && run < 250 && Index(x + run, y, layout.bits) == index)
                ++run;
            // The last run is extended to the next multiple of four pixels: width 10 adds (4 - 2)
            // % 4 = 2, covering 12 pixels, and x then passes width, ending the row.
            if (x + run == width && layout.paddedRuns)
                run += (4 - width % 4) % 4;
            data += static_cast<char>(run);
            // In RLE4 the data byte holds two indices that alternate across the run; repeating the
            // index in both nibbles keeps the run one colour.
            data += static_cast<char>(layout.bits == 4 ? index << 4 | index : index);
            x += run;
        }
        // End-of-line escape, a zero count with code 0, after each row; a zero count with code 1
        // ends the bitmap.
        data += std::string("\0\0", 2);
    }
    return data + std::string("\0\1", 2);
}

std::string MakeBmp(const BmpLayout& layout, unsigned width, unsigned height) {
    const bool runLength = layout.compression == rle8 || layout.compression == rle4;
    std::string pixels;
    if (runLength) {
        pixels = RunLengthRows(layout, width, height);
    } else {
        // Rows come top first and stride is one padded row, so each row is copied in file order,
        // reversed unless topDown.
        const std::string topFirst = Rows(layout, width, height);
        const std::size_t stride = topFirst.size() / height;
        for (unsigned y = 0; y < height; ++y)
            pixels += topFirst.substr((layout.topDown ? y : height - 1 - y) * stride, stride);
    }

    std::string info;
    Append32(info, layout.infoSize);
    Append32(info, width);
    // A negative height marks top-down rows; its two's complement is written as an unsigned field.
    Append32(info, layout.topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(height))
                                  : height);
    // Planes is 1, followed by bits per pixel, compression and the byte size of the pixel data.
    Append16(info, 1);
    Append16(info, layout.bits);
    Append32(info, layout.compression);
    Append32(info, static_cast<std::uint32_t>(pixels.size()));
    // Horizontal and vertical resolution, both given the same value.
    Append32(info, 2835);
    Append32(info, 2835);
    // Colours used is the palette length for indexed depths and 0 otherwise; important colours
    // follows as 0.
    Append32(info, layout.bits <= 8 ? Colours(layout.bits) : 0);
    Append32(info, 0);
    // The masks match the 5-6-5 layout Rows writes under bitFields at 16 bits, or one byte per
    // channel in the low three bytes otherwise.
    const bool sixteen = layout.bits == 16;
    std::string masks;
    Append32(masks, sixteen ? 0xF800 : 0x00FF0000);
    Append32(masks, sixteen ? 0x07E0 : 0x0000FF00);
    Append32(masks, sixteen ? 0x001F : 0x000000FF);
    // Larger headers always carry the three masks, then the alpha mask and colour space tag, and
    // are padded with zeros to infoSize; a 40-byte header carries masks only under bitFields,
    // placed right after it.
    if (layout.infoSize > 40) {
        info += masks;
        Append32(info, layout.alphaMask);
        Append32(info, 0x73524742); // sRGB
        info.resize(layout.infoSize, '\0');
    } else if (layout.compression == bitFields) {
        info += masks;
    }
    // Palette entries follow the header as blue, green, red and a zero byte, as many as Colours
    // gives.
    for (unsigned i = 0; layout.bits <= 8 && i < Colours(layout.bits); ++i) {
        const QRgb colour = PaletteColour(i);
        info += static_cast<char>(qBlue(colour));
        info += static_cast<char>(qGreen(colour));
        info += static_cast<char>(qRed(colour));
        info += '\0';
    }
    // The 14-byte file header: signature, total size, a reserved zero and the pixel offset, which
    // counts header and info, so masks and palette lie before the pixels.
    std::string file("BM");
    Append32(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size()));
    Append32(file, 0);
    Append32(file, static_cast<std::uint32_t>(14 + info.size()));
    return file + info + pixels;
}

// Writes through a QBuffer into the byte array and raises when Qt's writer reports failure, so a
// failed encoding never becomes an empty variant.
QByteArray QtEncoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        throw std::runtime_error("test picture could not be encoded");
    return bytes;
}

// Drawn at ARGB32 from Colour, then converted; the Mono, Grayscale8 and RGB32 targets drop the
// channels they cannot hold.
QImage Gradient(unsigned width, unsigned height, QImage::Format format) {
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            image.setPixel(static_cast<int>(x), static_cast<int>(y), Colour(x, y));
    return image.convertToFormat(format);
}

// Indices follow the same bands as Index but modulo the requested colour count, so larger counts
// reach entries past 16 when the picture is big enough.
QImage Palettized(unsigned width, unsigned height, unsigned colours) {
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_Indexed8);
    QList<QRgb> table;
    for (unsigned i = 0; i < colours; ++i)
        table.append(PaletteColour(i));
    image.setColorTable(table);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            image.setPixel(static_cast<int>(x), static_cast<int>(y), (x / 7 + y / 5) % colours);
    return image;
}

CFreeImageBitmap CodecGradient(unsigned width, unsigned height) {
    // The same colours as Colour at 24 bits, so the alternating alpha is dropped.
    return picture_making::MakePicture(width, height, 24, [](unsigned x, unsigned y) {
        const QRgb colour = Colour(x, y);
        return picture_making::Rgba{.r = static_cast<std::uint8_t>(qRed(colour)),
                                    .g = static_cast<std::uint8_t>(qGreen(colour)),
                                    .b = static_cast<std::uint8_t>(qBlue(colour)),
                                    .a = 255};
    });
}

// Copies the codec's byte string into a QByteArray for the variant list.
QByteArray CodecEncoded(const CFreeImageBitmap& picture, FREE_IMAGE_FORMAT format, int flags) {
    const std::string bytes = picture_making::Encode(picture, format, flags);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray Bmp(const BmpLayout& layout, unsigned width, unsigned height) {
    const std::string bytes = MakeBmp(layout, width, height);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// PNG colour types.
constexpr int grey = 0;
constexpr int truecolour = 2;
constexpr int greyAlpha = 4;
constexpr int truecolourAlpha = 6;

// PNG integers are big-endian: 13 becomes the bytes 00 00 00 0D.
void AppendBigEndian32(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>(value >> shift & 0xFF);
}

// A chunk is its data length, then type and data, then the CRC-32 of type and data together,
// computed over body with zlib's crc32.
std::string Chunk(const char* type, const std::string& data) {
    std::string chunk;
    AppendBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    AppendBigEndian32(
        chunk, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                static_cast<uInt>(body.size()))));
    return chunk;
}

// A PNG written sample by sample, for the colour types, depths and interlacing Qt's encoder
// never writes.
QByteArray RawPng(unsigned width, unsigned height, int colourType, int depth, bool interlaced) {
    // Samples per pixel by colour type: one grey level from qGray, grey and alpha, red green blue,
    // or red green blue alpha for any other type.
    const auto samples = [colourType](unsigned x, unsigned y) {
        const QRgb c = Colour(x, y);
        const int level = qGray(c);
        switch (colourType) {
        case grey:
            return std::vector<int>{level};
        case greyAlpha:
            return std::vector<int>{level, qAlpha(c)};
        case truecolour:
            return std::vector<int>{qRed(c), qGreen(c), qBlue(c)};
        default:
            return std::vector<int>{qRed(c), qGreen(c), qBlue(c), qAlpha(c)};
        }
    };
    struct Pass {
        unsigned x, y, dx, dy;
    };
    // With interlacing, the seven Adam7 passes as start column, start row, column step and row
    // step; without it, one pass over every pixel.
    const std::vector<Pass> passes =
        interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                   : std::vector<Pass>{{0, 0, 1, 1}};
    std::string raw;
    for (const Pass& pass : passes) {
        // A pass starting beyond the picture has no pixels and so writes no rows at all; at width
        // 3 the pass starting at column 4 is skipped.
        if (pass.x >= width || pass.y >= height)
            continue;
        for (unsigned y = pass.y; y < height; y += pass.dy) {
            raw += '\0'; // no filter
            unsigned bits = 0;
            // bits and used restart on each row, since every scanline starts on a byte boundary.
            int used = 0;
            for (unsigned x = pass.x; x < width; x += pass.dx)
                for (const int sample : samples(x, y)) {
                    // At 16 bits the 8-bit sample fills both bytes, so 0xAB becomes 0xABAB and 255
                    // scales to 65535.
                    if (depth == 16) {
                        raw += static_cast<char>(sample);
                        raw += static_cast<char>(sample);
                        continue;
                    }
                    // Below 8 bits only the top depth bits are kept: at depth 2, 200 >> 6 gives 3.
                    bits = bits << depth | static_cast<unsigned>(sample >> (8 - depth));
                    used += depth;
                    if (used == 8) {
                        raw += static_cast<char>(bits);
                        bits = 0;
                        used = 0;
                    }
                }
            // A partly filled byte at the row end is shifted into its high bits, the rest left
            // zero.
            if (used > 0)
                raw += static_cast<char>(bits << (8 - used));
        }
    }
    // compressBound gives room for the worst case; compress then sets packedSize to the real
    // length and the buffer is shrunk to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                 reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        throw std::runtime_error("test picture could not be compressed");
    packed.resize(packedSize);
    // IHDR holds width, height, depth and colour type, then compression and filter method 0 and
    // the interlace method, 1 for Adam7.
    std::string header;
    AppendBigEndian32(header, width);
    AppendBigEndian32(header, height);
    header += static_cast<char>(depth);
    header += static_cast<char>(colourType);
    header += std::string("\0\0", 2);
    header += static_cast<char>(interlaced ? 1 : 0);
    // The 8-byte PNG signature, then IHDR, a single IDAT and an empty IEND.
    const std::string file = std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", header) +
                             Chunk("IDAT", packed) + Chunk("IEND", "");
    return QByteArray(file.data(), static_cast<qsizetype>(file.size()));
}

} // namespace

// Builds every variant at w by h in a fixed order, each label naming format, depth, header size or
// compression for the test output.
std::vector<PictureVariant> MakeVariants(unsigned w, unsigned h) {
    std::vector<PictureVariant> variants;
    const auto add = [&variants](const std::string& label, const QByteArray& bytes) {
        variants.push_back({QString::fromStdString(label), bytes});
    };
    // Layout members not named keep their defaults, so {.bits = 1} is a 40-byte header,
    // uncompressed, bottom-up.
    const auto bmp = [w, h](const BmpLayout& layout) { return Bmp(layout, w, h); };
    add("bmp 1-bit", bmp({.bits = 1}));
    add("bmp 4-bit", bmp({.bits = 4}));
    add("bmp 8-bit", bmp({.bits = 8}));
    add("bmp 16-bit 5-5-5", bmp({.bits = 16}));
    add("bmp 16-bit 5-6-5 masks", bmp({.bits = 16, .compression = bitFields}));
    add("bmp 24-bit", bmp({}));
    add("bmp 24-bit top-down", bmp({.topDown = true}));
    add("bmp 32-bit", bmp({.bits = 32}));
    add("bmp 32-bit masks", bmp({.bits = 32, .compression = bitFields}));
    add("bmp rle8", bmp({.bits = 8, .compression = rle8}));
    add("bmp rle4", bmp({.bits = 4, .compression = rle4}));
    add("bmp rle8 padded runs", bmp({.bits = 8, .compression = rle8, .paddedRuns = true}));
    add("bmp rle4 padded runs", bmp({.bits = 4, .compression = rle4, .paddedRuns = true}));
    // The same kinds again with 108 and 124-byte headers, which always carry masks, including
    // 32-bit variants with and without an alpha mask.
    for (const std::uint32_t infoSize : {108u, 124u}) {
        const std::string header = " header " + std::to_string(infoSize);
        add("bmp 1-bit" + header, bmp({.infoSize = infoSize, .bits = 1}));
        add("bmp 8-bit" + header, bmp({.infoSize = infoSize, .bits = 8}));
        add("bmp 16-bit 5-6-5 masks" + header,
            bmp({.infoSize = infoSize, .bits = 16, .compression = bitFields}));
        add("bmp 24-bit" + header, bmp({.infoSize = infoSize}));
        add("bmp 24-bit top-down" + header, bmp({.infoSize = infoSize, .topDown = true}));
        add("bmp 32-bit masks, no alpha" + header,
            bmp({.infoSize = infoSize, .bits = 32, .compression = bitFields}));
        add("bmp 32-bit masks with alpha" + header, bmp({.infoSize = infoSize,
                                                         .bits = 32,
                                                         .compression = bitFields,
                                                         .alphaMask = 0xFF000000}));
        add("bmp rle8 padded runs" + header,
            bmp({.infoSize = infoSize, .bits = 8, .compression = rle8, .paddedRuns = true}));
    }
    // Indexed PNGs through Qt's writer at each palette size.
    for (const unsigned colours : {2u, 4u, 16u, 256u})
        add("png palette " + std::to_string(colours) + " colours",
            QtEncoded(Palettized(w, h, colours), "png"));
    add("png black and white", QtEncoded(Gradient(w, h, QImage::Format_Mono), "png"));
    add("png rgb", QtEncoded(Gradient(w, h, QImage::Format_RGB32), "png"));
    add("png rgba", QtEncoded(Gradient(w, h, QImage::Format_ARGB32), "png"));
    add("png rgba 16-bit", QtEncoded(Gradient(w, h, QImage::Format_RGBA64), "png"));
    // GIF through the codec from the 16 indices of Index, -1 meaning no transparent entry.
    add("gif", CodecEncoded(picture_making::MakePalettized(
                                w, h, [](unsigned x, unsigned y) { return Index(x, y, 8); }, -1),
                            FIF_GIF, 0));
    // Both colour JPEGs come from the codec over the same 24-bit gradient with flags 90, the
    // second adding JPEG_PROGRESSIVE; the grey one comes from Qt.
    add("jpeg colour", CodecEncoded(CodecGradient(w, h), FIF_JPEG, 90));
    add("jpeg progressive", CodecEncoded(CodecGradient(w, h), FIF_JPEG, 90 | JPEG_PROGRESSIVE));
    add("jpeg grey", QtEncoded(Gradient(w, h, QImage::Format_Grayscale8), "jpeg"));
    // Grey at each PNG depth, then grey with alpha and interlaced types, all written directly by
    // RawPng.
    for (const int depth : {1, 2, 4, 8, 16})
        add("png grey " + std::to_string(depth) + "-bit", RawPng(w, h, grey, depth, false));
    add("png grey with alpha", RawPng(w, h, greyAlpha, 8, false));
    add("png grey with alpha 16-bit", RawPng(w, h, greyAlpha, 16, false));
    add("png interlaced rgb", RawPng(w, h, truecolour, 8, true));
    add("png interlaced rgba 16-bit", RawPng(w, h, truecolourAlpha, 16, true));
    add("png interlaced grey 2-bit", RawPng(w, h, grey, 2, true));
    return variants;
}

// Both images are converted to ARGB32 so any format compares as 8-bit channels; the loops run over
// a's size, hence both must match.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb p = first.pixel(x, y);
            const QRgb q = second.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    // Divides by four channels times pixels: a 2 by 1 pair differing only by 40 in one red value
    // gives 40 / 8 = 5.
    return sum / (4.0 * first.width() * first.height());
}

} // namespace picture_variants

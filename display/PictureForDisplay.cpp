#include "display/PictureForDisplay.h"

#include "characters/pictures/ColourConversion.h"
#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/ImageConversions.h"
#include "characters/pictures/Masks.h"
#include "characters/pictures/MemoryBudget.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "display/DecoderImagePlugin.h"

#include <QByteArray>
#include <QColorSpace>
#include <QImageReader>
#include <QString>
#include <QtGlobal>
#include <QtPlugin>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Room for the largest picture the gate lets through, in the widest form Qt decodes it to; Qt's
// own default of 128 MB would refuse large photos.
constexpr int allocationLimitMegabytes =
    static_cast<int>(characters::maxPicturePixels * characters::maxDecodedBytesPerPixel >> 20);

// A format no decoder has: with format detection off, the reader then refuses to read at all.
constexpr char refusedFormat[] = "refused";

// The reader's format for a picture of `format`: the screen's own decoder for the four formats
// it has always read, the program's decoders for the others, which the screen's decoders must
// never see (they are not fuzzed with our gate in front of them, and would differ in orientation
// and colour from what the package gets).
QByteArray ReaderFormat(characters::PictureFormat format) {
    return characters::IsPackageFormat(format) ? QByteArray(characters::FormatName(format))
                                               : DecoderFormatKey(characters::FormatName(format));
}

bool WithinLimit(const QSize& size) {
    return static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) <=
           characters::maxPicturePixels;
}

} // namespace

Q_IMPORT_PLUGIN(CDecoderImagePlugin)

characters::CMemoryReservation ReserveDecodeRoom(const std::wstring& path, unsigned scale) {
    const std::optional<characters::PictureHeader> header = characters::ReadPictureHeader(path);
    return characters::CMemoryBudget::Process().Reserve(
        header ? characters::DecodeCost(*header, scale) : 0, nullptr);
}

QImage LoadPictureForDisplay(const std::wstring& path) {
    if (const std::optional<std::wstring> maskPath = characters::FindMaskBeside(path)) {
        const std::optional<characters::PictureHeader> mask =
            characters::ReadPictureHeader(*maskPath);
        const std::optional<characters::PictureHeader> picture =
            characters::ReadPictureHeader(path);
        const characters::CMemoryReservation room = characters::CMemoryBudget::Process().Reserve(
            (picture ? characters::DecodeCost(*picture) : 0) +
                (mask ? characters::DecodeCost(*mask) : 0),
            nullptr);
        const characters::CFreeImageBitmap masked = characters::LoadImageWithMask(path, *maskPath);
        QImage image = CreateDisplayImage(masked);
        const std::vector<unsigned char> profile = characters::ColourProfileOf(masked, path);
        if (!profile.empty())
            image.setColorSpace(QColorSpace::fromIccProfile(
                QByteArray(reinterpret_cast<const char*>(profile.data()),
                           static_cast<qsizetype>(profile.size()))));
        return InScreenColours(std::move(image));
    }

    const characters::CMemoryReservation room = ReserveDecodeRoom(path);
    QImageReader reader;
    PreparePictureReader(reader, path);
    return InScreenColours(reader.read());
}

QImage InScreenColours(QImage image) {
    const QColorSpace srgb(QColorSpace::SRgb);
    if (image.colorSpace().isValid() && image.colorSpace() != srgb)
        image.convertToColorSpace(srgb);
    return image;
}

void PreparePictureReader(QImageReader& reader, const std::wstring& path) {
    reader.setFileName(QString::fromStdWString(path));
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    // Qt carries decoders for more formats than the program offers and would pick one by the
    // content or the name; only the decoder of the format the gate read from the content is
    // ever asked.
    reader.setDecideFormatFromContent(false);
    reader.setAutoDetectImageFormat(false);
    try {
        reader.setFormat(ReaderFormat(characters::CheckPicture(path).format));
    } catch (const std::runtime_error&) {
        reader.setFormat(refusedFormat);
        return;
    }
    // The decoder's own reading of the header has the last word before any pixel is made.
    const QSize size = reader.size();
    if (size.isValid() && !WithinLimit(size)) {
        reader.setFileName(QString::fromStdWString(path));
        reader.setFormat(refusedFormat);
    }
}

QImage CreateDisplayImage(const characters::CFreeImageBitmap& picture) {
    // Both keep a 32-bit pixel as the bytes blue, green, red, alpha here, so rows copy unchanged.
    static_assert(FREEIMAGE_COLORORDER == FREEIMAGE_COLORORDER_BGR &&
                      Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
                  "32-bit pixels of the codec and of QImage::Format_ARGB32 differ in byte order");

    const characters::CFreeImageBitmap pixels = characters::To32Bits(picture);
    const unsigned width = pixels.GetWidth();
    const unsigned height = pixels.GetHeight();
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
    if (image.isNull())
        throw std::runtime_error("lock bits");
    // The codec keeps rows bottom-up.
    for (unsigned row = 0; row < height; ++row)
        std::memcpy(image.scanLine(static_cast<int>(row)),
                    pixels.GetScanLine(static_cast<int>(height - 1 - row)), width * 4u);
    // The colours as the picture's profile gives them, for the screen to convert.
    if (const std::span<const unsigned char> profile = picture.GetIccProfile(); !profile.empty()) {
        const QColorSpace space = QColorSpace::fromIccProfile(QByteArray(
            reinterpret_cast<const char*>(profile.data()), static_cast<qsizetype>(profile.size())));
        if (space.isValid())
            image.setColorSpace(space);
    }
    return image;
}

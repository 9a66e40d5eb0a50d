#include "display/PictureForDisplay.h"

#include "characters/FreeImageBitmap.h"
#include "characters/ImageConversions.h"
#include "characters/Masks.h"

#include <QImageReader>
#include <QString>
#include <QtGlobal>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

// Qt refuses pictures over 128 MB by default; a large photo chosen as a pose must still show.
constexpr int allocationLimitMegabytes = 1024;

} // namespace

QImage LoadPictureForDisplay(const std::wstring& path) {
    if (const std::optional<std::wstring> maskPath = characters::FindMaskBeside(path))
        return CreateDisplayImage(characters::LoadImageWithMask(path, *maskPath));

    QImageReader reader;
    PreparePictureReader(reader, path);
    return reader.read();
}

void PreparePictureReader(QImageReader& reader, const std::wstring& path) {
    reader.setFileName(QString::fromStdWString(path));
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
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
    return image;
}

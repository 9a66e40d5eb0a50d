#include "display/DecoderImageHandler.h"

#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "display/PictureForDisplay.h"

#include <QFile>
#include <QImage>
#include <QVariant>
#include <climits>
#include <exception>
#include <optional>
#include <string>

namespace {

// The file the reader was pointed at; empty for any other device.
std::wstring FilePath(QIODevice* device) {
    const auto* file = qobject_cast<QFile*>(device);
    return file != nullptr ? file->fileName().toStdWString() : std::wstring();
}

} // namespace

bool CDecoderImageHandler::canRead() const {
    return !FilePath(device()).empty();
}

bool CDecoderImageHandler::read(QImage* image) {
    const std::wstring path = FilePath(device());
    if (path.empty())
        return false;
    // No exception may unwind through the reader: a picture that does not decode is a null
    // image, for the caller to judge, as with the screen's own decoders.
    try {
        QImage decoded = CreateDisplayImage(characters::CFreeImageBitmap(path));
        if (scaledSize_.isValid() && !scaledSize_.isEmpty() && scaledSize_ != decoded.size())
            decoded = decoded.scaled(scaledSize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        *image = std::move(decoded);
        return !image->isNull();
    } catch (const std::exception&) {
        return false;
    }
}

QVariant CDecoderImageHandler::option(ImageOption option) const {
    if (option == ImageFormat)
        return QImage::Format_ARGB32;
    if (option == ScaledSize)
        return scaledSize_;
    if (option != Size)
        return {};
    // The gate's size, turned as the decoder turns the picture.
    const std::optional<characters::PictureHeader> header =
        characters::ReadPictureHeader(FilePath(device()));
    if (!header || header->width > INT_MAX || header->height > INT_MAX)
        return {};
    const QSize stored(static_cast<int>(header->width), static_cast<int>(header->height));
    return header->Turned() ? stored.transposed() : stored;
}

void CDecoderImageHandler::setOption(ImageOption option, const QVariant& value) {
    if (option == ScaledSize)
        scaledSize_ = value.toSize();
}

bool CDecoderImageHandler::supportsOption(ImageOption option) const {
    return option == Size || option == ImageFormat || option == ScaledSize;
}

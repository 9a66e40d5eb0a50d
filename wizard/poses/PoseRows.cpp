#include "wizard/poses/PoseRows.h"

#include "characters/pictures/Masks.h"
#include "characters/pictures/gate/FormatSniff.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "display/PictureForDisplay.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace {

// Three rows fill the list, whatever its height.
constexpr int rowsShown = 3;
// An upright thumbnail is this many wide for so many high.
constexpr int uprightWidthPart = 3;
constexpr int uprightHeightPart = 4;
// Room beside the number for its text insets, with some air to spare.
constexpr int numberColumnPadding = 14;
// Room beside the picture column's header text for the header's own padding.
constexpr int imageHeaderPadding = 12;

// The form Qt scales smoothly and right. It scales a palette in full colour and then fits the
// result back into the palette, which for one bit a pixel means dithering to black and white: a
// flat blue picture turns into noise. And it blends 16-bit colour with alpha without weighing
// the colours by their alpha.
QImage ForScaling(const QImage& picture) {
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return picture.format() == format ? picture : picture.convertToFormat(format);
}

QImage Shrunk(const QImage& picture, int itemHeight) {
    if (picture.isNull())
        return picture;
    const QSize size = PoseThumbnailSize(picture.size(), itemHeight);
    if (size == picture.size())
        return picture;
    if (size.isEmpty())
        return {}; // so thin that nothing is left of it
    return ForScaling(picture)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// What the picture dialog may hand over that is no picture at all.
bool Decodes(const std::wstring& path) {
    QImageReader reader;
    PreparePictureReader(reader, path);
    return reader.canRead() && reader.size().isValid();
}

// Only the formats that animate are walked for their frames: the walk reads the whole file.
std::uint32_t Frames(const std::wstring& path) {
    const std::optional<characters::PictureFormat> format = characters::SniffPictureFormat(path);
    if (format != characters::PictureFormat::gif && format != characters::PictureFormat::webp)
        return 1;
    const std::optional<characters::PictureHeader> header = characters::ReadPictureHeader(path);
    return header ? header->frames : 1;
}

} // namespace

int PoseItemHeight(int clientHeight, int headerHeight) {
    return (clientHeight - headerHeight) / rowsShown;
}

int PoseThumbnailHeight(int itemHeight) {
    return itemHeight - poseThumbnailMargins.top() - poseThumbnailMargins.bottom();
}

int PoseDeviceItemHeight(int itemHeight, qreal ratio) {
    return qRound(PoseThumbnailHeight(itemHeight) * ratio) + poseThumbnailMargins.top() +
           poseThumbnailMargins.bottom();
}

int PoseNumberColumnWidth(int numberTextWidth) {
    return numberTextWidth + numberColumnPadding;
}

int PoseImageColumnWidth(int itemHeight, int headerTextWidth) {
    const int uprightWidth =
        (uprightWidthPart * PoseThumbnailHeight(itemHeight)) / uprightHeightPart;
    return std::max(headerTextWidth + imageHeaderPadding,
                    uprightWidth + poseThumbnailMargins.left() + poseThumbnailMargins.right());
}

QSize PoseThumbnailSize(const QSize& picture, int itemHeight) {
    const int maxHeight = PoseThumbnailHeight(itemHeight);
    if (picture.height() <= maxHeight || maxHeight <= 0)
        return picture;
    const double scale = static_cast<double>(maxHeight) / picture.height();
    return {static_cast<int>(picture.width() * scale + 0.5), maxHeight};
}

QImage MakePoseThumbnail(const std::wstring& path, int itemHeight) {
    if (characters::FindMaskBeside(path))
        return Shrunk(LoadPictureForDisplay(path), itemHeight);

    QImageReader reader;
    PreparePictureReader(reader, path);
    const QSize stored = reader.size();
    int scale = 1;
    // Only the JPEG decoder makes a smaller picture in a fraction of the time. Qt's other readers
    // decode whole and then scale as Shrunk would, with the faults ForScaling keeps clear of.
    if (stored.isValid() && reader.format() == "jpeg") {
        // The reader scales the picture as stored, before turning it upright.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize wanted = PoseThumbnailSize(upright, itemHeight);
        if (wanted != upright && !wanted.isEmpty()) {
            reader.setScaledSize(turned ? wanted.transposed() : wanted);
            // The decoder reads at the smallest eighth that still covers the size asked for.
            while (scale < 8 && upright.height() / (2 * scale) >= wanted.height())
                scale *= 2;
        }
    }
    const characters::CMemoryReservation room =
        ReserveDecodeRoom(path, static_cast<unsigned>(scale));
    return Shrunk(InScreenColours(reader.read()), itemHeight);
}

CPictureLoader::Work PoseThumbnailWork(PoseThumbnailMaker make, const std::wstring& path,
                                       int itemHeight, qreal ratio, bool check) {
    return [make = std::move(make), path, itemHeight, ratio, check] {
        if (check && !Decodes(path))
            return LoadedPicture{.image = QImage(),
                                 .trouble = LoadedPicture::Trouble::notAPicture,
                                 .drawn = QImage()};
        QImage thumbnail = make(path, PoseDeviceItemHeight(itemHeight, ratio));
        thumbnail.setDevicePixelRatio(ratio);
        return LoadedPicture{.image = std::move(thumbnail),
                             .trouble = LoadedPicture::Trouble::none,
                             .drawn = QImage(),
                             .failure = nullptr,
                             .frames = Frames(path)};
    };
}

/*
 * Sizes the pose list's rows and image column and makes thumbnails that fit a row. Three rows
 * share the list's height below the header, and a thumbnail is the row height less its insets,
 * with the width scaled to keep the aspect ratio. A picture with a mask beside it is loaded whole
 * and shrunk afterwards; any other picture is read at the reduced size directly.
 */
#include "wizard/PoseRows.h"

#include "characters/Filesystem.h"
#include "characters/Masks.h"
#include "display/PictureForDisplay.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <algorithm>
#include <boost/filesystem/operations.hpp>

namespace {

// Rows and thumbnails are separated by this much: 4 pixels above and below the picture.
constexpr int thumbnailInsets = 8;

bool HasMask(const std::wstring& path) {
    const std::wstring maskPath = characters::GetMaskPath(path);
    boost::system::error_code error;
    // A mask path equal to the picture's own path counts as no mask, and a status error makes
    // is_regular_file false.
    return maskPath != path && boost::filesystem::is_regular_file(
                                   boost::filesystem::status(characters::ToPath(maskPath), error));
}

QImage Shrunk(const QImage& picture, int itemHeight) {
    if (picture.isNull())
        return picture;
    const QSize size = PoseThumbnailSize(picture.size(), itemHeight);
    if (size == picture.size())
        return picture;
    // Example: a 1×200 picture at a maximum height of 40 scales its width to 0.2, which rounds to
    // 0 and leaves an empty size.
    if (size.isEmpty())
        return {}; // so thin that nothing is left of it
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int PoseItemHeight(int clientHeight, int headerHeight) {
    // Example: a 460-pixel client under a 25-pixel header gives rows of 145.
    return (clientHeight - headerHeight) / 3;
}

int PoseThumbnailHeight(int itemHeight) {
    return itemHeight - thumbnailInsets;
}

int PoseImageColumnWidth(int itemHeight, int headerTextWidth) {
    // The picture cell's insets: 2 pixels left, 3 right.
    return std::max(headerTextWidth + 12, (3 * PoseThumbnailHeight(itemHeight)) / 4 + 5);
}

QSize PoseThumbnailSize(const QSize& picture, int itemHeight) {
    const int maxHeight = PoseThumbnailHeight(itemHeight);
    // Pictures that are already short enough, and rows too small for any thumbnail, keep their own
    // size: thumbnails are only ever shrunk.
    if (picture.height() <= maxHeight || maxHeight <= 0)
        return picture;
    const double scale = static_cast<double>(maxHeight) / picture.height();
    // Example: a 400×300 picture at a maximum height of 137 becomes 183×137.
    return {static_cast<int>(picture.width() * scale + 0.5), maxHeight};
}

QImage MakePoseThumbnail(const std::wstring& path, int itemHeight) {
    if (HasMask(path))
        return Shrunk(LoadPictureForDisplay(path), itemHeight);

    QImageReader reader;
    PreparePictureReader(reader, path);
    const QSize stored = reader.size();
    if (stored.isValid()) {
        // The reader scales the picture as stored, before turning it upright.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turned ? stored.transposed() : stored;
        const QSize wanted = PoseThumbnailSize(upright, itemHeight);
        // Only a real reduction is asked of the reader; Shrunk afterwards returns an image that
        // already fits unchanged.
        if (wanted != upright && !wanted.isEmpty())
            reader.setScaledSize(turned ? wanted.transposed() : wanted);
    }
    return Shrunk(reader.read(), itemHeight);
}

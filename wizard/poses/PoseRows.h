#pragma once

#include "display/PictureLoader.h"

#include <QImage>
#include <QMargins>
#include <QSize>
#include <QString>
#include <functional>
#include <string>

// The measures of the poses list, all in pixels: three rows fill the list below its header, and
// each row shows a thumbnail as tall as the row less its insets.

// The poses list's columns, left to right.
namespace pose_column {
enum : int { number, image, file, description, count };
} // namespace pose_column

// Where a thumbnail sits in its cell: this far from each edge.
inline constexpr QMargins poseThumbnailMargins(2, 4, 3, 4);

// Height of every row for a list whose client area is `clientHeight` high, header included.
int PoseItemHeight(int clientHeight, int headerHeight);

// Tallest thumbnail a row of `itemHeight` holds.
int PoseThumbnailHeight(int itemHeight);

// The item height to make thumbnails for, so that a thumbnail fills a row of `itemHeight` at
// `ratio` device pixels per pixel: the thumbnail scales with the ratio, the insets stay.
int PoseDeviceItemHeight(int itemHeight, qreal ratio);

// Width of the number column for a two-digit number measured as `numberTextWidth`.
int PoseNumberColumnWidth(int numberTextWidth);

// Width of the picture column: room for an upright 3:4 thumbnail, or for the header text
// measured as `headerTextWidth`, whichever is wider.
int PoseImageColumnWidth(int itemHeight, int headerTextWidth);

// A picture of `picture` pixels becomes a thumbnail of this size: as tall as a row allows with
// its proportions kept; a picture that already fits stays as it is.
QSize PoseThumbnailSize(const QSize& picture, int itemHeight);

// The thumbnail of the picture at `path` for rows of `itemHeight`. A picture with a mask beside
// it goes through the display loader, and its errors (std::runtime_error) pass on; any other
// picture is decoded straight at thumbnail size where its format allows (JPEG), which keeps
// large photos quick. A file that does not decode gives a null image.
QImage MakePoseThumbnail(const std::wstring& path, int itemHeight);

// Makes the thumbnail of the picture at `path` for rows of `itemHeight` (MakePoseThumbnail).
// Called on worker threads.
using PoseThumbnailMaker = std::function<QImage(const std::wstring& path, int itemHeight)>;

// What a worker does for a row: the thumbnail of the picture at `path`, made by `make` for rows of
// `itemHeight` at `ratio` device pixels per pixel, so that it is drawn pixel for pixel on any
// screen, and the picture's frames. With `check`, the picture is first checked to be one at all,
// for what the picture dialog hands over may be anything.
CPictureLoader::Work PoseThumbnailWork(PoseThumbnailMaker make, const std::wstring& path,
                                       int itemHeight, qreal ratio, bool check);

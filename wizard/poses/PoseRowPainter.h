#pragma once

#include "controls/PictureMarks.h"

#include <QPixmap>
#include <QRect>
#include <optional>

class CPosesList;
class QImage;
class QPainter;

// Draws the rows of the poses list and knows where each part of a row sits: the selection
// picture inside the row's margin, the texts inset in their cells, the thumbnail fitted and
// centred in its cell, and the hint frame where the description editor opens. The texts are
// the list's model's, elided where they do not fit, the file's note in a quieter colour below the
// file name; what else a row shows is handed over.
class CPoseRowPainter {
public:
    explicit CPoseRowPainter(const CPosesList& list);

    // Where the description editor of `row` sits, and where its hint frame is drawn; empty for
    // a row the list does not show.
    QRect EditorRect(int row) const;

    // Draws the whole of `row` into `bounds`, with the hint frame when `hinted`. `thumbnail`
    // may be null. While the thumbnail is `coming`, a plain placeholder holds its place; a
    // `mark` takes it for a picture that is missing or cannot be shown.
    void Draw(QPainter& painter, int row, const QRect& bounds, bool selected, bool hinted,
              const QImage* thumbnail, bool coming = false,
              std::optional<PictureMark> mark = std::nullopt) const;

private:
    void DrawPlaceholder(QPainter& painter, int row) const;
    void DrawMark(QPainter& painter, int row, PictureMark mark) const;
    void DrawThumbnail(QPainter& painter, int row, const QImage& thumbnail) const;
    void DrawCellText(QPainter& painter, int row, int column, const QMargins& insets) const;
    // The file name, and below it the row's note (CPosesModel::NoteRole) when it has one.
    void DrawFileCell(QPainter& painter, int row) const;

    const CPosesList& list_;
    QPixmap selectionPicture_;
};

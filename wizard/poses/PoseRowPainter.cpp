#include "wizard/poses/PoseRowPainter.h"

#include "display/FitAndCentre.h"
#include "resources/ResourcePaths.h"
#include "wizard/poses/PoseRows.h"
#include "wizard/poses/PosesList.h"
#include "wizard/poses/PosesModel.h"

#include <QPainter>

namespace {

// A selected row keeps a margin of this much around its selection picture.
constexpr int selectionMargin = 1;
// The selection picture's border zone, which keeps its size however large the row.
constexpr int selectionBorder = 3;
// The selection picture is stretched in this many parts each way: corners, edges and centre.
constexpr int partsPerSide = 3;
const QColor hintColour(124, 177, 232);
// A thumbnail still being made: a quiet grey card of an upright picture's shape.
const QColor placeholderColour(226, 228, 232);
constexpr int placeholderWidthPart = 3;
constexpr int placeholderHeightPart = 4;
constexpr int hintFrameWidth = 1;
// The editor stands this far inside its cell, and is this much taller than a line of text.
constexpr int editorLeftInset = 3;
constexpr int editorRightInset = 5;
constexpr int editorTextPadding = 4;
// Each cell's text stands this far from the cell's left and right edges.
constexpr QMargins numberTextInsets(4, 0, 6, 0);
constexpr QMargins fileTextInsets(6, 0, 6, 0);
constexpr QMargins descriptionTextInsets(6, 0, 8, 0);

// The picture stretched over `target` in nine parts: corners kept, edges stretched along their
// length, centre both ways.
void DrawNinePart(QPainter& painter, const QPixmap& picture, const QRect& target, int border) {
    const int pw = picture.width();
    const int ph = picture.height();
    const int sx[] = {0, border, pw - border, pw};
    const int sy[] = {0, border, ph - border, ph};
    const int right = target.left() + target.width();
    const int bottom = target.top() + target.height();
    const int dx[] = {target.left(), target.left() + border, right - border, right};
    const int dy[] = {target.top(), target.top() + border, bottom - border, bottom};
    for (int row = 0; row < partsPerSide; ++row) {
        for (int column = 0; column < partsPerSide; ++column) {
            const QRect to(dx[column], dy[row], dx[column + 1] - dx[column], dy[row + 1] - dy[row]);
            const QRect from(sx[column], sy[row], sx[column + 1] - sx[column],
                             sy[row + 1] - sy[row]);
            if (to.width() > 0 && to.height() > 0)
                painter.drawPixmap(to, picture, from);
        }
    }
}

} // namespace

CPoseRowPainter::CPoseRowPainter(const CPosesList& list)
    : list_(list), selectionPicture_(QString::fromLatin1(selectedRowPicturePath)) {}

QRect CPoseRowPainter::EditorRect(int row) const {
    const QRect cell = list_.SubItemBounds(row, pose_column::description);
    if (cell.isEmpty())
        return {};
    const int height = QFontMetrics(list_.font()).height() + editorTextPadding;
    const int top = cell.top() + (cell.height() - height) / 2;
    return {cell.left() + editorLeftInset, top, cell.width() - editorLeftInset - editorRightInset,
            height};
}

void CPoseRowPainter::Draw(QPainter& painter, int row, const QRect& bounds, bool selected,
                           bool hinted, const QImage* thumbnail, bool coming,
                           std::optional<PictureMark> mark) const {
    painter.save();
    const QPalette& colours = list_.palette();
    painter.fillRect(bounds, colours.color(QPalette::Base));
    if (selected)
        DrawNinePart(
            painter, selectionPicture_,
            bounds.adjusted(selectionMargin, selectionMargin, -selectionMargin, -selectionMargin),
            selectionBorder);
    if (hinted) {
        painter.setPen(QPen(hintColour, hintFrameWidth));
        painter.setBrush(Qt::NoBrush);
        // An outline reaches one pen width past the right and bottom of the rectangle drawn.
        painter.drawRect(EditorRect(row).adjusted(0, 0, -hintFrameWidth, -hintFrameWidth));
    }

    painter.setPen(colours.color(QPalette::Text));
    painter.setFont(list_.font());
    DrawCellText(painter, row, pose_column::number, numberTextInsets);
    if (coming)
        DrawPlaceholder(painter, row);
    else if (mark)
        DrawMark(painter, row, *mark);
    else if (thumbnail && !thumbnail->isNull())
        DrawThumbnail(painter, row, *thumbnail);
    DrawFileCell(painter, row);
    DrawCellText(painter, row, pose_column::description, descriptionTextInsets);
    painter.restore();
}

void CPoseRowPainter::DrawFileCell(QPainter& painter, int row) const {
    const QModelIndex cell = list_.model()->index(row, pose_column::file);
    const QString note = cell.data(CPosesModel::NoteRole).toString();
    const QRect box = list_.SubItemBounds(row, pose_column::file).marginsRemoved(fileTextInsets);
    const QFontMetrics metrics = painter.fontMetrics();
    // Without room for two lines the note is left to the cell's tooltip.
    if (note.isEmpty() || box.height() < 2 * metrics.height()) {
        DrawCellText(painter, row, pose_column::file, fileTextInsets);
        return;
    }
    if (box.width() <= 0)
        return;
    const int top = box.top() + (box.height() - 2 * metrics.height()) / 2;
    const QRect nameBox(box.left(), top, box.width(), metrics.height());
    const QRect noteBox(box.left(), top + metrics.height(), box.width(), metrics.height());
    constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.drawText(nameBox, flags,
                     metrics.elidedText(cell.data().toString(), Qt::ElideRight, box.width()));
    painter.save();
    painter.setPen(list_.palette().color(QPalette::PlaceholderText));
    painter.drawText(noteBox, flags, metrics.elidedText(note, Qt::ElideRight, box.width()));
    painter.restore();
}

void CPoseRowPainter::DrawThumbnail(QPainter& painter, int row, const QImage& thumbnail) const {
    const QRect box =
        list_.SubItemBounds(row, pose_column::image).marginsRemoved(poseThumbnailMargins);
    // The thumbnail may be made at device pixels: it is placed by its size in pixels.
    const qreal ratio = thumbnail.devicePixelRatio();
    const QRect target = FitAndCentre(thumbnail.deviceIndependentSize().toSize(), box);
    if (target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize deviceTarget = (QSizeF(target.size()) * ratio).toSize();
    if (target.size() == thumbnail.deviceIndependentSize().toSize()) {
        painter.drawImage(target.topLeft(), thumbnail);
        return;
    }
    // A wide picture: averaging every pixel keeps it from turning grainy.
    QImage scaled = thumbnail.scaled(deviceTarget, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    painter.drawImage(target.topLeft(), scaled);
}

void CPoseRowPainter::DrawPlaceholder(QPainter& painter, int row) const {
    const QRect box =
        list_.SubItemBounds(row, pose_column::image).marginsRemoved(poseThumbnailMargins);
    const QSize upright(box.height() * placeholderWidthPart / placeholderHeightPart, box.height());
    const QRect target = FitAndCentre(upright, box);
    if (!target.isEmpty())
        painter.fillRect(target, placeholderColour);
}

void CPoseRowPainter::DrawMark(QPainter& painter, int row, PictureMark mark) const {
    DrawPictureMark(
        painter, list_.SubItemBounds(row, pose_column::image).marginsRemoved(poseThumbnailMargins),
        mark);
}

void CPoseRowPainter::DrawCellText(QPainter& painter, int row, int column,
                                   const QMargins& insets) const {
    const QRect box = list_.SubItemBounds(row, column).marginsRemoved(insets);
    if (box.width() <= 0)
        return;
    const QString text = list_.model()->index(row, column).data().toString();
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width());
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

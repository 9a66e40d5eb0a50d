/*
 * Draws the broken and missing marks as a square frame centred in the given box. Antialiasing is
 * turned off, and the painter's state is saved and restored around the drawing so the caller's
 * pen, brush, font and hints come back unchanged.
 */
#include "controls/PictureMarks.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>

namespace {

const QColor frameColour(128, 131, 138);
const QColor crackColour(204, 40, 40);
// The mark takes this share of the box's shorter side, and never less than a few pixels.
constexpr int markPercent = 60;
constexpr int smallestMark = 8;

// The frame in the middle of `box`, as a square.
QRect MarkFrame(const QRect& box) {
    // A 200 by 100 box gives max(8, 100*60/100) = 60. A 5 by 5 box gives 3, which is raised to 8,
    // so the mark is then larger than the box.
    const int side =
        std::max(smallestMark, std::min(box.width(), box.height()) * markPercent / 100);
    QRect frame(0, 0, side, side);
    frame.moveCenter(box.center());
    return frame;
}

void DrawBroken(QPainter& painter, const QRect& frame) {
    painter.setPen(QPen(frameColour, 1));
    painter.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one pixel keeps the 1-pixel outline inside the frame.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    // A hill in the frame says "picture"; the crack through it says it is broken.
    const int w = frame.width();
    const int h = frame.height();
    const QPoint origin = frame.topLeft();
    painter.drawPolyline(
        QPolygon({origin + QPoint(w / 8, h * 7 / 8), origin + QPoint(w * 3 / 8, h / 2),
                  origin + QPoint(w * 5 / 8, h * 3 / 4), origin + QPoint(w * 7 / 8, h * 3 / 8)}));
    // The crack's pen is a twelfth of the frame's width and never thinner than 2 pixels, so a
    // 60-pixel frame gets 5.
    painter.setPen(
        QPen(crackColour, std::max(2, w / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(
        QPolygon({origin + QPoint(w * 9 / 16, 0), origin + QPoint(w * 7 / 16, h * 3 / 8),
                  origin + QPoint(w * 10 / 16, h * 5 / 8), origin + QPoint(w * 7 / 16, h)}));
}

void DrawMissing(QPainter& painter, const QRect& frame) {
    painter.setPen(QPen(frameColour, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    QFont font = painter.font();
    // The question mark is half the frame's height, with 8 pixels as the smallest size.
    font.setPixelSize(std::max(smallestMark, frame.height() / 2));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(frameColour);
    painter.drawText(frame, Qt::AlignCenter, QStringLiteral("?"));
}

} // namespace

void DrawPictureMark(QPainter& painter, const QRect& box, PictureMark mark) {
    // An empty box draws nothing, and the painter is left untouched.
    if (box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect frame = MarkFrame(box);
    if (mark == PictureMark::broken)
        DrawBroken(painter, frame);
    else
        DrawMissing(painter, frame);
    painter.restore();
}

QColor BrokenPictureColour() {
    return crackColour;
}

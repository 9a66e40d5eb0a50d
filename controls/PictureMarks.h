#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// What stands where a picture cannot be shown, drawn centred in the box the picture would fill:
// a picture frame split by a red crack for a file that no decoder of the program reads, a dashed
// empty frame with a question mark for a picture that is missing.
enum class PictureMark { broken, missing };

void DrawPictureMark(QPainter& painter, const QRect& box, PictureMark mark);

// The crack's colour, which tells a broken picture from everything else drawn around it.
QColor BrokenPictureColour();

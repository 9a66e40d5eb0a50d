#pragma once

#include <QRect>
#include <QSize>

// Where a picture of `picture` pixels is drawn inside `box`: shrunk to fit with its proportions
// kept (never enlarged), rounded to whole pixels and centred, halves rounded toward the top left.
// An empty result means nothing is to be drawn: a picture without pixels, a box without room, or
// a picture so thin that it rounds away.
QRect FitAndCentre(const QSize& picture, const QRect& box);

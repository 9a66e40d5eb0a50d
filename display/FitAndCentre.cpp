#include "display/FitAndCentre.h"

QRect FitAndCentre(const QSize& picture, const QRect& box) {
    if (picture.width() <= 0 || picture.height() <= 0 || box.width() <= 0 || box.height() <= 0)
        return {};
    const double pw = picture.width();
    const double ph = picture.height();
    const double sx = box.width() / pw;
    const double sy = box.height() / ph;
    double s = sx < sy ? sx : sy;
    if (s > 1.0)
        s = 1.0;
    // Truncation after adding a half, so a size that rounds to 0 stays 0: nothing is drawn.
    const int dw = static_cast<int>(s * pw + 0.5);
    const int dh = static_cast<int>(s * ph + 0.5);
    // QRect::right() is inclusive; the centring works on the exclusive edge.
    const int right = box.left() + box.width();
    const int bottom = box.top() + box.height();
    return {(box.left() + right - dw) / 2, (box.top() + bottom - dh) / 2, dw, dh};
}

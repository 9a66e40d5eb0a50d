#include "wizard/poses/ListEdit.h"

#include <QPainter>
#include <limits>

CListEdit::CListEdit(QWidget* parent) : QLineEdit(parent) {
    // A thin border of our own: the style's frame needs more height than a list cell leaves.
    setFrame(false);
    setTextMargins(2, 1, 2, 1);
    // The text it is handed is taken whole, however long: nothing is cut on the way back.
    setMaxLength(std::numeric_limits<int>::max());
}

void CListEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

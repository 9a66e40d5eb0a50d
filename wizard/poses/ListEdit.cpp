#include "wizard/poses/ListEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <limits>

CListEdit::CListEdit(IInfo& info, QWidget* parent) : QLineEdit(parent), info_(info) {
    // A thin border of our own: the style's frame needs more height than a list cell leaves.
    setFrame(false);
    setTextMargins(2, 1, 2, 1);
    // The text it is handed is taken whole, however long: nothing is cut on the way back.
    setMaxLength(std::numeric_limits<int>::max());
}

bool CListEdit::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Caught before the widget's own handling would move the focus along the tab chain.
        // Shift+Tab arrives as Backtab, or as Tab with Shift held, depending on the window system.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            key->accept();
            info_.OnTabKey(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Claimed here, so no shortcut of the window takes them from the editor.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CListEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepted: an ignored key would travel on to the dialog and press its default button.
        event->accept();
        info_.OnEnterKey();
        return;
    case Qt::Key_Escape:
        event->accept();
        info_.OnEscapeKey();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void CListEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The editor's own context menu takes the focus for a moment; editing goes on under it.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    info_.OnFocusLost(QApplication::focusWidget());
}

void CListEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

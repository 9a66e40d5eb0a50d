#include "wizard/UnclaimedMnemonics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

CUnclaimedMnemonics::CUnclaimedMnemonics(QWidget& window) : QObject(&window), window_(window) {
    // The key goes to whichever control has the focus, so the watch is on all of them at once.
    QApplication::instance()->installEventFilter(this);
}

bool CUnclaimedMnemonics::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != &window_)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Shift still makes a mnemonic of it; Control or Meta make it a shortcut. AltGr, which types
    // the characters a keyboard has on its third level, is no Alt.
    const Qt::KeyboardModifiers held = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const int code = key->key();
    const bool letterOrDigit =
        (code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9);
    return held == Qt::AltModifier && letterOrDigit;
}

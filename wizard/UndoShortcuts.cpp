#include "wizard/UndoShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QWidget>

namespace {

// The platform's own keys, and the two that every desktop knows beside them.
QList<QKeySequence> RedoKeys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

QList<QKeySequence> UndoKeys() {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Undo);
    if (const QKeySequence key(Qt::CTRL | Qt::Key_Z); !keys.contains(key))
        keys.append(key);
    return keys;
}

} // namespace

CUndoShortcuts::CUndoShortcuts(QWidget& window)
    : QObject(&window), window_(window), undo_(new QAction(this)), redo_(new QAction(this)) {
    undo_->setShortcuts(UndoKeys());
    redo_->setShortcuts(RedoKeys());
    for (QAction* action : {undo_, redo_}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window_.addAction(action);
    }
    connect(undo_, &QAction::triggered, this, &CUndoShortcuts::Undo);
    connect(redo_, &QAction::triggered, this, &CUndoShortcuts::Redo);
    // The keys go to whichever field has the focus, so the watch is on all of them at once.
    QApplication::instance()->installEventFilter(this);
}

void CUndoShortcuts::SetEnabled(bool enabled) {
    undo_->setEnabled(enabled);
    redo_->setEnabled(enabled);
}

bool CUndoShortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field || field->window() != &window_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    const bool undo = undo_->shortcuts().contains(pressed);
    if (!undo && !redo_->shortcuts().contains(pressed))
        return false;
    const bool fieldCan = undo ? field->isUndoAvailable() : field->isRedoAvailable();
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepted, the key goes to the field as a key press; ignored, to the window's shortcut.
        key->setAccepted(fieldCan);
        return true;
    }
    // The field's own keys for undo and redo differ from platform to platform; these do the
    // same in every field.
    if (fieldCan) {
        if (undo)
            field->undo();
        else
            field->redo();
    }
    key->accept();
    return true;
}

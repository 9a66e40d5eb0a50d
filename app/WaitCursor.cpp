/*
 * Shows the busy cursor only under a graphical application, and puts it back exactly once, early
 * through Restore or at destruction.
 */
#include "app/WaitCursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

CWaitCursor::CWaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        shown_ = true;
    }
}

CWaitCursor::~CWaitCursor() {
    Restore();
}

void CWaitCursor::Restore() {
    // Cleared after restoring, so a later Restore or the destructor cannot pop a cursor that
    // another caller set.
    if (shown_) {
        QGuiApplication::restoreOverrideCursor();
        shown_ = false;
    }
}

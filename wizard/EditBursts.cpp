/*
 * Ends the current burst on every undo-stack index change except those Push itself causes, flagged
 * by pushing_.
 */
#include "wizard/EditBursts.h"

#include <QUndoStack>

CEditBursts::CEditBursts(QUndoStack& stack, QObject* parent) : QObject(parent), stack_(stack) {
    connect(&stack_, &QUndoStack::indexChanged, this, [this] {
        if (!pushing_)
            End();
    });
}

void CEditBursts::Push(QUndoCommand* command) {
    pushing_ = true;
    stack_.push(command);
    pushing_ = false;
}

#pragma once

#include <QObject>

class QUndoCommand;
class QUndoStack;

// The editing bursts of one page, for the changes of one field to merge into one undo step within
// a burst only (CChangeCommand). A burst ends when the page is entered or left, and when the undo
// stack moves by anything but the page's own changes: an undo, a redo, a fresh character.
class CEditBursts : public QObject {
public:
    CEditBursts(QUndoStack& stack, QObject* parent);

    QUndoStack& Stack() const { return stack_; }
    int Current() const { return serial_; }
    void End() { ++serial_; }
    // Pushes the page's own change, which leaves the burst going.
    void Push(QUndoCommand* command);

private:
    QUndoStack& stack_;
    int serial_ = 0;
    bool pushing_ = false;
};

#pragma once

#include <QObject>

class QAction;
class QWidget;

// Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo, anywhere in `window`, whatever has the focus. A
// text field with the focus keeps them for its own typing as long as it has something of it to
// undo or redo, as a text field in any desktop program does; only then do they reach the window.
class CUndoShortcuts : public QObject {
    Q_OBJECT

public:
    // Lives as long as `window`.
    explicit CUndoShortcuts(QWidget& window);

    // Off while the window's document must not change.
    void SetEnabled(bool enabled);

signals:
    void Undo();
    void Redo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QAction* undo_;
    QAction* redo_;
};

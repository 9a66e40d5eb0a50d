#pragma once

#include <QLineEdit>

// The one-line editor laid over a cell of a list. It decides nothing itself: Tab, Enter, Escape
// and the loss of the focus are reported to its owner, which commits or cancels. None of these
// keys reaches the window around it, so the dialog's default and cancel buttons stay still
// while the editor has the focus.
class CListEdit : public QLineEdit {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        // Tab, or Shift+Tab when `backwards`.
        virtual void OnTabKey(bool backwards) = 0;
        // `next` is the widget that now has the focus, or null.
        virtual void OnFocusLost(QWidget* next) = 0;
        virtual void OnEnterKey() = 0;
        virtual void OnEscapeKey() = 0;
    };

    explicit CListEdit(IInfo& info, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    IInfo& info_;
};

#pragma once

#include <QMetaObject>
#include <QString>
#include <QTimer>
#include <QWidget>

class CWorkRunner;
class QLabel;
class QProgressBar;
class QPushButton;

// Shows on a page how far the work it started has come: what it is doing, the item being
// worked on, "n of N" and a Cancel that stops it. Quick work finishes before the panel appears,
// so a short save or open does not flicker. The caption names the bar for a screen reader too.
class CProgressPanel : public QWidget {
    Q_OBJECT

public:
    // How long work runs before the panel appears.
    static constexpr int delayMs = 500;

    // `caption` tells what the page does while its work runs.
    CProgressPanel(const QString& caption, QWidget* parent);

    // Follows the work `runner` has just started until it finishes.
    void Follow(CWorkRunner& runner);
    // Hands the focus to Cancel, the one control that answers while the work runs: at once when
    // the panel is in sight, otherwise as it appears.
    void TakeFocus();

private:
    void Appear();
    void Show(qulonglong done, qulonglong total, const QString& current);
    void Stop();

    QLabel* caption_;
    QLabel* current_;
    QProgressBar* bar_;
    QLabel* count_;
    QPushButton* cancel_;
    QTimer delay_;
    bool focusOnAppearing_ = false;
    QMetaObject::Connection progressed_;
    QMetaObject::Connection finished_;
    QMetaObject::Connection cancelled_;
};

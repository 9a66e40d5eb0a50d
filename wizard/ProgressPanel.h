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
// so a short save or open does not flicker.
class CProgressPanel : public QWidget {
    Q_OBJECT

public:
    // How long work runs before the panel appears.
    static constexpr int delayMs = 500;

    explicit CProgressPanel(QWidget* parent);

    // Follows the work `runner` has just started, under `caption`, until it finishes.
    void Follow(CWorkRunner& runner, const QString& caption);

private:
    void Show(qulonglong done, qulonglong total, const QString& current);
    void Stop();

    QLabel* caption_;
    QLabel* current_;
    QProgressBar* bar_;
    QLabel* count_;
    QPushButton* cancel_;
    QTimer delay_;
    QMetaObject::Connection progressed_;
    QMetaObject::Connection finished_;
    QMetaObject::Connection cancelled_;
};

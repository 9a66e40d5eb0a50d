#pragma once

#include <QWidget>

class QLineEdit;

// A pair of arrow buttons that step the number in a buddy field within a range; the Up and Down
// keys in the field do the same. The field stays the one place that holds the value.
class CUpDown : public QWidget {
    Q_OBJECT

public:
    CUpDown(QLineEdit& buddy, int minimum, int maximum, QWidget* parent);

    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& buddy_;
    int minimum_;
    int maximum_;
};

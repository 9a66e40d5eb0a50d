/*
 * Two auto-repeating arrow buttons step the integer in a buddy line edit by one within [minimum,
 * maximum]. The Up and Down keys in the field do the same through an event filter. No value is
 * kept here: each step reads the field's text, clamps it, and writes the result back.
 */
#include "wizard/UpDown.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

CUpDown::CUpDown(QLineEdit& buddy, int minimum, int maximum, QWidget* parent)
    : QWidget(parent), buddy_(buddy), minimum_(minimum), maximum_(maximum) {
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setAutoRepeat(true);
    // With no focus, clicking an arrow leaves the focus and the caret in the field.
    up->setFocusPolicy(Qt::NoFocus);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setAutoRepeat(true);
    down->setFocusPolicy(Qt::NoFocus);
    for (QToolButton* button : {up, down})
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up);
    layout->addWidget(down);
    buddy_.installEventFilter(this);
}

void CUpDown::Step(int delta) {
    bool ok = false;
    const long long shown = buddy_.text().toLongLong(&ok);
    // A field that holds no number in range steps from the nearest end of the range.
    const long long from = ok ? std::clamp<long long>(shown, minimum_, maximum_) : minimum_;
    // With the range 1..10, the text "10" stepped up stays "10", and "abc" stepped up becomes "2"
    // (from 1).
    const long long to = std::clamp<long long>(from + delta, minimum_, maximum_);
    buddy_.setText(QString::number(to));
}

bool CUpDown::eventFilter(QObject* watched, QEvent* event) {
    // While the control is disabled, the arrow keys pass on to the field untouched.
    if (watched == &buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // The key is consumed so that the field does not also handle it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "wizard/ProgressPanel.h"

#include "wizard/DialogUnits.h"
#include "wizard/WorkRunner.h"

#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <limits>
#include <utility>

CProgressPanel::CProgressPanel(const QString& caption, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progress"));
    caption_ = new QLabel(caption, this);
    caption_->setObjectName(QStringLiteral("progressCaption"));
    current_ = new QLabel(this);
    current_->setObjectName(QStringLiteral("progressItem"));
    // A long file name must not widen the page.
    current_->setMinimumWidth(1);
    current_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    bar_->setTextVisible(false);
    bar_->setAccessibleName(caption);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("progressCount"));
    cancel_ = new QPushButton(tr("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelWork"));

    const CDialogUnits units(font());
    cancel_->setMinimumWidth(units.X(50));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(units.X(4));
    layout->setVerticalSpacing(units.Y(2));
    layout->addWidget(caption_, 0, 0, 1, 3);
    layout->addWidget(current_, 1, 0, 1, 3);
    layout->addWidget(bar_, 2, 0);
    layout->addWidget(count_, 2, 1);
    layout->addWidget(cancel_, 2, 2);
    layout->setColumnStretch(0, 1);

    delay_.setSingleShot(true);
    delay_.setInterval(delayMs);
    connect(&delay_, &QTimer::timeout, this, &CProgressPanel::Appear);
    hide();
}

void CProgressPanel::Follow(CWorkRunner& runner) {
    // The wizard may have handed the focus over as the work started, just before this.
    const bool focus = focusOnAppearing_;
    Stop();
    focusOnAppearing_ = focus;
    current_->clear();
    count_->clear();
    bar_->setRange(0, 0); // busy until the work says how much there is
    cancel_->setEnabled(true);
    progressed_ = connect(&runner, &CWorkRunner::Progressed, this, &CProgressPanel::Show);
    finished_ = connect(&runner, &CWorkRunner::Finished, this, &CProgressPanel::Stop);
    cancelled_ = connect(cancel_, &QPushButton::clicked, &runner, [this, &runner] {
        // Pressed once is enough; the work ends on its own within a moment.
        cancel_->setEnabled(false);
        runner.Cancel();
    });
    delay_.start();
}

void CProgressPanel::TakeFocus() {
    if (isVisible())
        cancel_->setFocus(Qt::OtherFocusReason);
    else
        focusOnAppearing_ = true;
}

void CProgressPanel::Appear() {
    show();
    if (std::exchange(focusOnAppearing_, false))
        cancel_->setFocus(Qt::OtherFocusReason);
}

void CProgressPanel::Show(qulonglong done, qulonglong total, const QString& current) {
    constexpr qulonglong most = std::numeric_limits<int>::max();
    bar_->setRange(0, static_cast<int>(std::min(total, most)));
    const int value = static_cast<int>(std::min(done, most));
    if (value != bar_->value()) {
        bar_->setValue(value);
        // The bar itself tells a screen reader nothing of it.
        QAccessibleValueChangeEvent changed(bar_, value);
        QAccessible::updateAccessibility(&changed);
    }
    //: How many pictures or files of all are done, e.g. "3 of 24".
    const QString count = tr("%1 of %2");
    // Wide enough for the last count from the start, so the bar does not shrink as it grows.
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(count.arg(total).arg(total)));
    count_->setText(count.arg(done).arg(total));
    current_->setText(current);
}

void CProgressPanel::Stop() {
    delay_.stop();
    focusOnAppearing_ = false;
    disconnect(progressed_);
    disconnect(finished_);
    disconnect(cancelled_);
    hide();
}

#include "wizard/ProgressPanel.h"

#include "wizard/ControlIds.h"
#include "wizard/DialogUnits.h"
#include "wizard/WorkRunner.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <limits>

CProgressPanel::CProgressPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::number(control_id::progress::panel));
    caption_ = new QLabel(this);
    current_ = new QLabel(this);
    current_->setObjectName(QString::number(control_id::progress::current));
    // A long file name must not widen the page.
    current_->setMinimumWidth(1);
    current_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    count_ = new QLabel(this);
    count_->setObjectName(QString::number(control_id::progress::count));
    cancel_ = new QPushButton(tr("&Cancel"), this);
    cancel_->setObjectName(QString::number(control_id::progress::cancel));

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
    connect(&delay_, &QTimer::timeout, this, &QWidget::show);
    hide();
}

void CProgressPanel::Follow(CWorkRunner& runner, const QString& caption) {
    Stop();
    caption_->setText(caption);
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

void CProgressPanel::Show(qulonglong done, qulonglong total, const QString& current) {
    constexpr qulonglong most = std::numeric_limits<int>::max();
    bar_->setRange(0, static_cast<int>(std::min(total, most)));
    bar_->setValue(static_cast<int>(std::min(done, most)));
    //: How many pictures or files of all are done, e.g. "3 of 24".
    const QString count = tr("%1 of %2");
    // Wide enough for the last count from the start, so the bar does not shrink as it grows.
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(count.arg(total).arg(total)));
    count_->setText(count.arg(done).arg(total));
    current_->setText(current);
}

void CProgressPanel::Stop() {
    delay_.stop();
    disconnect(progressed_);
    disconnect(finished_);
    disconnect(cancelled_);
    hide();
}

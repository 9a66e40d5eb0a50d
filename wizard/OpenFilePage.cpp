#include "wizard/OpenFilePage.h"

#include "wizard/ControlIds.h"
#include "wizard/PageIds.h"
#include "wizard/ProgressPanel.h"
#include "wizard/WorkRunner.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWizard>
#include <utility>

COpenFilePage::COpenFilePage(int id, const QString& headerTitle, const QString& instruction,
                             FileFilter filter, const QString& workCaption)
    : CInteriorPage(id, headerTitle, page_id::details), filter_(std::move(filter)),
      workCaption_(workCaption) {
    auto* instructionLabel = new QLabel(instruction, this);
    instructionLabel->setWordWrap(true);
    auto* chooseLabel = new QLabel(tr("Choose file to &open:"), this);
    path_ = new QLineEdit(this);
    path_->setObjectName(QString::number(control_id::openFile::path));
    path_->setReadOnly(true);
    chooseLabel->setBuddy(path_);
    auto* browse = new QPushButton(tr("B&rowse…"), this);
    browse_ = browse;
    browse->setObjectName(QString::number(control_id::openFile::browse));
    connect(browse, &QPushButton::clicked, this, &COpenFilePage::Browse);
    progress_ = new CProgressPanel(this);

    const CDialogUnits units = Units();
    browse->setMinimumWidth(units.X(50));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(units.X(4));
    layout->setVerticalSpacing(units.Y(4));
    layout->addWidget(instructionLabel, 0, 0, 1, 2);
    layout->addWidget(chooseLabel, 1, 0, 1, 2);
    layout->addWidget(path_, 2, 0);
    layout->addWidget(browse, 2, 1);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(3, 1);
    layout->addWidget(progress_, 4, 0, 1, 2);
}

bool COpenFilePage::isComplete() const {
    return !path_->text().isEmpty();
}

QWidget* COpenFilePage::FirstField() const {
    // Nothing can be typed into a read-only path: the way in is Browse.
    return path_->isReadOnly() ? static_cast<QWidget*>(browse_) : path_;
}

bool COpenFilePage::validatePage() {
    SetBackPage(objectName().toInt());
    return true;
}

void COpenFilePage::Browse() {
    const std::wstring path = GetDialogs().BrowseForFile(this, filter_);
    if (!path.empty())
        Open(path, false);
}

void COpenFilePage::OpenAndGoOn(const std::wstring& path) {
    Open(path, true);
}

void COpenFilePage::Open(const std::wstring& path, bool goOn) {
    CWorkRunner* runner = StartOpen(path);
    if (!runner)
        return;
    progress_->Follow(*runner, workCaption_);
    connect(
        runner, &CWorkRunner::Finished, this,
        [this, goOn](bool opened) {
            if (!opened)
                return;
            Refresh();
            if (goOn && wizard()->currentPage() == this)
                wizard()->next();
        },
        Qt::SingleShotConnection);
}

void COpenFilePage::Refresh() {
    path_->setText(QString::fromStdWString(OpenedPath()));
    emit completeChanged();
}

/*
 * Builds the shared open-file page: a read-only path, its Browse button and a progress panel below
 * them. A chosen path goes to the subclass's StartOpen. The panel follows the returned runner, and
 * only when the runner reports success does Refresh show the document's path and re-evaluate
 * isComplete, which enables Next. OpenAndGoOn takes the same route and then advances the wizard if
 * this page is still current.
 */
#include "wizard/OpenFilePage.h"

#include "wizard/PageIds.h"
#include "wizard/ProgressPanel.h"
#include "wizard/WayBack.h"
#include "wizard/WorkRunner.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWizard>
#include <utility>

// Both open pages lead to the details page.
COpenFilePage::COpenFilePage(int id, Form form, CWayBack& wayBack)
    : CInteriorPage(id, form.headerTitle, page_id::details), id_(id),
      filter_(std::move(form.filter)), wayBack_(wayBack) {
    auto* instructionLabel = new QLabel(form.instruction, this);
    instructionLabel->setWordWrap(true);
    auto* chooseLabel = new QLabel(tr("Choose file to &open:"), this);
    path_ = new QLineEdit(this);
    path_->setObjectName(form.pathName);
    path_->setReadOnly(true);
    path_->setFocusPolicy(Qt::ClickFocus);
    chooseLabel->setBuddy(path_);
    browse_ = new QPushButton(tr("B&rowse…"), this);
    browse_->setObjectName(form.browseName);
    connect(browse_, &QPushButton::clicked, this, &COpenFilePage::Browse);
    progress_ = new CProgressPanel(form.workCaption, this);

    const CDialogUnits units = Units();
    browse_->setMinimumWidth(units.X(50));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(units.X(4));
    layout->setVerticalSpacing(units.Y(4));
    layout->addWidget(instructionLabel, 0, 0, 1, 2);
    layout->addWidget(chooseLabel, 1, 0, 1, 2);
    layout->addWidget(path_, 2, 0);
    layout->addWidget(browse_, 2, 1);
    layout->setColumnStretch(0, 1);
    // The empty stretch row pushes the progress panel to the bottom of the page.
    layout->setRowStretch(3, 1);
    layout->addWidget(progress_, 4, 0, 1, 2);
}

bool COpenFilePage::isComplete() const {
    return !path_->text().isEmpty();
}

QWidget* COpenFilePage::FirstField() const {
    // Nothing can be typed into the read-only path: the way in is Browse.
    return browse_;
}

bool COpenFilePage::validatePage() {
    // Records this page as the details page's way back, so that Back from there returns to
    // whichever open page was used.
    wayBack_.Set(id_);
    return true;
}

void COpenFilePage::Browse() {
    const std::wstring path = GetDialogs().BrowseForFile(this, filter_);
    // A cancelled dialog gives an empty path and changes nothing.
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
    progress_->Follow(*runner);
    // Single-shot, so each open's handler runs once; a failed open leaves the old path and the
    // Next state as they were.
    connect(
        runner, &CWorkRunner::Finished, this,
        [this, goOn](bool opened) {
            if (!opened)
                return;
            Refresh();
            // The user may have gone Back while the file was opening, so the wizard advances only
            // if this page is still the one shown.
            if (goOn && wizard()->currentPage() == this)
                wizard()->next();
        },
        Qt::SingleShotConnection);
}

void COpenFilePage::Refresh() {
    path_->setText(QString::fromStdWString(OpenedPath()));
    emit completeChanged();
}

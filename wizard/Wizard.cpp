#include "wizard/Wizard.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/DocumentWork.h"
#include "app/MessageText.h"
#include "characters/files/Filesystem.h"
#include "resources/ResourcePaths.h"
#include "wizard/ActionPage.h"
#include "wizard/BackgroundWork.h"
#include "wizard/EnterPage.h"
#include "wizard/FinishPage.h"
#include "wizard/OpenDescriptionPage.h"
#include "wizard/OpenPage.h"
#include "wizard/PageIds.h"
#include "wizard/ProgressPanel.h"
#include "wizard/QualityPage.h"
#include "wizard/SavePage.h"
#include "wizard/UnclaimedMnemonics.h"
#include "wizard/UndoShortcuts.h"
#include "wizard/WayBack.h"
#include "wizard/WelcomePage.h"
#include "wizard/WorkRunner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QWindow>
#include <algorithm>
#include <boost/filesystem/fstream.hpp>
#include <utility>

namespace {

const QString sizeKey = QStringLiteral("sheet/size");

// The one local file a drag carries; empty when it carries none or several.
QString DraggedFile(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    return urls.front().toLocalFile();
}

// A zip archive begins with a local file header, or, when empty, with its end record.
bool StartsLikeAZip(const std::wstring& path) {
    boost::filesystem::ifstream in(characters::ToPath(path), std::ios::binary);
    char head[4] = {};
    if (!in.read(head, sizeof head))
        return false;
    const std::string signature(head, sizeof head);
    return signature == std::string("PK\x03\x04", 4) || signature == std::string("PK\x05\x06", 4);
}

} // namespace

CWizard::CWizard(CCharacterDocument& document, QWidget* parent)
    : QWizard(parent), document_(document), undoStack_(new QUndoStack(this)),
      runner_(new CWorkRunner(this)), wayBack_(std::make_unique<CWayBack>()),
      work_(std::make_unique<CBackgroundWork>(document, *runner_, *undoStack_, *this)),
      undoShortcuts_(new CUndoShortcuts(*this)), welcomePage_(new CWelcomePage),
      actionPage_(new CActionPage(document, *undoStack_, *wayBack_)),
      openPage_(new COpenPage(document, *work_, *wayBack_)),
      openDescriptionPage_(new COpenDescriptionPage(document, *work_, *wayBack_)),
      enterPage_(new CEnterPage(document, *undoStack_, *wayBack_)),
      posesPage_(new CPosesPage(document, *undoStack_)), savePage_(new CSavePage(document, *work_)),
      qualityPage_(new CQualityPage(document, *undoStack_)),
      finishPage_(new CFinishPage(document)) {
    //: The program's name, kept as it is unless the program is known by another name there.
    setWindowTitle(tr("Velmora Character Wizard"));
    setWindowIcon(ApplicationIcon());
    setWizardStyle(QWizard::ModernStyle);
    setOption(QWizard::HaveHelpButton, false);
    // Qt's own Cancel is the one wizard button without a mnemonic.
    setButtonText(QWizard::CancelButton, tr("&Cancel"));
    setPixmap(QWizard::LogoPixmap, SharpPicture(headerPicturePath, devicePixelRatioF()));

    setPage(page_id::welcome, welcomePage_);
    setPage(page_id::action, actionPage_);
    setPage(page_id::openPackage, openPage_);
    setPage(page_id::openDescription, openDescriptionPage_);
    setPage(page_id::details, enterPage_);
    setPage(page_id::poses, posesPage_);
    setPage(page_id::quality, qualityPage_);
    setPage(page_id::save, savePage_);
    setPage(page_id::finish, finishPage_);
    setStartId(page_id::welcome);
    new CUnclaimedMnemonics(*this);
    // Saving is final, yet the button that saves still reads as the way on.
    savePage_->setButtonText(QWizard::CommitButton, buttonText(QWizard::NextButton));

    connect(this, &QWizard::currentIdChanged, this, &CWizard::OnCurrentIdChanged);
    // Before any page hears of the end of the work, so that a page may go on from there.
    connect(runner_, &CWorkRunner::Started, this, [this] { SetBusy(true); });
    connect(runner_, &CWorkRunner::Finished, this, [this] { SetBusy(false); });
    connect(undoShortcuts_, &CUndoShortcuts::Undo, this, &CWizard::Undo);
    connect(undoShortcuts_, &CUndoShortcuts::Redo, this, &CWizard::Redo);

    // The pages before the details page take a package or description dropped on them.
    for (QWizardPage* dropTarget : std::initializer_list<QWizardPage*>{
             welcomePage_, actionPage_, openPage_, openDescriptionPage_}) {
        dropTarget->setAcceptDrops(true);
        dropTarget->installEventFilter(this);
    }
    RestoreSize();
}

CWizard::~CWizard() {
    // The work uses the document and the pages hear of its end: neither must outlive this.
    runner_->Abandon();
    // The stack goes with the window's children, the pages among them, which must not hear of
    // it being emptied then.
    undoStack_->disconnect();
}

void CWizard::SetDocumentWork(IDocumentWork& work) {
    work_->SetWork(work);
}

bool CWizard::IsWorking() const {
    return runner_->IsRunning();
}

void CWizard::reject() {
    // Only the save page saves. A save stopped is work the user waited for, lost; an open or a
    // load stopped leaves the document as it was.
    if (IsWorking() && currentId() == page_id::save &&
        !GetDialogs().AskYesNo(
            this, tr("Stop saving? The package has not been written yet.").toStdWString(),
            windowTitle().toStdWString(), DefaultAnswer::No))
        return;
    // Whoever runs the wizard may drop the document once it is closed.
    runner_->CancelAndWait();
    if (HasUnkeptChanges() &&
        !GetDialogs().AskYesNo(this, tr("Discard the changes to this character?").toStdWString(),
                               windowTitle().toStdWString(), DefaultAnswer::No))
        return;
    QWizard::reject();
}

bool CWizard::HasUnkeptChanges() const {
    if (!undoStack_->isClean())
        return true;
    const auto* interior = qobject_cast<const CInteriorPage*>(currentPage());
    return interior && interior->HoldsUncommittedEdit();
}

CWizard::DroppedKind CWizard::KindOfDropped(const std::wstring& path) {
    const QFileInfo file(QString::fromStdWString(path));
    if (!file.isFile())
        return DroppedKind::Neither;
    const QString suffix = file.suffix().toLower();
    if (suffix == QStringLiteral("vmcharacter") || StartsLikeAZip(path))
        return DroppedKind::Package;
    return suffix == QStringLiteral("txt") ? DroppedKind::Description : DroppedKind::Neither;
}

void CWizard::OpenDropped(const std::wstring& path) {
    if (IsWorking())
        return;
    const DroppedKind kind = KindOfDropped(path);
    if (kind == DroppedKind::Neither) {
        GetDialogs().ShowError(this, tr("%1 is neither a character package nor a description file.")
                                         .arg(QString::fromStdWString(QuotedFileName(path)))
                                         .toStdWString());
        return;
    }
    const bool package = kind == DroppedKind::Package;
    const int target = package ? page_id::openPackage : page_id::openDescription;
    // The way the user would walk: on to the action page, the way in chosen, Next. From the
    // other open page Back leads to the action page first.
    while (currentId() != target) {
        const int before = currentId();
        if (before == page_id::action) {
            actionPage_->ChooseWay(package ? CActionPage::Way::editPackage
                                           : CActionPage::Way::fromDescription);
            next();
        } else if (before == page_id::welcome) {
            next();
        } else if (before == page_id::openPackage || before == page_id::openDescription) {
            back();
        }
        if (currentId() == before)
            return;
    }
    static_cast<COpenFilePage*>(page(target))->OpenAndGoOn(path);
}

bool CWizard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != currentPage())
        return QWizard::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (!IsWorking() && !DraggedFile(drag->mimeData()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString file = DraggedFile(drop->mimeData());
        if (file.isEmpty() || IsWorking()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        OpenDropped(file.toStdWString());
        return true;
    }
    default:
        return QWizard::eventFilter(watched, event);
    }
}

void CWizard::RestoreSize() {
    const QSize stored = QSettings().value(sizeKey).toSize();
    // Fitted into the screen once it is shown: only then is it known which screen that is.
    if (stored.isValid())
        resize(stored);
}

void CWizard::showEvent(QShowEvent* event) {
    QWizard::showEvent(event);
    if (event->spontaneous())
        return;
    fitting_ = true;
    FitIntoScreen();
}

void CWizard::moveEvent(QMoveEvent* event) {
    QWizard::moveEvent(event);
    // Some window systems frame a window only after it shows, and then tell where it went.
    if (fitting_)
        FitIntoScreen();
    if (event->spontaneous())
        fitting_ = false;
}

void CWizard::FitIntoScreen() {
    const QScreen* shownOn = screen();
    if (!shownOn)
        return;
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (!frame.isNull())
        fitting_ = false; // this is the frame it keeps
    // A size remembered on a larger screen, or at a smaller scale, frame and all within the
    // room the screen leaves to windows.
    const QRect room = shownOn->availableGeometry();
    const QSize fitted = size().boundedTo(room.size().shrunkBy(frame));
    if (fitted != size()) {
        const bool wasFitting = std::exchange(fitting_, true);
        resize(fitted);
        fitting_ = wasFitting;
    }
    // Where the window system put the larger window, the smaller one may still stick out.
    const QRect outer = frameGeometry();
    const QPoint inside(std::clamp(outer.left(), room.left(),
                                   std::max(room.left(), room.right() - outer.width() + 1)),
                        std::clamp(outer.top(), room.top(),
                                   std::max(room.top(), room.bottom() - outer.height() + 1)));
    if (inside != outer.topLeft())
        move(inside);
}

void CWizard::resizeEvent(QResizeEvent* event) {
    QWizard::resizeEvent(event);
    // Sizes the window system gives before the window is shown and framed are no choice of the
    // user's.
    if (isVisible() && !fitting_)
        QSettings().setValue(sizeKey, size());
}

void CWizard::SetBusy(bool busy) {
    QWizardPage* current = currentPage();
    if (busy) {
        setCursor(Qt::BusyCursor);
        undoShortcuts_->SetEnabled(false);
        // Taken off whatever has it before it is disabled, or it would pass from one control to
        // the next as each is, and a screen reader would call out every one on the way.
        if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == this) {
            focusedBeforeWork_ = focused;
            focused->clearFocus();
        }
        for (QWizard::WizardButton which :
             {QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton,
              QWizard::FinishButton, QWizard::CancelButton}) {
            if (QAbstractButton* shown = button(which))
                shown->setEnabled(false);
        }
        disabled_.clear();
        if (!current)
            return;
        CProgressPanel* panel = nullptr;
        for (QWidget* child : current->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (auto* progress = qobject_cast<CProgressPanel*>(child)) {
                panel = progress;
            } else if (child->isEnabled()) {
                child->setEnabled(false);
                disabled_.emplace_back(child);
            }
        }
        // Not left on a control that no longer answers: Cancel is the one that does.
        if (panel)
            panel->TakeFocus();
        return;
    }
    unsetCursor();
    undoShortcuts_->SetEnabled(true);
    for (const QPointer<QWidget>& child : disabled_) {
        if (child)
            child->setEnabled(true);
    }
    disabled_.clear();
    button(QWizard::CancelButton)->setEnabled(true);
    // The wizard sets Back, Next and Finish again from the page as it is now.
    if (current)
        emit current->completeChanged();
    // Back where it was before the work, or where the page starts when that is gone.
    QWidget* back = focusedBeforeWork_;
    if (!back || !back->isEnabled() || !back->isVisible()) {
        const auto* interior = qobject_cast<const CInteriorPage*>(current);
        back = interior ? interior->FirstField() : nullptr;
    }
    if (back)
        back->setFocus(Qt::OtherFocusReason);
    focusedBeforeWork_.clear();
}

void CWizard::Undo() {
    if (!IsWorking())
        undoStack_->undo();
}

void CWizard::Redo() {
    if (!IsWorking())
        undoStack_->redo();
}

void CWizard::StartOnDetailsPage() {
    // The package was opened before the wizard was made.
    MarkUnchanged(document_);
    undoStack_->clear();
    setStartId(page_id::details);
}

void CWizard::OnCurrentIdChanged(int id) {
    if (auto* interior = qobject_cast<CInteriorPage*>(page(id))) {
        interior->Activate();
        // The wizard would pick the first control in the tab order, which may be a read-only
        // path or a label's neighbour rather than what the page asks for.
        if (QWidget* first = interior->FirstField())
            first->setFocus(Qt::OtherFocusReason);
    }
}

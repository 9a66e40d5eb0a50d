#include "wizard/Wizard.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/DocumentOperation.h"
#include "app/DocumentWork.h"
#include "app/MessageText.h"
#include "characters/Filesystem.h"
#include "resources/ResourcePaths.h"
#include "wizard/ControlIds.h"
#include "wizard/FinishPage.h"
#include "wizard/PageIds.h"
#include "wizard/ProgressPanel.h"
#include "wizard/UnclaimedMnemonics.h"
#include "wizard/WelcomePage.h"
#include "wizard/WorkRunner.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QRadioButton>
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

template <typename T>
T* ControlOf(QWidget* page, int id) {
    return page->findChild<T*>(QString::number(id));
}

} // namespace

CWizard::CWizard(CCharacterDocument& document, QWidget* parent)
    : QWizard(parent), undoStack_(new QUndoStack(this)), welcomePage_(new CWelcomePage),
      actionPage_(new CActionPage(*this)), openPage_(new COpenPage(*this)),
      openDescriptionPage_(new COpenDescriptionPage(*this)), enterPage_(new CEnterPage(*this)),
      posesPage_(new CPosesPage(document, *undoStack_)), savePage_(new CSavePage(*this)),
      finishPage_(new CFinishPage(*this)), document_(document),
      qualityPage_(new CQualityPage(*this)), runner_(new CWorkRunner(this)),
      work_(&ApplicationWork()) {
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
}

void CWizard::SetDocumentWork(IDocumentWork& work) {
    work_ = &work;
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
    if (currentId() != page_id::finish && HasUnkeptChanges() &&
        !GetDialogs().AskYesNo(this, tr("Discard the changes to this character?").toStdWString(),
                               windowTitle().toStdWString(), DefaultAnswer::No))
        return;
    QWizard::reject();
}

bool CWizard::HasUnkeptChanges() const {
    characters::CCharacter character = document_.record.character;
    characters::ExportSettings settings = document_.exportSettings;
    if (const auto* interior = qobject_cast<const CInteriorPage*>(currentPage()))
        interior->AddUnstored(character, settings);
    return character != document_.unchangedCharacter || settings != document_.unchangedSettings;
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
            ControlOf<QRadioButton>(actionPage_, package ? control_id::action::edit
                                                         : control_id::action::fromDescription)
                ->setChecked(true);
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
        for (QWizard::WizardButton which :
             {QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton,
              QWizard::FinishButton, QWizard::CancelButton}) {
            if (QAbstractButton* shown = button(which))
                shown->setEnabled(false);
        }
        disabled_.clear();
        if (!current)
            return;
        for (QWidget* child : current->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!qobject_cast<CProgressPanel*>(child) && child->isEnabled()) {
                child->setEnabled(false);
                disabled_.emplace_back(child);
            }
        }
        return;
    }
    unsetCursor();
    for (const QPointer<QWidget>& child : disabled_) {
        if (child)
            child->setEnabled(true);
    }
    disabled_.clear();
    button(QWizard::CancelButton)->setEnabled(true);
    // The wizard sets Back, Next and Finish again from the page as it is now.
    if (current)
        emit current->completeChanged();
}

void CWizard::StartOnDetailsPage() {
    // The package was opened before the wizard was made.
    MarkUnchanged(document_);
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

void CWizard::SetBackPage(int pageId) {
    backPage_ = pageId;
}

void CWizard::ResetCharacter() {
    ::ResetCharacter(document_);
}

std::wstring CWizard::GetPackagePath() const {
    return document_.record.packagePath;
}

CWorkRunner* CWizard::StartOpenPackage(const std::wstring& packagePath) {
    runner_->Start(CDocumentOperation::Open(packagePath, document_, *work_));
    return runner_;
}

std::wstring CWizard::GetDescriptionPath() const {
    return document_.record.descriptionPath;
}

CWorkRunner* CWizard::StartLoadDescription(const std::wstring& descriptionPath) {
    runner_->Start(CDocumentOperation::LoadDescription(descriptionPath, document_, *work_));
    return runner_;
}

int CWizard::TakeBackPage() {
    const int pageId = backPage_.value_or(-1);
    backPage_.reset();
    return pageId;
}

bool CWizard::HasBackPage() const {
    return backPage_.has_value();
}

std::wstring CWizard::GetName() const {
    return document_.record.character.name;
}

void CWizard::SetName(const std::wstring& name) {
    document_.record.character.name = name;
}

std::wstring CWizard::GetAvatar() const {
    return document_.record.character.avatar;
}

void CWizard::SetAvatar(const std::wstring& avatar) {
    document_.record.character.avatar = avatar;
    document_.record.character.avatarTrouble = {};
}

characters::PictureTrouble CWizard::GetAvatarTrouble() const {
    return document_.record.character.avatarTrouble;
}

void CWizard::SetAvatarTrouble(const characters::PictureTrouble& trouble) {
    document_.record.character.avatarTrouble = trouble;
}

std::wstring CWizard::GetKeywords() const {
    return document_.record.character.keywords;
}

void CWizard::SetKeywords(const std::wstring& keywords) {
    document_.record.character.keywords = keywords;
}

std::wstring CWizard::GetPackageName() const {
    const CCharacterRecord& record = document_.record;
    return record.packageName.empty() ? record.character.name : record.packageName;
}

void CWizard::SetPackageName(const std::wstring& packageName) {
    document_.record.packageName = packageName;
}

std::wstring CWizard::GetDestinationFolder() const {
    return document_.record.destinationFolder;
}

void CWizard::SetDestinationFolder(const std::wstring& folder) {
    document_.record.destinationFolder = folder;
}

CWorkRunner* CWizard::StartSave(const std::wstring& packagePath) {
    CDocumentOperation save = CDocumentOperation::Save(packagePath, document_, *work_);
    // Said No, or told why the save cannot start: the user stays on the page.
    if (!save.Confirm(this))
        return nullptr;
    runner_->Start(std::move(save));
    return runner_;
}

characters::ExportSettings& CWizard::GetExportSettings() {
    return document_.exportSettings;
}

std::wstring CWizard::GetSavedPackagePath() const {
    return CSavePage::BuildPackagePath(GetDestinationFolder(), GetPackageName());
}

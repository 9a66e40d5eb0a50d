#include "wizard/EnterPage.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/LoadNotice.h"
#include "app/MessageText.h"
#include "controls/AvatarControl.h"
#include "display/PictureForDisplay.h"
#include "display/PictureLoader.h"
#include "resources/ResourcePaths.h"
#include "wizard/EditBursts.h"
#include "wizard/PageIds.h"
#include "wizard/WayBack.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>
#include <QWizard>
#include <utility>

namespace {

// A quick look at the header, which is all that the window's thread reads of a chosen file: the
// pixels are decoded elsewhere.
bool ReadsAsPicture(const std::wstring& path) {
    QImageReader reader;
    PreparePictureReader(reader, path);
    return reader.canRead() && reader.size().isValid();
}

void ApplyName(CCharacterDocument& document, const std::wstring& name) {
    document.record.character.name = name;
}

void ApplyKeywords(CCharacterDocument& document, const std::wstring& keywords) {
    document.record.character.keywords = keywords;
}

void ApplyAvatar(CCharacterDocument& document, const CEnterPage::Avatar& avatar) {
    document.record.character.avatar = avatar.path;
    document.record.character.avatarTrouble = avatar.trouble;
}

} // namespace

CEnterPage::CEnterPage(CCharacterDocument& document, QUndoStack& undoStack, CWayBack& wayBack)
    : CInteriorPage(page_id::details, tr("Enter Character Details"), page_id::poses),
      document_(document), bursts_(new CEditBursts(undoStack, this)), wayBack_(wayBack),
      placeholder_(SharpPicture(avatarPlaceholderPath, devicePixelRatioF()).toImage()),
      loader_(new CPictureLoader(this)) {
    auto* nameLabel = new QLabel(tr("Character na&me:"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("characterName"));
    auto* keywordsLabel = new QLabel(tr("&Keywords:"), this);
    keywords_ = new QLineEdit(this);
    keywords_->setObjectName(QStringLiteral("keywords"));
    keywords_->setPlaceholderText(tr("Enter comma-separated keywords"));
    auto* avatarLabel = new QLabel(tr("Avatar:"), this);
    avatar_ = new CAvatarControl(this);
    avatar_->setObjectName(QStringLiteral("avatar"));
    //: What a screen reader calls the box that shows the character's avatar.
    avatar_->setAccessibleName(tr("Avatar"));
    auto* browse = new QPushButton(tr("B&rowse…"), this);
    browse->setObjectName(QStringLiteral("browseAvatar"));
    nameLabel->setBuddy(name_);
    keywordsLabel->setBuddy(keywords_);

    const CDialogUnits units = Units();
    // The avatar box is square, as wide as the design makes it.
    avatar_->setFixedSize(units.X(33), units.X(33));
    browse->setMinimumWidth(units.X(50));

    auto* avatarRow = new QHBoxLayout;
    avatarRow->setSpacing(units.X(4));
    avatarRow->addWidget(avatar_, 0, Qt::AlignTop);
    avatarRow->addWidget(browse, 0, Qt::AlignTop);
    avatarRow->addStretch();

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(units.X(4));
    layout->setVerticalSpacing(units.Y(4));
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(name_, 0, 1);
    layout->addWidget(keywordsLabel, 1, 0);
    layout->addWidget(keywords_, 1, 1);
    layout->addWidget(avatarLabel, 2, 0, Qt::AlignTop);
    layout->addLayout(avatarRow, 2, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);

    connect(name_, &QLineEdit::textChanged, this, &CEnterPage::completeChanged);
    connect(browse, &QPushButton::clicked, this, &CEnterPage::Browse);
    connect(avatar_, &CAvatarControl::FileDropped, this,
            [this](const QString& path) { Choose(path.toStdWString()); });
    connect(loader_, &CPictureLoader::Loaded, this, &CEnterPage::OnAvatarLoaded);
    for (QLineEdit* field : {name_, keywords_})
        field->installEventFilter(this);
    // An undo, a redo or a change made elsewhere shows at once on the page in sight.
    connect(&bursts_->Stack(), &QUndoStack::indexChanged, this, [this] {
        if (wizard() && wizard()->currentPage() == this)
            Refresh();
    });
}

void CEnterPage::Activate() {
    bursts_->End();
    shownName_ = document_.record.character.name;
    shownKeywords_ = document_.record.character.keywords;
    name_->setText(QString::fromStdWString(shownName_));
    keywords_->setText(QString::fromStdWString(shownKeywords_));
    // The file may have changed since it was last shown: it is decoded again all the same.
    ShowAvatar();
}

void CEnterPage::Refresh() {
    for (QLineEdit* field : {name_, keywords_}) {
        if (Stored(field) != Shown(field)) {
            Shown(field) = Stored(field);
            field->setText(QString::fromStdWString(Shown(field)));
        }
    }
    if (document_.record.character.avatar != shownAvatar_)
        ShowAvatar();
    emit completeChanged();
}

std::wstring& CEnterPage::Stored(QLineEdit* field) const {
    return field == name_ ? document_.record.character.name : document_.record.character.keywords;
}

std::wstring& CEnterPage::Shown(QLineEdit* field) {
    return field == name_ ? shownName_ : shownKeywords_;
}

void CEnterPage::Commit(QLineEdit* field) {
    const std::wstring typed = field->text().toStdWString();
    Shown(field) = typed;
    if (typed != Stored(field)) {
        const bool name = field == name_;
        bursts_->Push(new CChangeCommand<std::wstring>(
            document_, name ? ApplyName : ApplyKeywords, Stored(field), typed,
            name ? nameField : keywordsField, bursts_->Current()));
    }
    // What is stored is the stack's to undo now; the field's own undo starts afresh.
    if (field->isUndoAvailable() || field->isRedoAvailable())
        field->setText(field->text());
}

void CEnterPage::CommitFields() {
    for (QLineEdit* field : {name_, keywords_})
        Commit(field);
}

bool CEnterPage::HoldsUncommittedEdit() const {
    return name_->text().toStdWString() != document_.record.character.name ||
           keywords_->text().toStdWString() != document_.record.character.keywords;
}

bool CEnterPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && (watched == name_ || watched == keywords_)) {
        // A menu or another window takes the focus only for a while: the typing goes on after.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            Commit(static_cast<QLineEdit*>(watched));
    }
    return CInteriorPage::eventFilter(watched, event);
}

QWidget* CEnterPage::FirstField() const {
    return name_;
}

bool CEnterPage::isComplete() const {
    return !name_->text().isEmpty() && !document_.record.character.avatar.empty();
}

bool CEnterPage::validatePage() {
    const bool choosing = decodingKey_ != 0 && decodingChosen_;
    const std::wstring chosen = document_.record.character.avatar;
    FinishDecoding();
    // The user is told that the picture just chosen is none, and sees what is kept instead.
    if (choosing && document_.record.character.avatar != chosen)
        return false;
    if (!isComplete())
        return false;
    CommitFields();
    bursts_->End();
    return true;
}

void CEnterPage::cleanupPage() {
    FinishDecoding();
    // What was typed goes back with the user, as it would with the focus moving on.
    CommitFields();
    bursts_->End();
    // The wizard is going back: the way back is used up until the next pass forward sets it.
    wayBack_.Take();
}

void CEnterPage::Browse() {
    const std::wstring path = GetDialogs().BrowseForFile(this, PictureFilter());
    if (!path.empty())
        Choose(path);
}

void CEnterPage::Choose(const std::wstring& path) {
    if (!ReadsAsPicture(path)) {
        GetDialogs().ShowError(this, InvalidPictureMessage(path));
        return;
    }
    const characters::CCharacter& character = document_.record.character;
    auto* choice = new CChangeCommand<Avatar>(document_, ApplyAvatar,
                                              Avatar{character.avatar, character.avatarTrouble},
                                              Avatar{path, {}});
    // Known as the document's before the stack hears of it, so that it is not shown twice.
    shownAvatar_ = path;
    StartDecoding(path, true);
    choice_ = choice;
    bursts_->Push(choice);
}

void CEnterPage::ShowAvatar() {
    const characters::CCharacter& character = document_.record.character;
    shownAvatar_ = character.avatar;
    loader_->ForgetAll();
    decodingKey_ = 0;
    choice_ = nullptr;
    if (character.avatarTrouble) {
        ShowBroken(character.avatarTrouble);
    } else {
        ShowHeld(character.avatar);
        if (!character.avatar.empty())
            StartDecoding(character.avatar, false);
    }
    emit completeChanged();
}

void CEnterPage::StartDecoding(const std::wstring& path, bool chosen) {
    loader_->ForgetAll();
    decodingKey_ = nextKey_++;
    decodingPath_ = path;
    decodingChosen_ = chosen;
    // Shrinking a large photo to the avatar's size takes long too: it is done there as well.
    const QSize size = avatar_->size();
    const qreal ratio = avatar_->devicePixelRatioF();
    loader_->Queue(decodingKey_, [path, size, ratio] {
        // A picture with an unusable mask beside it raises, and is as unusable as one that does
        // not decode.
        QImage picture = LoadPictureForDisplay(path);
        if (picture.isNull()) {
            // The gate says why, unless it lets the file through: then it is damaged.
            return LoadedPicture{.image = QImage(),
                                 .trouble = LoadedPicture::Trouble::notAPicture,
                                 .drawn = QImage(),
                                 .failure = characters::JudgePicture(path).cause};
        }
        QImage drawn = CAvatarControl::Drawn(picture, size, ratio);
        return LoadedPicture{.image = std::move(picture),
                             .trouble = LoadedPicture::Trouble::none,
                             .drawn = std::move(drawn)};
    });
}

void CEnterPage::OnAvatarLoaded(quint64 key, const LoadedPicture& picture) {
    if (key != decodingKey_)
        return; // a choice made since, or an undo, has replaced it
    decodingKey_ = 0;
    if (picture.trouble == LoadedPicture::Trouble::none) {
        choice_ = nullptr;
        avatarPicture_ = picture.image;
        avatarPicturePath_ = decodingPath_;
        avatar_->SetImage(&avatarPicture_, picture.drawn);
        return;
    }
    if (decodingChosen_) {
        // Taking the choice back shows the avatar before it, which is decoded again.
        const std::wstring refused = decodingPath_;
        TakeBackChoice();
        GetDialogs().ShowError(this, InvalidPictureMessage(refused));
        return;
    }
    // A stored avatar that cannot be shown stays, marked: a save takes it as it is. That is
    // news about the file, not a change of the user's, so there is nothing to undo about it.
    const characters::PictureTrouble trouble =
        characters::UnshowablePicture(decodingPath_, picture.failure);
    document_.record.character.avatarTrouble = trouble;
    ShowBroken(trouble);
    emit completeChanged();
}

void CEnterPage::TakeBackChoice() {
    QUndoStack& stack = bursts_->Stack();
    CChangeCommand<Avatar>* choice = std::exchange(choice_, nullptr);
    if (!choice)
        return;
    if (stack.index() > 0 && stack.command(stack.index() - 1) == choice) {
        // Nothing came since: the choice goes from the history as if never made.
        choice->Withdraw();
        stack.undo();
        return;
    }
    // Other changes followed it: the avatar goes back to what it was by a change of its own.
    const characters::CCharacter& character = document_.record.character;
    bursts_->Push(new CChangeCommand<Avatar>(document_, ApplyAvatar,
                                             Avatar{character.avatar, character.avatarTrouble},
                                             choice->Before()));
}

void CEnterPage::ShowBroken(const characters::PictureTrouble& trouble) {
    avatar_->SetBroken(QString::fromStdWString(TroubleText(trouble)));
}

void CEnterPage::ShowHeld(const std::wstring& path) {
    const bool held = !path.empty() && path == avatarPicturePath_ && !avatarPicture_.isNull();
    avatar_->SetImage(held ? &avatarPicture_ : &placeholder_);
}

void CEnterPage::FinishDecoding() {
    if (decodingKey_ != 0)
        loader_->Finish({decodingKey_});
}

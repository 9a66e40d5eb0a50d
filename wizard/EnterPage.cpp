#include "wizard/EnterPage.h"

#include "app/Dialogs.h"
#include "app/LoadNotice.h"
#include "app/MessageText.h"
#include "controls/AvatarControl.h"
#include "display/PictureForDisplay.h"
#include "display/PictureLoader.h"
#include "resources/ResourcePaths.h"
#include "wizard/ControlIds.h"
#include "wizard/PageIds.h"

#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A quick look at the header, which is all that the window's thread reads of a chosen file: the
// pixels are decoded elsewhere.
bool ReadsAsPicture(const std::wstring& path) {
    QImageReader reader;
    PreparePictureReader(reader, path);
    return reader.canRead() && reader.size().isValid();
}

} // namespace

CEnterPage::CEnterPage(IInfo& info)
    : CInteriorPage(page_id::details, tr("Enter Character Details"), page_id::poses), info_(info),
      placeholder_(SharpPicture(avatarPlaceholderPath, devicePixelRatioF()).toImage()),
      loader_(new CPictureLoader(this)) {
    auto* nameLabel = new QLabel(tr("Character na&me:"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QString::number(control_id::details::name));
    auto* keywordsLabel = new QLabel(tr("&Keywords:"), this);
    keywords_ = new QLineEdit(this);
    keywords_->setObjectName(QString::number(control_id::details::keywords));
    keywords_->setPlaceholderText(tr("Enter comma-separated keywords"));
    auto* avatarLabel = new QLabel(tr("Avatar:"), this);
    avatar_ = new CAvatarControl(this);
    avatar_->setObjectName(QString::number(control_id::details::avatar));
    auto* browse = new QPushButton(tr("B&rowse…"), this);
    browse->setObjectName(QString::number(control_id::details::browse));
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
}

void CEnterPage::Activate() {
    name_->setText(QString::fromStdWString(info_.GetName()));
    keywords_->setText(QString::fromStdWString(info_.GetKeywords()));

    const std::wstring avatar = info_.GetAvatar();
    loader_->ForgetAll();
    decodingKey_ = 0;
    if (const characters::PictureTrouble trouble = info_.GetAvatarTrouble()) {
        ShowBroken(trouble);
    } else {
        ShowHeld(avatar);
        // The file may have changed since it was last shown: it is decoded again all the same.
        if (!avatar.empty())
            StartDecoding(avatar, false);
    }
    emit completeChanged();
}

QWidget* CEnterPage::FirstField() const {
    return name_;
}

bool CEnterPage::isComplete() const {
    return !name_->text().isEmpty() && !info_.GetAvatar().empty();
}

bool CEnterPage::validatePage() {
    const bool choosing = decodingKey_ != 0 && decodingChosen_;
    const std::wstring chosen = info_.GetAvatar();
    FinishDecoding();
    // The user is told that the picture just chosen is none, and sees what is kept instead.
    if (choosing && info_.GetAvatar() != chosen)
        return false;
    if (!isComplete())
        return false;
    info_.SetName(name_->text().toStdWString());
    info_.SetKeywords(keywords_->text().toStdWString());
    return true;
}

void CEnterPage::AddUnstored(characters::CCharacter& character,
                             characters::ExportSettings& /*settings*/) const {
    character.name = name_->text().toStdWString();
    character.keywords = keywords_->text().toStdWString();
}

void CEnterPage::cleanupPage() {
    FinishDecoding();
    // The wizard is going back: the way back is used up until the next pass forward sets it.
    info_.TakeBackPage();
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
    // A choice made while an earlier one was still decoding replaces it.
    if (!(decodingKey_ != 0 && decodingChosen_)) {
        previousAvatar_ = info_.GetAvatar();
        previousTrouble_ = info_.GetAvatarTrouble();
    }
    info_.SetAvatar(path);
    StartDecoding(path, true);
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
        return; // a choice made since has replaced it
    decodingKey_ = 0;
    if (picture.trouble == LoadedPicture::Trouble::none) {
        avatarPicture_ = picture.image;
        avatarPicturePath_ = decodingPath_;
        avatar_->SetImage(&avatarPicture_, picture.drawn);
        return;
    }
    if (decodingChosen_) {
        // The avatar stays what it was before the choice.
        info_.SetAvatar(previousAvatar_);
        info_.SetAvatarTrouble(previousTrouble_);
        if (previousTrouble_) {
            ShowBroken(previousTrouble_);
        } else {
            ShowHeld(previousAvatar_);
            // One stored before and never decoded yet is judged as a stored one.
            if (!previousAvatar_.empty() && avatar_->Image() == &placeholder_)
                StartDecoding(previousAvatar_, false);
        }
        emit completeChanged();
        GetDialogs().ShowError(this, InvalidPictureMessage(decodingPath_));
        return;
    }
    // A stored avatar that cannot be shown stays, marked: a save takes it as it is.
    const characters::PictureTrouble trouble =
        characters::UnshowablePicture(decodingPath_, picture.failure);
    info_.SetAvatarTrouble(trouble);
    ShowBroken(trouble);
    emit completeChanged();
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

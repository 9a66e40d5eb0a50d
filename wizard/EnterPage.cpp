#include "wizard/EnterPage.h"

#include "app/Dialogs.h"
#include "app/MessageText.h"
#include "controls/AvatarControl.h"
#include "display/PictureForDisplay.h"
#include "resources/ResourcePaths.h"
#include "wizard/ControlIds.h"
#include "wizard/PageIds.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

CEnterPage::CEnterPage(IInfo& info)
    : CInteriorPage(page_id::details, tr("Enter Character Details"), page_id::poses), info_(info),
      placeholder_(QString::fromLatin1(avatarPlaceholderPath)) {
    auto* nameLabel = new QLabel(tr("Character name:"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QString::number(control_id::details::name));
    auto* keywordsLabel = new QLabel(tr("Keywords:"), this);
    keywords_ = new QLineEdit(this);
    keywords_->setObjectName(QString::number(control_id::details::keywords));
    keywords_->setPlaceholderText(tr("Enter comma-separated keywords"));
    auto* avatarLabel = new QLabel(tr("Avatar:"), this);
    avatar_ = new CAvatarControl(this);
    avatar_->setObjectName(QString::number(control_id::details::avatar));
    auto* browse = new QPushButton(tr("Browse…"), this);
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
}

void CEnterPage::Activate() {
    name_->setText(QString::fromStdWString(info_.GetName()));
    keywords_->setText(QString::fromStdWString(info_.GetKeywords()));

    const std::wstring avatar = info_.GetAvatar();
    if (avatar.empty()) {
        avatar_->SetImage(&placeholder_);
    } else {
        try {
            avatarPicture_ = LoadPictureForDisplay(avatar);
            avatar_->SetImage(&avatarPicture_);
        } catch (const std::exception&) {
            // A stored avatar that cannot be shown is no avatar: the user must choose again.
            info_.SetAvatar(std::wstring());
            avatar_->SetImage(&placeholder_);
        }
    }
    emit completeChanged();
}

bool CEnterPage::isComplete() const {
    return !name_->text().isEmpty() && !info_.GetAvatar().empty();
}

bool CEnterPage::validatePage() {
    info_.SetName(name_->text().toStdWString());
    info_.SetKeywords(keywords_->text().toStdWString());
    return true;
}

void CEnterPage::cleanupPage() {
    // The wizard is going back: the way back is used up until the next pass forward sets it.
    info_.TakeBackPage();
}

void CEnterPage::Browse() {
    const std::wstring path = GetDialogs().BrowseForFile(this, PictureFilter());
    if (path.empty())
        return;

    QImage picture;
    try {
        picture = LoadPictureForDisplay(path);
    } catch (const std::exception&) {
        // A picture with an unusable mask beside it is as unusable as one that does not decode.
    }
    if (picture.isNull()) {
        GetDialogs().ShowError(this, InvalidPictureMessage(path));
        return;
    }
    info_.SetAvatar(path);
    avatarPicture_ = picture;
    avatar_->SetImage(&avatarPicture_);
    emit completeChanged();
}

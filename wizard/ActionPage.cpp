#include "wizard/ActionPage.h"

#include "wizard/ControlIds.h"
#include "wizard/PageIds.h"

#include <QRadioButton>
#include <QVBoxLayout>

CActionPage::CActionPage(IInfo& info)
    : CInteriorPage(page_id::action, tr("Create a New Character or Edit Existing Package"),
                    page_id::details),
      info_(info) {
    create_ = new QRadioButton(tr("Create a ne&w character"), this);
    create_->setObjectName(QString::number(control_id::action::create));
    edit_ = new QRadioButton(tr("&Edit existing character package"), this);
    edit_->setObjectName(QString::number(control_id::action::edit));
    fromDescription_ =
        new QRadioButton(tr("Create a new character using a &description file"), this);
    fromDescription_->setObjectName(QString::number(control_id::action::fromDescription));
    create_->setChecked(true);

    const CDialogUnits units = Units();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(units.Y(4));
    layout->addWidget(create_);
    layout->addWidget(edit_);
    layout->addWidget(fromDescription_);
    layout->addStretch();
}

int CActionPage::nextId() const {
    if (create_->isChecked())
        return page_id::details;
    return edit_->isChecked() ? page_id::openPackage : page_id::openDescription;
}

QWidget* CActionPage::FirstField() const {
    // Arrow keys move between the ways from the one chosen, as in any group of radio buttons.
    for (QRadioButton* way : {create_, edit_, fromDescription_}) {
        if (way->isChecked())
            return way;
    }
    return create_;
}

bool CActionPage::validatePage() {
    info_.ResetCharacter();
    // The open pages record the way back themselves, once something has been opened.
    if (create_->isChecked())
        info_.SetBackPage(page_id::action);
    return true;
}

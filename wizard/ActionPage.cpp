#include "wizard/ActionPage.h"

#include "app/CharacterDocument.h"
#include "wizard/PageIds.h"
#include "wizard/WayBack.h"

#include <QRadioButton>
#include <QUndoStack>
#include <QVBoxLayout>

CActionPage::CActionPage(CCharacterDocument& document, QUndoStack& undoStack, CWayBack& wayBack)
    : CInteriorPage(page_id::action, tr("Create a New Character or Edit Existing Package"),
                    page_id::details),
      document_(document), undoStack_(undoStack), wayBack_(wayBack) {
    create_ = new QRadioButton(tr("Create a ne&w character"), this);
    create_->setObjectName(QStringLiteral("createCharacter"));
    edit_ = new QRadioButton(tr("&Edit existing character package"), this);
    edit_->setObjectName(QStringLiteral("editPackage"));
    fromDescription_ =
        new QRadioButton(tr("Create a new character using a &description file"), this);
    fromDescription_->setObjectName(QStringLiteral("fromDescription"));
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

void CActionPage::ChooseWay(Way way) {
    switch (way) {
    case Way::createCharacter:
        create_->setChecked(true);
        break;
    case Way::editPackage:
        edit_->setChecked(true);
        break;
    case Way::fromDescription:
        fromDescription_->setChecked(true);
        break;
    }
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
    ResetCharacter(document_);
    // What was done to the character left behind cannot be undone into the fresh one.
    undoStack_.clear();
    // The open pages record the way back themselves, once something has been opened.
    if (create_->isChecked())
        wayBack_.Set(page_id::action);
    return true;
}

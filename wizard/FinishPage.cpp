#include "wizard/FinishPage.h"

#include "wizard/DialogUnits.h"
#include "wizard/PageIds.h"

#include <QLabel>
#include <QVBoxLayout>

CFinishPage::CFinishPage() : CExteriorPage(page_id::finish, -1) {
    const CDialogUnits units(font());
    QLabel* title = MakeTitle(tr("The character has been successfully created"));
    title->setMinimumHeight(units.Y(49));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(units.X(8), units.Y(16), units.X(4), 0);
    layout->addWidget(title);
    layout->addStretch();
}

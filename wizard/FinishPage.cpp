/*
 * The last page shows where the package was saved, reading the path from CSavePage::PackagePath
 * for the document each time it is entered. It also opens the folder holding that package.
 */
#include "wizard/FinishPage.h"

#include "app/Dialogs.h"
#include "wizard/DialogUnits.h"
#include "wizard/PageIds.h"
#include "wizard/SavePage.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CFinishPage::CFinishPage(const CCharacterDocument& document)
    : CExteriorPage(page_id::finish, -1), document_(document) {
    const CDialogUnits units(font());
    QLabel* title = MakeTitle(tr("The character has been successfully created"));
    title->setMinimumHeight(units.Y(49));

    auto* savedAs = new QLabel(tr("The character package was saved &as:"), this);
    path_ = new QLabel(this);
    path_->setObjectName(QStringLiteral("savedPackagePath"));
    path_->setWordWrap(true);
    // A path is worth copying, and long ones break anywhere.
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The buddy gives the &as mnemonic its target, the path label.
    savedAs->setBuddy(path_);
    auto* show = new QPushButton(tr("&Open Containing Folder"), this);
    show->setObjectName(QStringLiteral("openContainingFolder"));
    connect(show, &QPushButton::clicked, this, &CFinishPage::ShowFolder);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(show);
    buttonRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(units.X(8), units.Y(16), units.X(4), 0);
    layout->addWidget(title);
    layout->addWidget(savedAs);
    layout->addWidget(path_);
    layout->addSpacing(units.Y(4));
    layout->addLayout(buttonRow);
    layout->addStretch();
}

void CFinishPage::initializePage() {
    // Set on each entry, not in the constructor, so the path follows what the document holds when
    // the page is reached.
    path_->setText(QString::fromStdWString(CSavePage::PackagePath(document_)));
}

void CFinishPage::ShowFolder() {
    const QFileInfo package(QString::fromStdWString(CSavePage::PackagePath(document_)));
    // The folder containing the package file, not the file itself.
    const QString folder = package.absolutePath();
    // When ShowFolder reports it could not open the folder, the user is told which folder it was.
    if (!GetDialogs().ShowFolder(folder.toStdWString()))
        GetDialogs().ShowError(this, tr("No file manager could open the folder:\n%1")
                                         .arg(QDir::toNativeSeparators(folder))
                                         .toStdWString());
}

#include "wizard/SavePage.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "characters/files/PathText.h"
#include "wizard/BackgroundWork.h"
#include "wizard/PageIds.h"
#include "wizard/ProgressPanel.h"
#include "wizard/WorkRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWizard>
#include <climits>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Asks the system itself, which knows of read-only mounts and access lists as well as of the
// permission bits.
bool CanWriteInto(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

// Whether the name with the package extension is short enough for a file name in the folder,
// in the bytes the system counts: an accented letter takes two of them.
bool FitsAsFileName(const QString& name, const QString& folder) {
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    const std::wstring path = CSavePage::BuildPackagePath(L"", name.toStdWString());
    const QByteArray bytes = QFile::encodeName(QString::fromStdWString(path));
    return bytes.size() <= (longest > 0 ? longest : NAME_MAX);
}

} // namespace

CSavePage::CSavePage(CCharacterDocument& document, CBackgroundWork& work)
    : CInteriorPage(page_id::save, tr("Enter Character Package Name"), page_id::finish),
      document_(document), work_(work) {
    auto* nameLabel = new QLabel(tr("&Package name:"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("packageName"));
    auto* folderLabel = new QLabel(tr("&Destination folder:"), this);
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("destinationFolder"));
    auto* browse = new QPushButton(tr("B&rowse…"), this);
    browse->setObjectName(QStringLiteral("browseDestination"));
    progress_ = new CProgressPanel(tr("Saving the character package…"), this);
    nameLabel->setBuddy(name_);
    folderLabel->setBuddy(folder_);
    // Only a written package may lead on, and once it is written there is no way back.
    setCommitPage(true);

    const CDialogUnits units = Units();
    browse->setMinimumWidth(units.X(50));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(units.X(4));
    layout->setVerticalSpacing(units.Y(4));
    layout->addWidget(nameLabel, 0, 0, 1, 2);
    layout->addWidget(name_, 1, 0);
    layout->setRowMinimumHeight(2, units.Y(4));
    layout->addWidget(folderLabel, 3, 0, 1, 2);
    layout->addWidget(folder_, 4, 0);
    layout->addWidget(browse, 4, 1);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(5, 1);
    layout->addWidget(progress_, 6, 0, 1, 2);

    connect(name_, &QLineEdit::textChanged, this, &CSavePage::completeChanged);
    connect(folder_, &QLineEdit::textChanged, this, &CSavePage::completeChanged);
    connect(browse, &QPushButton::clicked, this, &CSavePage::Browse);
}

std::wstring CSavePage::BuildPackagePath(const std::wstring& folder, const std::wstring& name) {
    return characters::JoinPath(folder, name + L".vmcharacter", characters::Separators::Local);
}

std::wstring CSavePage::PackageName(const CCharacterDocument& document) {
    const CCharacterRecord& record = document.record;
    return record.packageName.empty() ? record.character.name : record.packageName;
}

std::wstring CSavePage::PackagePath(const CCharacterDocument& document) {
    return BuildPackagePath(document.record.destinationFolder, PackageName(document));
}

void CSavePage::Activate() {
    name_->setText(QString::fromStdWString(PackageName(document_)));
    folder_->setText(QString::fromStdWString(document_.record.destinationFolder));
    emit completeChanged();
}

QWidget* CSavePage::FirstField() const {
    return name_;
}

bool CSavePage::isComplete() const {
    return !name_->text().isEmpty() && !folder_->text().isEmpty();
}

bool CSavePage::validatePage() {
    if (std::exchange(written_, false))
        return true;
    const QString folder = CheckedFolder(folder_->text());
    if (folder.isEmpty() || !CheckName(name_->text(), folder))
        return false;
    folder_->setText(folder);
    // Where the package goes is no part of the character: it is kept as it is, not undone.
    document_.record.destinationFolder = folder.toStdWString();
    document_.record.packageName = name_->text().toStdWString();
    CWorkRunner* runner = work_.StartSave(PackagePath(document_));
    if (!runner)
        return false;
    progress_->Follow(*runner);
    connect(
        runner, &CWorkRunner::Finished, this,
        [this](bool written) {
            if (!written)
                return;
            // Press Next again, now that there is a package to lead on from.
            written_ = true;
            wizard()->next();
        },
        Qt::SingleShotConnection);
    // Stays until the package is written.
    return false;
}

QString CSavePage::CheckedFolder(const QString& typed) {
    // Typed by hand, "~" means the home folder as it does in a shell; a relative path could only
    // mean the program's working folder, which the user never sees, so it is taken from home.
    QString path = typed;
    if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    const QFileInfo folder(QDir(QDir::homePath()), path);
    const QString shown = QDir::toNativeSeparators(folder.absoluteFilePath());
    QString problem;
    if (!folder.exists())
        problem = tr("The destination folder does not exist:\n%1");
    else if (!folder.isDir())
        problem = tr("The destination is not a folder:\n%1");
    else if (!CanWriteInto(folder.absoluteFilePath()))
        problem = tr("The destination folder cannot be written to:\n%1");
    if (problem.isEmpty())
        return QDir::cleanPath(folder.absoluteFilePath());
    GetDialogs().ShowError(this, problem.arg(shown).toStdWString());
    return {};
}

bool CSavePage::CheckName(const QString& name, const QString& folder) {
    // A name becomes one file name: it is never taken apart into folders, whatever it holds.
    QString problem;
    if (name.contains(QLatin1Char('/')))
        problem = tr("A package name cannot contain \"/\":\n%1").arg(name);
    else if (name.contains(QChar(u'\0')))
        problem = tr("A package name cannot contain a NUL character.");
    else if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        problem = tr("A package name cannot be \".\" or \"..\".");
    else if (!FitsAsFileName(name, folder))
        problem =
            tr("The package name is too long for a file in the destination folder:\n%1").arg(name);
    if (problem.isEmpty())
        return true;
    GetDialogs().ShowError(this, problem.toStdWString());
    name_->setFocus(Qt::OtherFocusReason);
    name_->selectAll();
    return false;
}

void CSavePage::Browse() {
    const std::wstring folder =
        GetDialogs().BrowseForFolder(this, std::wstring(), folder_->text().toStdWString());
    if (folder.empty())
        return;
    folder_->setText(QString::fromStdWString(folder));
    emit completeChanged();
}

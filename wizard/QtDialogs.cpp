/*
 * Implements the windowed program's dialogs: message boxes built on the asking window, and file
 * and folder dialogs that open where the user last went for the same kind of file. File dialogs go
 * through RunFileDialog. It turns the program's file filter into name filters whose patterns match
 * any letter case, starts in the folder LastFolder reads from QSettings, and on acceptance stores
 * the chosen file's folder with RememberFolder. KindOf tells a dialog's kind from the first
 * pattern of its filter, and SettingsKey maps each kind to its own settings key. Folder browsing
 * always uses the Destination kind.
 */
#include "wizard/QtDialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSettings>
#include <QUrl>

namespace {

// Puts each letter in a bracket of its two cases, so "*.jpg" becomes "*.[jJ][pP][gG]". Characters
// whose lower and upper case are the same, such as '*' and '.', are kept as they are.
QString CaselessPattern(const QString& pattern) {
    QString caseless;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower == upper)
            caseless += c;
        else
            caseless += QStringLiteral("[%1%2]").arg(lower, upper);
    }
    return caseless;
}

// A message this long still fits on a small screen.
constexpr std::size_t itemsShown = 10;

// Destination, and any value outside the enum, reaches the destination key after the switch.
QString SettingsKey(CQtDialogs::FolderKind kind) {
    switch (kind) {
    case CQtDialogs::FolderKind::Pictures:
        return QStringLiteral("folders/pictures");
    case CQtDialogs::FolderKind::Packages:
        return QStringLiteral("folders/packages");
    case CQtDialogs::FolderKind::Descriptions:
        return QStringLiteral("folders/descriptions");
    case CQtDialogs::FolderKind::Destination:
        break;
    }
    return QStringLiteral("folders/destination");
}

std::vector<std::wstring> ToWide(const QStringList& paths) {
    std::vector<std::wstring> wide;
    for (const QString& path : paths)
        wide.push_back(path.toStdWString());
    return wide;
}

// Returns an empty list when the dialog is cancelled, so only an accepted choice moves the
// remembered folder. That folder is taken from the first file chosen.
QStringList RunFileDialog(QWidget* owner, QFileDialog::FileMode mode, const FileFilter& filter) {
    QFileDialog dialog(owner);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The patterns behind a name are an implementation matter; the user reads the name.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(CQtDialogs::NameFilters(filter));
    const CQtDialogs::FolderKind kind = CQtDialogs::KindOf(filter);
    const QString start = CQtDialogs::LastFolder(kind);
    if (!start.isEmpty())
        dialog.setDirectory(start);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty())
        CQtDialogs::RememberFolder(kind, QFileInfo(chosen.front()).absolutePath());
    return chosen;
}

} // namespace

// Each type's pattern string is split on ';', with empty pieces dropped and each piece trimmed. So
// "Pictures" with "*.png; *.JPG" gives "Pictures (*.[pP][nN][gG] *.[jJ][pP][gG])".
QStringList CQtDialogs::NameFilters(const FileFilter& filter) {
    QStringList nameFilters;
    for (const FileType& type : filter) {
        QStringList patterns;
        for (const QString& pattern :
             QString::fromStdWString(type.pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << CaselessPattern(pattern.trimmed());
        nameFilters << QStringLiteral("%1 (%2)").arg(QString::fromStdWString(type.description),
                                                     patterns.join(QLatin1Char(' ')));
    }
    return nameFilters;
}

void CQtDialogs::ShowError(QWidget* owner, const std::wstring& text) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    QString::fromStdWString(text), QMessageBox::Ok, owner);
    box.exec();
}

// With 13 items, the first 10 show, followed by "… and 3 more", and all 13 go into the details.
// With 10 or fewer items there is no details part.
void CQtDialogs::ShowWarnings(QWidget* owner, const std::wstring& summary,
                              const std::vector<std::wstring>& items) {
    QStringList shown;
    QStringList all;
    for (const std::wstring& item : items) {
        all << QString::fromStdWString(item);
        if (static_cast<std::size_t>(shown.size()) < itemsShown)
            shown << all.back();
    }
    if (all.size() > shown.size())
        shown << QCoreApplication::translate("QtDialogs", "… and %1 more (see the details)")
                     .arg(all.size() - shown.size());
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), QString(),
                    QMessageBox::Ok, owner);
    // File names are no markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdWString(summary) + QStringLiteral("\n\n") +
                shown.join(QLatin1Char('\n')));
    if (all.size() > static_cast<qsizetype>(itemsShown))
        box.setDetailedText(all.join(QLatin1Char('\n')));
    box.exec();
}

bool CQtDialogs::AskYesNo(QWidget* owner, const std::wstring& text, const std::wstring& caption,
                          DefaultAnswer byDefault) {
    QMessageBox box(QMessageBox::Question, QString::fromStdWString(caption),
                    QString::fromStdWString(text), QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(byDefault == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Escape takes nothing away, whatever Enter does.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::wstring CQtDialogs::BrowseForFile(QWidget* owner, const FileFilter& filter) {
    const QStringList chosen = RunFileDialog(owner, QFileDialog::ExistingFile, filter);
    // An empty string stands for a cancelled dialog.
    return chosen.isEmpty() ? std::wstring() : chosen.front().toStdWString();
}

std::vector<std::wstring> CQtDialogs::BrowseForPictures(QWidget* owner) {
    return ToWide(RunFileDialog(owner, QFileDialog::ExistingFiles, PictureFilter()));
}

std::wstring CQtDialogs::BrowseForFolder(QWidget* owner, const std::wstring& title,
                                         const std::wstring& start) {
    // The folder already in the field wins; a blank field starts where the last package went.
    const QString from =
        start.empty() ? LastFolder(FolderKind::Destination) : QString::fromStdWString(start);
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, QString::fromStdWString(title), from);
    // A cancelled dialog returns an empty path, which leaves the remembered folder unchanged.
    if (!chosen.isEmpty())
        RememberFolder(FolderKind::Destination, chosen);
    return chosen.toStdWString();
}

bool CQtDialogs::ShowFolder(const std::wstring& folder) {
    // Returns false when the desktop cannot open the folder.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdWString(folder)));
}

// An empty filter counts as pictures. Only a first pattern exactly equal to "*.vmcharacter" or
// "*.txt" picks another kind, so a first type that lists several extensions counts as pictures
// too.
CQtDialogs::FolderKind CQtDialogs::KindOf(const FileFilter& filter) {
    const std::wstring first = filter.empty() ? std::wstring() : filter.front().pattern;
    if (first == L"*.vmcharacter")
        return FolderKind::Packages;
    return first == L"*.txt" ? FolderKind::Descriptions : FolderKind::Pictures;
}

// A folder deleted or moved since it was stored gives an empty result, so the file dialog is given
// no starting folder.
QString CQtDialogs::LastFolder(FolderKind kind) {
    const QString folder = QSettings().value(SettingsKey(kind)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void CQtDialogs::RememberFolder(FolderKind kind, const QString& folder) {
    // The path is stored in cleaned form, with its separators and ".." steps normalised, before
    // the next LastFolder reads it.
    QSettings().setValue(SettingsKey(kind), QDir::cleanPath(folder));
}

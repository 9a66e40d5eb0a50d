#include "wizard/QtDialogs.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

QString CaselessPattern(const QString& pattern) {
    if (pattern == QStringLiteral("*.*"))
        return QStringLiteral("*");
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

std::vector<std::wstring> ToWide(const QStringList& paths) {
    std::vector<std::wstring> wide;
    for (const QString& path : paths)
        wide.push_back(path.toStdWString());
    return wide;
}

QStringList RunFileDialog(QWidget* owner, QFileDialog::FileMode mode, const FileFilter& filter) {
    QFileDialog dialog(owner);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The patterns behind a name are an implementation matter; the user reads the name.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(CQtDialogs::NameFilters(filter));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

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

bool CQtDialogs::AskYesNo(QWidget* owner, const std::wstring& text, const std::wstring& caption) {
    QMessageBox box(QMessageBox::Question, QString::fromStdWString(caption),
                    QString::fromStdWString(text), QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::wstring CQtDialogs::BrowseForFile(QWidget* owner, const FileFilter& filter) {
    const QStringList chosen = RunFileDialog(owner, QFileDialog::ExistingFile, filter);
    return chosen.isEmpty() ? std::wstring() : chosen.front().toStdWString();
}

std::vector<std::wstring> CQtDialogs::BrowseForPictures(QWidget* owner) {
    return ToWide(RunFileDialog(owner, QFileDialog::ExistingFiles, PictureFilter()));
}

std::wstring CQtDialogs::BrowseForFolder(QWidget* owner, const std::wstring& title,
                                         const std::wstring& start) {
    return QFileDialog::getExistingDirectory(owner, QString::fromStdWString(title),
                                             QString::fromStdWString(start))
        .toStdWString();
}

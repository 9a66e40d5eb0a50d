/*
 * Words what a load could not take as it was: LoadWarnings turns the record's load report and the
 * troubles kept on its character into translated lines, ReportLoad shows them with a summary
 * through the dialogs in force, and TroubleText words a single trouble. QT_TRANSLATE_NOOP only
 * marks each text for extraction; Translated looks it up at run time in the "LoadNotice" context.
 */
#include "app/LoadNotice.h"

#include "app/CharacterRecord.h"
#include "app/Dialogs.h"
#include "app/MessageText.h"

#include <QCoreApplication>
#include <QString>

namespace {

QString Translated(const char* text) {
    return QCoreApplication::translate("LoadNotice", text);
}

QString Cause(const characters::PictureTrouble& trouble) {
    return QString::fromStdWString(FailureCause(trouble.cause));
}

// A picture the character keeps, and what becomes of it.
QString Kept(const characters::PictureTrouble& trouble) {
    // Only a missing picture is said to show as missing; every other kind is kept but not shown.
    return (trouble.kind == characters::PictureTrouble::Kind::missing
                ? Translated(QT_TRANSLATE_NOOP("LoadNotice", "%1; shown as missing"))
                : Translated(QT_TRANSLATE_NOOP("LoadNotice", "%1; kept as it is, not shown")))
        .arg(Cause(trouble));
}

} // namespace

std::vector<std::wstring> LoadWarnings(const CCharacterRecord& record) {
    std::vector<std::wstring> warnings;
    const LoadReport& report = record.loadReport;
    // The order is the file's encoding, then the pictures left out, then the avatar's trouble,
    // then each pose's in pose order.
    if (!report.readAsWindows1252.empty())
        warnings.push_back(
            Translated(QT_TRANSLATE_NOOP("LoadNotice", "%1: not UTF-8; read as Windows-1252"))
                .arg(QString::fromStdWString(QuotedFileName(report.readAsWindows1252)))
                .toStdWString());
    for (const characters::PictureTrouble& trouble : report.leftOut)
        warnings.push_back(Translated(QT_TRANSLATE_NOOP("LoadNotice", "%1; left out"))
                               .arg(Cause(trouble))
                               .toStdWString());
    const characters::CCharacter& character = record.character;
    if (character.avatarTrouble)
        warnings.push_back(Kept(character.avatarTrouble).toStdWString());
    for (const characters::CPose& pose : character.poses) {
        if (pose.trouble)
            warnings.push_back(Kept(pose.trouble).toStdWString());
    }
    return warnings;
}

void ReportLoad(QWidget* owner, const CCharacterRecord& record) {
    const std::vector<std::wstring> warnings = LoadWarnings(record);
    // Nothing to tell, so no dialog at all.
    if (warnings.empty())
        return;
    // An empty package path means the record came from a description.
    const QString summary =
        record.packagePath.empty()
            ? Translated(QT_TRANSLATE_NOOP(
                  "LoadNotice", "The description was loaded, but not all of it could be taken:"))
            : Translated(QT_TRANSLATE_NOOP(
                  "LoadNotice", "The package was opened, but not all of it can be shown:"));
    GetDialogs().ShowWarnings(owner, summary.toStdWString(), warnings);
}

std::wstring TroubleText(const characters::PictureTrouble& trouble) {
    switch (trouble.kind) {
    case characters::PictureTrouble::Kind::none:
        break;
    case characters::PictureTrouble::Kind::missing:
        return Translated(QT_TRANSLATE_NOOP("LoadNotice", "Missing picture: %1"))
            .arg(Cause(trouble))
            .toStdWString();
    case characters::PictureTrouble::Kind::unshowable:
        return Translated(QT_TRANSLATE_NOOP("LoadNotice", "Picture not shown: %1"))
            .arg(Cause(trouble))
            .toStdWString();
    }
    // Reached for Kind::none and for any value the switch does not name: an empty text.
    return {};
}

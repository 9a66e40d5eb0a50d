/*
 * Chooses and installs the wizard's translation from the user's locale. UserLanguages reads the
 * locale variables, and ChooseLanguage narrows each language tag until a translation compiled into
 * the program exists. InstallTranslations installs that one, then Qt's translation under the same
 * name.
 */
#include "wizard/Translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

QString OwnTranslation(const QString& language) {
    return QStringLiteral(":/translations/velmora-character-wizard_%1.qm").arg(language);
}

// The names a translation for `uiLanguage` may have, most specific first: "zh-Hant-TW" gives
// zh_Hant_TW, zh_Hant and zh.
QStringList TranslationNames(const QString& uiLanguage) {
    QString name = uiLanguage;
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    QStringList names;
    while (!name.isEmpty()) {
        names << name;
        // With no underscore left, the bare language was the last name added.
        const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
        if (cut < 0)
            break;
        name.truncate(cut);
    }
    return names;
}

bool IsCLocale(const QByteArray& name) {
    return name == "C" || name == "POSIX" || name.startsWith("C.");
}

} // namespace

QStringList UserLanguages() {
    // Only the first variable that is set decides: a set C locale yields no languages, even if a
    // later variable names one.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (value.isEmpty())
            continue;
        if (IsCLocale(value))
            return {};
        return QLocale::system().uiLanguages();
    }
    return {};
}

QString ChooseLanguage(const QStringList& languages) {
    for (const QString& language : languages) {
        const QStringList names = TranslationNames(language);
        if (names.isEmpty())
            continue;
        // The last name is the bare language, so "en-GB" ends in "en". English coming first ends
        // the search before any later language is tried.
        if (names.last().compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
            return {};
        for (const QString& name : names) {
            if (QFile::exists(OwnTranslation(name)))
                return name;
        }
    }
    return {};
}

QString InstallTranslations(QCoreApplication& application) {
    const QString language = ChooseLanguage(UserLanguages());
    if (language.isEmpty())
        return {};
    auto* own = new QTranslator(&application);
    // Without the wizard's own texts, nothing is installed, not even Qt's.
    if (!own->load(OwnTranslation(language)) || !QCoreApplication::installTranslator(own)) {
        delete own;
        return {};
    }
    // Qt's file names narrow down the same way: qtbase_pt_BR, then qtbase_pt.
    auto* toolkit = new QTranslator(&application);
    // A missing Qt translation drops only the toolkit translator; the wizard's stays installed and
    // its language is still returned.
    if (!toolkit->load(QStringLiteral("qtbase_") + language,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(toolkit))
        delete toolkit;
    return language;
}

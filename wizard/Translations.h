#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The wizard speaks the user's language when it has a translation for it: its own texts from
// the translations compiled into the program (":/translations/velmora-character-wizard_LANG.qm"),
// the toolkit's (wizard buttons, message box buttons, file dialogs) from Qt's translations on the
// system. Only the wizard installs them: build mode keeps its messages in English, because
// scripts read what it writes to standard error.

// The user's languages, most preferred first, in QLocale::uiLanguages() form ("de-DE"). None
// when messages are in the C locale (the first of LC_ALL, LC_MESSAGES and LANG that is set is C
// or POSIX, or none is set): there the texts stay as written, whatever LANGUAGE lists.
QStringList UserLanguages();

// The translation for a user who reads `languages` in that order: the first language the wizard
// has a translation for ("de" for "de-AT"). Empty when English comes first, or none has one:
// English is the language the texts are written in.
QString ChooseLanguage(const QStringList& languages);

// Installs on `application` the wizard's translation and Qt's for the user's languages. Returns
// the language installed, or empty when the texts stay as written. A system without Qt's own
// translations still gets the wizard's.
QString InstallTranslations(QCoreApplication& application);

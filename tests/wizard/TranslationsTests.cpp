// The wizard in German: the translations installed the way the program installs them, for a
// user whose environment is German (CTest sets it), and the choice of language.
#include "characters/files/Filesystem.h"
#include "support/BuildPaths.h"
#include "wizard/Mnemonics.h"
#include "wizard/PageIds.h"
#include "wizard/Translations.h"
#include "wizard/WizardFixture.h"

#include <FreeImage.h>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QRadioButton>
#include <QSet>
#include <QTreeView>
#include <QXmlStreamReader>
#include <QtTest>
#include <boost/filesystem/operations.hpp>
#include <optional>

namespace {

// The English texts the German translation changes, as the translators' file holds them.
QSet<QString> TranslatedSources() {
    // The file is read as XML, keeping only start elements. Each translation element is compared
    // with the source element read just before it. A source counts only when its translation
    // differs, so a text the German file leaves unchanged is not flagged as English. If the file
    // cannot be opened the set is empty, and the check that a known source is present then fails.
    QFile file(QString::fromUtf8(build_paths::GermanTranslation()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> sources;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // readElementText moves the reader past the element's end tag, so the loop goes on from
        // the next sibling.
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            if (const QString translation = xml.readElementText(); translation != source)
                sources.insert(source);
        }
    }
    return sources;
}

// Every text the current page shows, with the window title and the wizard's buttons.
QStringList ShownTexts(const WizardFixture& f) {
    // Texts are gathered from the page's labels, its own buttons, line-edit placeholders, tree
    // headers and tree accessible names, together with the window and page titles.
    QWizardPage* page = f.wizard.currentPage();
    QStringList texts{f.wizard.windowTitle(), page->title()};
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : page->findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QLineEdit* field : page->findChildren<QLineEdit*>())
        texts << field->placeholderText();
    for (const QTreeView* list : page->findChildren<QTreeView*>()) {
        for (int column = 0; column < list->model()->columnCount(); ++column)
            texts << list->model()->headerData(column, Qt::Horizontal).toString();
        texts << list->accessibleName();
    }
    // Only the wizard buttons visible on this page are added, so a button the page hides (for
    // example Commit) is not checked.
    for (QWizard::WizardButton which :
         {QWizard::BackButton, QWizard::NextButton, QWizard::CommitButton, QWizard::FinishButton,
          QWizard::CancelButton}) {
        if (const QAbstractButton* button = f.wizard.button(which); button->isVisible())
            texts << button->text();
    }
    // Unset titles and placeholders are empty strings; removing them keeps them out of the English
    // lookup.
    texts.removeAll(QString());
    return texts;
}

// The keys of the page's mnemonics, each as often as it is given.
QStringList Mnemonics(const WizardFixture& f) {
    QStringList keys;
    for (const QString& text : ShownTexts(f)) {
        // A doubled "&&" is a literal ampersand, so the search resumes two places later. For "Save
        // && &Close", the '&' at 5 is followed by '&' and is skipped; the next search starts at 7,
        // finds 8, and yields 'c'. A '&' in the last place ends the loop.
        for (qsizetype i = text.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < text.size();
             i = text.indexOf(QLatin1Char('&'), i + 2)) {
            if (text[i + 1] != QLatin1Char('&'))
                keys << text[i + 1].toLower();
        }
    }
    return keys;
}

// Sets the environment variables for as long as it lives; an empty value unsets one.
class Environment {
public:
    // Each variable's previous state is recorded before it is overwritten. An unset variable is
    // kept as nullopt, which the destructor turns into an empty value and so unsets again.
    explicit Environment(const QMap<QByteArray, QByteArray>& values) {
        for (auto it = values.begin(); it != values.end(); ++it) {
            saved_[it.key()] = qEnvironmentVariableIsSet(it.key().constData())
                                   ? std::optional(qgetenv(it.key().constData()))
                                   : std::nullopt;
            Set(it.key(), it.value());
        }
    }
    ~Environment() {
        for (auto it = saved_.begin(); it != saved_.end(); ++it)
            Set(it.key(), it.value().value_or(QByteArray()));
    }
    // Copying is deleted so that the saved values are restored by exactly one destructor.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    // An empty value unsets the variable rather than setting it to "", so empty columns in the
    // data rows mean "not set".
    static void Set(const QByteArray& name, const QByteArray& value) {
        if (value.isEmpty())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }

    // Previous values by variable name, where nullopt means the variable was not set.
    QMap<QByteArray, std::optional<QByteArray>> saved_;
};

} // namespace

class TranslationsTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void chooseLanguage_data();
    void chooseLanguage();
    void cLocaleMeansTheTextsAsWritten_data();
    void cLocaleMeansTheTextsAsWritten();

    void everyPageShowsItsTextsInGerman();
    void messagesAreInGerman();
};

void TranslationsTests::initTestCase() {
    // As the program does first: paths must not go through the German locale, which the
    // system need not have.
    characters::InitializeFilesystem();
    // Paired with FreeImage_DeInitialise in cleanupTestCase.
    FreeImage_Initialise(TRUE);
    // What the program does at start-up, in the German environment CTest gives this test.
    QCOMPARE(InstallTranslations(*QCoreApplication::instance()), QString("de"));
}

void TranslationsTests::chooseLanguage_data() {
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("chosen");
    // The tags are in preference order. The rows show that the first tag that is German or English
    // decides: untranslated languages are passed over, English wins when it comes before German,
    // and "C" or no tag gives the empty string.
    QTest::newRow("German") << QStringList{"de-DE"} << "de";
    QTest::newRow("German of another country") << QStringList{"de-AT", "en-GB"} << "de";
    QTest::newRow("German without a country") << QStringList{"de"} << "de";
    QTest::newRow("untranslated language first") << QStringList{"fr-FR", "de-DE"} << "de";
    QTest::newRow("English first") << QStringList{"en-US", "de-DE"} << "";
    QTest::newRow("English after an untranslated language")
        << QStringList{"fr-FR", "en", "de"} << "";
    QTest::newRow("nothing translated") << QStringList{"fr-FR", "it"} << "";
    QTest::newRow("C locale") << QStringList{"C"} << "";
    QTest::newRow("no language") << QStringList{} << "";
}

void TranslationsTests::chooseLanguage() {
    QFETCH(QStringList, languages);
    QFETCH(QString, chosen);
    // An empty result means no translation is chosen.
    QCOMPARE(ChooseLanguage(languages), chosen);
}

void TranslationsTests::cLocaleMeansTheTextsAsWritten_data() {
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<bool>("german");
    // LANGUAGE names German throughout: it counts only outside the C locale.
    QTest::newRow("German") << QByteArray("de_DE.UTF-8") << QByteArray() << QByteArray() << true;
    QTest::newRow("LC_ALL=C over German")
        << QByteArray("C") << QByteArray() << QByteArray("de_DE.UTF-8") << false;
    QTest::newRow("C.UTF-8 messages")
        << QByteArray() << QByteArray("C.UTF-8") << QByteArray("de_DE.UTF-8") << false;
    QTest::newRow("POSIX") << QByteArray() << QByteArray() << QByteArray("POSIX") << false;
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << false;
}

void TranslationsTests::cLocaleMeansTheTextsAsWritten() {
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(bool, german);
    // The variables stay in place until the function returns and are restored for later rows.
    // LANGUAGE is "de" in every row.
    const Environment environment(
        {{"LC_ALL", lcAll}, {"LC_MESSAGES", lcMessages}, {"LANG", lang}, {"LANGUAGE", "de"}});
    QCOMPARE(ChooseLanguage(UserLanguages()), german ? QString("de") : QString());
}

void TranslationsTests::everyPageShowsItsTextsInGerman() {
    const QSet<QString> english = TranslatedSources();
    // Guards against an empty set, which would let every shown text pass.
    QVERIFY(english.contains("Create a ne&w character"));
    WizardFixture f;
    const std::wstring out = f.folder / L"out";
    // Created beforehand because it is handed to the destination folder dialog below.
    boost::filesystem::create_directories(out);
    QSet<int> seen;
    // Records each page visited. It then fails on any shown text that is an English source, and
    // requires each mnemonic key to appear only once on the page.
    const auto check = [&] {
        seen.insert(f.Current());
        const QStringList texts = ShownTexts(f);
        for (const QString& text : texts) {
            if (english.contains(text))
                QFAIL(qPrintable(QString("page %1 shows \"%2\"").arg(f.Current()).arg(text)));
        }
        QStringList keys = Mnemonics(f);
        const qsizetype given = keys.size();
        keys.removeDuplicates();
        // If removing duplicates shrank the list, two texts share a key; the message lists every
        // text shown.
        QVERIFY2(keys.size() == given, qPrintable(texts.join(" | ")));
        // The German texts keep a mnemonic on every label of a field and every button.
        const QString trouble = mnemonic_testing::MnemonicTrouble(f.wizard);
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
    };

    f.Start();
    check();
    QVERIFY(f.Next());
    check();
    // Qt's own texts come from its translation, installed along with the wizard's.
    QCOMPARE(f.wizard.button(QWizard::NextButton)->text(), QString("&Weiter >"));
    QCOMPARE(f.wizard.button(QWizard::BackButton)->text(), QString("< &Zurück"));
    QCOMPARE(f.Control<QRadioButton>("createCharacter")->text(),
             QString("&Neuen Charakter erstellen"));
    // Each of the two opening pages is visited, checked, given one browse click, and left with
    // Back to return to the action page.
    for (const QString way : {"editPackage", "fromDescription"}) {
        f.Control<QRadioButton>(way)->setChecked(true);
        QVERIFY(f.Next());
        check();
        f.Click(f.OpenPageBrowse()); // cancelled
        QVERIFY(f.Back());
    }
    f.Control<QRadioButton>("createCharacter")->setChecked(true);
    QVERIFY(f.Next());
    QTest::keyClicks(f.Control<QLineEdit>("characterName"), "Cy");
    // Queued as the file dialog's answer before browseAvatar is clicked, so the details page is
    // checked with an avatar chosen.
    f.dialogs.files.push_back(f.Picture(L"cy.png"));
    f.Click("browseAvatar");
    check();
    QVERIFY(f.Next());
    f.dialogs.pictures.push_back({f.Picture(L"jump.png")});
    f.Click("addPose");
    check();
    // The preview beside the list brings mnemonics of its own.
    f.Click("showPreview");
    check();
    QVERIFY(f.Next());
    check();
    QVERIFY(f.Next());
    f.dialogs.folders.push_back(out);
    f.Click("browseDestination");
    check();
    QVERIFY(f.Next());
    QCOMPARE(f.Current(), page_id::finish);
    check();
    // Nine distinct page ids: the first page, the action page, the two pages reached in the loop,
    // and five along the create path ending at finish.
    QCOMPARE(seen.size(), 9);

    // The file dialogs' filters too.
    QCOMPARE(f.dialogs.browsed.size(), std::size_t{5});
    for (const auto& browsed : f.dialogs.browsed) {
        for (const FileType& type : browsed.filter)
            QVERIFY2(!english.contains(QString::fromStdWString(type.description)),
                     qPrintable(QString::fromStdWString(type.description)));
    }
}

void TranslationsTests::messagesAreInGerman() {
    WizardFixture f;
    characters::CCharacter& character = f.document.record.character;
    character.name = L"Robo";
    character.avatar = f.Picture(L"robo.png");
    character.poses = {{f.Picture(L"walk.png"), L"Walking"}};
    f.document.record.destinationFolder = f.folder.WidePath();
    // The character and destination are filled in directly, so the test starts on the details page
    // without going through the earlier pages.
    f.wizard.StartOnDetailsPage();
    f.Start();

    // A message with a file name in it.
    f.dialogs.files.push_back(f.folder.WriteFile(L"notes.png", "no picture"));
    f.Click("browseAvatar");
    QCOMPARE(f.dialogs.Texts(),
             std::vector<std::wstring>{L"Die Datei \"notes.png\" ist keine gültige Bilddatei, "
                                       L"oder ihr Format wird derzeit nicht unterstützt."});

    // A question under a caption of its own.
    f.folder.WriteFile(L"Robo.vmcharacter", "old");
    while (f.Current() != page_id::save)
        QVERIFY(f.Next());
    QVERIFY(!f.Next()); // answered No
    // The first dialog is the avatar message from above; the second is the replace question.
    QCOMPARE(f.dialogs.shown.size(), std::size_t{2});
    QCOMPARE(f.dialogs.shown[1].caption, std::wstring(L"Speichern unter bestätigen"));
    QCOMPARE(f.dialogs.shown[1].text,
             std::wstring(L"Die Datei \"Robo.vmcharacter\" ist bereits vorhanden.\n"
                          L"Möchten Sie sie ersetzen?"));
}

QTEST_MAIN(TranslationsTests)
#include "TranslationsTests.moc"

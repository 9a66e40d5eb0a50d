// The wizard without a mouse: Alt and a letter reach every field label and button, and each page
// hands the focus to what a person would type into first.
#include "app/DocumentOperation.h"
#include "app/DocumentWork.h"
#include "wizard/Mnemonics.h"
#include "wizard/PageIds.h"
#include "wizard/WizardFixture.h"

#include <FreeImage.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <boost/filesystem/operations.hpp>

namespace {

// Goes forward from the start as a person would until `page` is current: a new character with a
// name, an avatar and a pose, or one of the ways to open a file.
void ShowPage(WizardFixture& f, int page) {
    f.Start();
    QApplication::setActiveWindow(&f.wizard);
    if (page == page_id::welcome)
        return;
    QVERIFY(f.Next());
    if (page == page_id::action)
        return;
    if (page == page_id::openPackage || page == page_id::openDescription) {
        const QString way = page == page_id::openPackage ? "editPackage" : "fromDescription";
        f.Control<QRadioButton>(way)->setChecked(true);
        QVERIFY(f.Next());
        return;
    }
    QVERIFY(f.Next());
    if (page == page_id::details)
        return;
    QTest::keyClicks(f.Control<QLineEdit>("characterName"), "Cy");
    f.dialogs.files.push_back(f.Picture(L"cy.png"));
    f.Click("browseAvatar");
    QVERIFY(f.Next());
    if (page == page_id::poses)
        return;
    f.dialogs.pictures.push_back({f.Picture(L"jump.png")});
    f.Click("addPose");
    QVERIFY(f.Next());
    if (page == page_id::quality)
        return;
    QVERIFY(f.Next());
    if (page == page_id::save)
        return;
    const std::wstring out = f.folder / L"out";
    boost::filesystem::create_directories(out);
    f.dialogs.folders.push_back(out);
    f.Click("browseDestination");
    QVERIFY(f.Next());
}

void AddPages() {
    QTest::addColumn<int>("page");
    QTest::newRow("welcome") << int{page_id::welcome};
    QTest::newRow("action") << int{page_id::action};
    QTest::newRow("open package") << int{page_id::openPackage};
    QTest::newRow("open description") << int{page_id::openDescription};
    QTest::newRow("details") << int{page_id::details};
    QTest::newRow("poses") << int{page_id::poses};
    QTest::newRow("quality") << int{page_id::quality};
    QTest::newRow("save") << int{page_id::save};
    QTest::newRow("finish") << int{page_id::finish};
}

} // namespace

class KeyboardTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FreeImage_Initialise(TRUE); }
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void everyLabelAndButtonHasItsOwnMnemonic_data() { AddPages(); }
    void everyLabelAndButtonHasItsOwnMnemonic();
    void theWorkInProgressCanBeCancelledByKey();

    void altAndALetterFocusesTheNamedField_data();
    void altAndALetterFocusesTheNamedField();
    void altAndALetterPressesTheButton();
    void altAndALetterWithoutItsControlDoesNothing_data();
    void altAndALetterWithoutItsControlDoesNothing();

    void eachPageFocusesItsFirstField_data();
    void eachPageFocusesItsFirstField();
    void focusFollowsTheChosenWay();
};

void KeyboardTests::everyLabelAndButtonHasItsOwnMnemonic() {
    QFETCH(int, page);
    WizardFixture f;
    ShowPage(f, page);
    QCOMPARE(f.Current(), page);
    const QString trouble = mnemonic_testing::MnemonicTrouble(f.wizard);
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
}

void KeyboardTests::theWorkInProgressCanBeCancelledByKey() {
    // While the work runs, the panel's Cancel is the one the key reaches: the wizard's own
    // shares its letter and must be out of the way, or the key would be ambiguous.
    WizardFixture f;
    UntilCancelledWork work;
    ShowPage(f, page_id::openPackage);
    f.wizard.SetDocumentWork(work);
    f.dialogs.files.push_back(f.folder.WriteFile(L"any.vmcharacter", "never read"));
    f.Control<QAbstractButton>(f.OpenPageBrowse())->click();
    QTRY_VERIFY(work.started);
    auto* panelCancel = f.Control<QAbstractButton>("cancelWork");
    QTRY_VERIFY(panelCancel->isVisible());
    QTest::keyClick(&f.wizard, Qt::Key_C, Qt::AltModifier);
    QVERIFY(f.WaitForWork());
    QVERIFY(f.wizard.isVisible());
    QCOMPARE(f.Current(), page_id::openPackage);
    QVERIFY(f.dialogs.shown.empty());
}

void KeyboardTests::altAndALetterFocusesTheNamedField_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    QTest::newRow("keywords") << int{page_id::details} << int{Qt::Key_K} << QString("keywords");
    QTest::newRow("character name")
        << int{page_id::details} << int{Qt::Key_M} << QString("characterName");
    QTest::newRow("destination folder")
        << int{page_id::save} << int{Qt::Key_D} << QString("destinationFolder");
    QTest::newRow("JPEG quality") << int{page_id::quality} << int{Qt::Key_Q}
                                  << QString("jpegQuality");
}

void KeyboardTests::altAndALetterFocusesTheNamedField() {
    QFETCH(int, page);
    QFETCH(int, key);
    QFETCH(QString, field);
    WizardFixture f;
    ShowPage(f, page);
    if (page == page_id::quality) { // the quality field is usable only when optimising
        QTest::keyClick(&f.wizard, Qt::Key_O, Qt::AltModifier);
        // A mnemonic clicks as a person sees it done: a moment later.
        QTRY_VERIFY(f.Control<QRadioButton>("optimizeImages")->isChecked());
    }
    QTest::keyClick(&f.wizard, static_cast<Qt::Key>(key), Qt::AltModifier);
    QCOMPARE(f.wizard.focusWidget()->objectName(), field);
}

void KeyboardTests::altAndALetterPressesTheButton() {
    WizardFixture f;
    ShowPage(f, page_id::poses);
    f.dialogs.pictures.push_back({f.Picture(L"run.png"), f.Picture(L"sit.png")});
    // A mnemonic clicks as a person sees it done: a moment later.
    QTest::keyClick(&f.wizard, Qt::Key_A, Qt::AltModifier);
    auto* list = f.Control<QAbstractItemView>("posesList");
    QTRY_COMPARE(list->model()->rowCount(), 2);

    // Alt+N goes on, as Next does.
    QTest::keyClick(&f.wizard, Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(f.Current(), page_id::quality);
    QTest::keyClick(&f.wizard, Qt::Key_O, Qt::AltModifier);
    QTRY_VERIFY(f.Control<QRadioButton>("optimizeImages")->isChecked());
}

void KeyboardTests::altAndALetterWithoutItsControlDoesNothing_data() {
    QTest::addColumn<bool>("opened"); // a package opened before the wizard, or a new character
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::newRow("Alt+N, Next disabled") << false << int{Qt::Key_N} << false;
    QTest::newRow("Alt+B, Back disabled") << true << int{Qt::Key_B} << false;
    QTest::newRow("Alt+Shift+B, Back disabled") << true << int{Qt::Key_B} << true;
    QTest::newRow("Alt+Z, no such mnemonic") << true << int{Qt::Key_Z} << false;
}

// Neither typed into the focused field over its selected text, nor taken by anything else.
void KeyboardTests::altAndALetterWithoutItsControlDoesNothing() {
    QFETCH(bool, opened);
    QFETCH(int, key);
    QFETCH(bool, shift);
    WizardFixture f;
    if (opened) {
        QVERIFY(CDocumentOperation::Open(f.Package(L"in/ann.vmcharacter"), f.document)
                    .Perform(nullptr));
        f.wizard.StartOnDetailsPage();
        f.Start();
        QApplication::setActiveWindow(&f.wizard);
        QVERIFY(!f.CanGoBack());
    } else {
        ShowPage(f, page_id::details);
        QTest::keyClicks(f.Control<QLineEdit>("characterName"), "Cy");
        QVERIFY(!f.CanGoNext());
    }
    auto* name = f.Control<QLineEdit>("characterName");
    QCOMPARE(f.wizard.focusWidget(), name);
    name->selectAll();
    const QString typed = name->text();

    QTest::keyClick(name, static_cast<Qt::Key>(key),
                    shift ? Qt::AltModifier | Qt::ShiftModifier : Qt::AltModifier);
    QCoreApplication::processEvents();

    QCOMPARE(name->text(), typed);
    QCOMPARE(name->selectedText(), typed);
    QCOMPARE(f.wizard.focusWidget(), name);
    QCOMPARE(f.Current(), page_id::details);
    QVERIFY(f.dialogs.shown.empty());
}

void KeyboardTests::eachPageFocusesItsFirstField_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focused");
    QTest::newRow("action: the chosen way") << int{page_id::action} << QString("createCharacter");
    // The path is read-only: Browse is what fills it.
    QTest::newRow("open package: Browse") << int{page_id::openPackage} << QString("browsePackage");
    QTest::newRow("open description: Browse")
        << int{page_id::openDescription} << QString("browseDescription");
    QTest::newRow("details: the name") << int{page_id::details} << QString("characterName");
    QTest::newRow("poses: the list") << int{page_id::poses} << QString("posesList");
    QTest::newRow("quality: the chosen way") << int{page_id::quality} << QString("keepOriginal");
    QTest::newRow("save: the package name") << int{page_id::save} << QString("packageName");
}

void KeyboardTests::eachPageFocusesItsFirstField() {
    QFETCH(int, page);
    QFETCH(QString, focused);
    WizardFixture f;
    ShowPage(f, page);
    QCOMPARE(f.Current(), page);
    QVERIFY(f.wizard.focusWidget());
    QCOMPARE(f.wizard.focusWidget()->objectName(), focused);
}

void KeyboardTests::focusFollowsTheChosenWay() {
    // Coming back to a page whose choice was changed, the focus is on the choice, not the first.
    WizardFixture f;
    ShowPage(f, page_id::quality);
    f.Control<QRadioButton>("optimizeImages")->click();
    QVERIFY(f.Next());
    QVERIFY(f.Back());
    QCOMPARE(f.wizard.focusWidget()->objectName(), QString("optimizeImages"));
    while (f.Current() != page_id::action)
        QVERIFY(f.Back());
    f.Control<QRadioButton>("fromDescription")->setChecked(true);
    QVERIFY(f.Back());
    QVERIFY(f.Next());
    QCOMPARE(f.wizard.focusWidget()->objectName(), QString("fromDescription"));
}

QTEST_MAIN(KeyboardTests)
#include "KeyboardTests.moc"

// The rules inside the pages: character details, image quality, save, the exterior pages'
// title, and the windowed dialogs.
#include "app/DocumentOperation.h"
#include "app/LoadNotice.h"
#include "characters/files/Filesystem.h"
#include "controls/AvatarControl.h"
#include "support/PictureMaking.h"
#include "support/Pictures.h"
#include "support/PrivateSettings.h"
#include "support/PythonZip.h"
#include "wizard/ExteriorPage.h"
#include "wizard/PageIds.h"
#include "wizard/QtDialogs.h"
#include "wizard/SavePage.h"
#include "wizard/WizardFixture.h"

#include <FreeImage.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QtTest>
#include <boost/filesystem/operations.hpp>

namespace {

// A character ready to pass the details page: a name, an avatar and one pose.
void GiveCharacter(WizardFixture& f) {
    // Filled in on the fixture's document before the wizard starts, so the details page opens with
    // these values and Next is open there. Tests that go on to save use this avatar and pose,
    // which are the robo.png and walk.png expected in the written packages.
    characters::CCharacter& character = f.document.record.character;
    character.name = L"Robo";
    character.avatar = f.Picture(L"art/robo.png");
    character.poses = {{f.Picture(L"art/walk.png"), L"Walking"}};
}

// The wizard started on the details page, then moved on to `page`.
void StartAndGoTo(WizardFixture& f, int page) {
    // The first page must be chosen before Start shows the wizard. A failing QVERIFY returns only
    // from this helper, not from the test that called it. It still stops the loop from spinning
    // forever when Next is refused, and the calling test then fails on its own later checks.
    f.wizard.StartOnDetailsPage();
    f.Start();
    while (f.Current() != page)
        QVERIFY(f.Next());
}

// Sends the focus-out event straight to the field, and it is handled at once. The page's handling
// for a field that is left then runs without moving the real keyboard focus, so it works even when
// the wizard window is not active.
void LeaveField(QWidget* field) {
    QFocusEvent leaving(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &leaving);
}

// Looks up the control by its object name each time. Tests that reopen a page therefore get the
// widget that is shown at that moment.
const CAvatarControl* Avatar(const WizardFixture& f) {
    return f.Control<CAvatarControl>("avatar");
}

} // namespace

// QtTest runs each private slot as a test. A slot with a matching _data slot runs once per row
// that the _data slot adds, and QFETCH reads the row's columns by name and type.
class PagesTests : public QObject {
    Q_OBJECT

private slots:
    // FreeImage is set up once for the whole run, before the first test, because tests encode
    // pictures with it (picture_making::Encode). It is taken down once, after the last test.
    void initTestCase() { FreeImage_Initialise(TRUE); }
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    // The tests fall into groups: the details page, the quality page, the save and finish pages,
    // and the pieces that stand apart (the exterior title font, file filters, real dialogs and the
    // wizard's size).
    void detailsNeedANameAndAnAvatar();
    void detailsRefuseAnInvalidPictureByItsQuotedName_data();
    void detailsRefuseAnInvalidPictureByItsQuotedName();
    void detailsKeepAStoredAvatarThatCannotBeShown_data();
    void detailsKeepAStoredAvatarThatCannotBeShown();
    void detailsTakeBackAChosenAvatarThatDoesNotDecode_data();
    void detailsTakeBackAChosenAvatarThatDoesNotDecode();
    void detailsStoreNameAndKeywordsWhenLeft();

    void qualityEnablesWhatTheChoicesUse_data();
    void qualityEnablesWhatTheChoicesUse();
    void qualityFieldsComeBackIntoRangeWhenLeft_data();
    void qualityFieldsComeBackIntoRangeWhenLeft();
    void qualityStoresEachChangeAsItIsMade();
    void qualitySizeLimitIsAChoiceOfItsOwn();

    void savePackagePathIsFolderAndNamePlusExtension_data();
    void savePackagePathIsFolderAndNamePlusExtension();
    void saveNeedsANameAndAFolder();
    void saveAsksBeforeReplacing_data();
    void saveAsksBeforeReplacing();
    void saveAsksBeforeLeavingPosesOut_data();
    void saveAsksBeforeLeavingPosesOut();
    void saveWritesAPackageThatOpensAgain();
    void saveChecksATypedFolderOnNext_data();
    void saveChecksATypedFolderOnNext();
    void saveRefusesANameThatIsNoFileName_data();
    void saveRefusesANameThatIsNoFileName();
    void finishSaysWhereThePackageWentAndShowsItsFolder();
    void saveFailureSaysWhichFileAndWhy_data();
    void saveFailureSaysWhichFileAndWhy();

    void exteriorTitleIsThreeHalvesOfThePageFont_data();
    void exteriorTitleIsThreeHalvesOfThePageFont();
    void fileFiltersMatchExtensionsInAnyCase_data();
    void fileFiltersMatchExtensionsInAnyCase();
    void messageBoxesSpeakForTheWindowThatAsks_data();
    void messageBoxesSpeakForTheWindowThatAsks();
    void fileDialogsStartInTheFolderLastUsedForTheirKind();

    void sheetRemembersItsSize();
    void sheetKeepsItsWidthFromPageToPage();
};

// Two Next presses from the welcome page lead through the action page to the details page for a
// new character. Next on the details page then needs both a non-empty name and an avatar.
void PagesTests::detailsNeedANameAndAnAvatar() {
    WizardFixture f;
    f.Start();
    QVERIFY(f.Next());
    QVERIFY(f.Next()); // a new character
    QCOMPARE(f.Current(), page_id::details);
    auto* name = f.Control<QLineEdit>("characterName");

    // The placeholder stands in for the missing avatar.
    QVERIFY(Avatar(f)->Image() && !Avatar(f)->Image()->isNull());
    // With no avatar chosen, the box still holds a square placeholder image. Its size differs from
    // any chosen picture, so the later size check shows that the chosen picture replaced it.
    QCOMPARE(Avatar(f)->Image()->size(), QSize(96, 96));
    QCOMPARE(Avatar(f)->width(), Avatar(f)->height());
    QCOMPARE(f.Control<QLineEdit>("keywords")->placeholderText(),
             QString("Enter comma-separated keywords"));
    // One letter of name is not enough on its own: Next stays off until an avatar is there as
    // well.
    QVERIFY(!f.CanGoNext());
    QTest::keyClicks(name, "R");
    QVERIFY(!f.CanGoNext());

    // Cancelling the picture dialog changes nothing.
    f.Click("browseAvatar");
    QVERIFY(!f.CanGoNext());
    QCOMPARE(f.dialogs.browsed.at(0).filter, PictureFilter());

    // The avatar path is stored the moment the dialog returns. The image is shown later, so
    // QTRY_COMPARE polls until the box holds the 300×200 picture instead of the 96×96 placeholder.
    const std::wstring picture = testing_support::WritePicture(f.folder, L"big.png", 300, 200);
    f.dialogs.files.push_back(picture);
    f.Click("browseAvatar");
    QCOMPARE(f.document.record.character.avatar, picture); // stored at once
    QTRY_COMPARE(Avatar(f)->Image()->size(), QSize(300, 200));
    QVERIFY(f.CanGoNext());

    name->clear();
    QVERIFY(!f.CanGoNext());
    // The name is not trimmed, so a single space is enough to open Next again.
    QTest::keyClicks(name, " "); // blanks are a name as typed
    QVERIFY(f.CanGoNext());
}

// Rows pair a file name with the form the message must show. The whole name is wrapped in quotes,
// each & is doubled and each " gets a & in front. So a&b "c".jpg becomes "a&&b &"c&".jpg".
void PagesTests::detailsRefuseAnInvalidPictureByItsQuotedName_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "notes.png"
                           << "\"notes.png\"";
    QTest::newRow("quote and ampersand") << "a&b \"c\".jpg"
                                         << "\"a&&b &\"c&\".jpg\"";
}

// The chosen file has a picture's extension but plain text inside, and it lies in a sub folder.
// The message must name only the file, and the avatar, the shown image and Next must stay as they
// were before the choice.
void PagesTests::detailsRefuseAnInvalidPictureByItsQuotedName() {
    QFETCH(QString, fileName);
    QFETCH(QString, quoted);
    WizardFixture f;
    GiveCharacter(f);
    StartAndGoTo(f, page_id::details);
    const std::wstring before = f.document.record.character.avatar;
    const QImage* shown = Avatar(f)->Image();

    // WriteFile returns the full path of the new file. That path is queued as the next answer of
    // the recorded file dialog.
    f.dialogs.files.push_back(f.folder.WriteFile(L"sub/" + fileName.toStdWString(), "text"));
    f.Click("browseAvatar");
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdWString(f.dialogs.shown[0].text),
             "The " + quoted +
                 " is not a valid image file, or its format not currently supported.");
    // This refusal belongs to the details page itself, not to the wizard as a whole. The save
    // tests below expect the wizard as the owner instead.
    QCOMPARE(f.dialogs.shown[0].owner, static_cast<QWidget*>(f.wizard.currentPage()));
    QCOMPARE(f.document.record.character.avatar, before);
    // The pointer is the same, not just an equal image: the page kept the very QImage it showed
    // before the choice.
    QCOMPARE(Avatar(f)->Image(), shown);
    QVERIFY(!shown->isNull());
    QVERIFY(f.CanGoNext());
}

// Two ways an avatar can be unshowable. In the first, the trouble is already recorded when the
// package is read. In the second, it turns up only when the picture is decoded for the box.
void PagesTests::detailsKeepAStoredAvatarThatCannotBeShown_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("known when the package opened") << "tiff";
    QTest::newRow("found when decoded") << "mask";
}

// A package's avatar that no decoder of the program reads is still the avatar: the box shows a
// broken picture that says why, and Next goes on; a save takes the file as it is.
void PagesTests::detailsKeepAStoredAvatarThatCannotBeShown() {
    QFETCH(QString, kind);
    WizardFixture f;
    GiveCharacter(f);
    characters::CCharacter& character = f.document.record.character;
    // Raw PPM data is written under a .tif name, and JudgePicture is run the way opening a package
    // runs it. The character thus enters the details page already carrying a trouble.
    if (kind == "tiff") {
        character.avatar = f.folder.WriteFile(
            L"art/robo.tif",
            picture_making::Encode(picture_making::MakeFlat(8, 8, 24), FIF_PPMRAW, 0));
        character.avatarTrouble = characters::JudgePicture(character.avatar);
    } else {
        // A mask of another size beside the avatar: only decoding it finds out.
        testing_support::WritePicture(f.folder, L"art/robo.mask", 5, 5);
    }
    const std::wstring avatar = character.avatar;
    StartAndGoTo(f, page_id::details);

    // The broken state can come from a later decode, so the test polls for it. The stored path
    // must not change, and the reason must be shown both as the tooltip and as the accessible
    // description.
    QTRY_VERIFY(Avatar(f)->IsBroken());
    QCOMPARE(character.avatar, avatar);
    QCOMPARE(character.avatarTrouble.kind, characters::PictureTrouble::Kind::unshowable);
    const QString why = QString::fromStdWString(TroubleText(character.avatarTrouble));
    QVERIFY2(why.contains(kind == "tiff" ? "\"robo.tif\": " : "\"robo.png\": "), qPrintable(why));
    QCOMPARE(Avatar(f)->toolTip(), why);
    QCOMPARE(Avatar(f)->accessibleDescription(), why);
    // Unlike a picture the user has just chosen, a stored avatar raises no message box and does
    // not block Next.
    QVERIFY(f.dialogs.shown.empty());
    QVERIFY(f.Next());
}

// The verdict on the new avatar arrives later. Each row does something different before it
// arrives: waits, presses Next, or presses Back.
void PagesTests::detailsTakeBackAChosenAvatarThatDoesNotDecode_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("the verdict awaited") << "wait";
    QTest::newRow("Next at once") << "next";
    QTest::newRow("Back at once") << "back";
}

// A good 64×48 picture is chosen first. A second picture, whose header passes but whose decode
// fails, is then stored at once with no message. When decoding fails, the first picture must come
// back in every row.
void PagesTests::detailsTakeBackAChosenAvatarThatDoesNotDecode() {
    QFETCH(QString, then);
    WizardFixture f;
    f.Start();
    QVERIFY(f.Next());
    QVERIFY(f.Next()); // a new character
    QTest::keyClicks(f.Control<QLineEdit>("characterName"), "R");
    const std::wstring before = f.Picture(L"art/robo.png");
    f.dialogs.files.push_back(before);
    f.Click("browseAvatar");
    QTRY_COMPARE(Avatar(f)->Image()->size(), QSize(64, 48));
    const QImage* shown = Avatar(f)->Image();

    // Its header reads as a picture; only decoding it shows that its mask does not fit.
    const std::wstring chosen = testing_support::WritePicture(f.folder, L"new/odd.png", 40, 30);
    testing_support::WritePicture(f.folder, L"new/odd.mask", 5, 5);
    f.dialogs.files.push_back(chosen);
    f.Click("browseAvatar");
    QCOMPARE(f.document.record.character.avatar, chosen);
    QVERIFY(f.dialogs.shown.empty());

    // Next is refused while the verdict on the chosen avatar is still out. Back is allowed and
    // leaves the page before the verdict comes.
    if (then == "next")
        QVERIFY(!f.Next());
    else if (then == "back")
        QVERIFY(f.Back());
    // Exactly one message in every row. Pressing Next while decoding did not add a second report
    // of the same failure.
    QTRY_COMPARE(f.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdWString(f.dialogs.shown[0].text),
             QString("The \"odd.png\" is not a valid image file, or its format not currently "
                     "supported."));
    QCOMPARE(f.document.record.character.avatar, before);
    // After Back the details page is no longer current, so only the other rows check that the old
    // image is back in the box and that Next now passes.
    if (then != "back") {
        QCOMPARE(f.Current(), page_id::details);
        QCOMPARE(Avatar(f)->Image(), shown);
        QCOMPARE(shown->size(), QSize(64, 48));
        QVERIFY(f.Next());
    }
}

void PagesTests::detailsStoreNameAndKeywordsWhenLeft() {
    WizardFixture f;
    f.Start();
    // Focus changes are only delivered to a widget in an active window. Without this, moving the
    // focus to the keywords field would not store the name.
    QApplication::setActiveWindow(&f.wizard);
    QVERIFY(f.Next());
    QVERIFY(f.Next());
    auto* name = f.Control<QLineEdit>("characterName");
    auto* keywords = f.Control<QLineEdit>("keywords");
    // While its field has the focus, the typing is the field's own.
    QTest::keyClicks(name, "Zed");
    // Typing alone does not write to the document. The name reaches it only once its field loses
    // the focus, which the next two lines show.
    QVERIFY(f.document.record.character.name.empty());
    keywords->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.document.record.character.name, std::wstring(L"Zed"));
    // Back takes what is typed along, as leaving the field does.
    QTest::keyClicks(keywords, "quick");
    QVERIFY(f.Back());
    QCOMPARE(f.document.record.character.keywords, std::wstring(L"quick"));

    // A fresh character from the action page on.
    QVERIFY(f.Next());
    QVERIFY(f.Control<QLineEdit>("keywords")->text().isEmpty());
    f.dialogs.files.push_back(f.Picture(L"art/a.png"));
    f.Click("browseAvatar");
    QTest::keyClicks(f.Control<QLineEdit>("characterName"), "Zed");
    QTest::keyClicks(f.Control<QLineEdit>("keywords"), "quick, sly");
    // Next stores both fields even though the keywords field still has the focus, just as Back did
    // above.
    QVERIFY(f.Next());
    QCOMPARE(f.document.record.character.name, std::wstring(L"Zed"));
    QCOMPARE(f.document.record.character.keywords, std::wstring(L"quick, sly"));
}

// optimiseGroup is the expected enabled state of the optimising controls. dimensionGroup is the
// expected state of the width and height fields, which are in use only when optimising and fitting
// are both chosen.
void PagesTests::qualityEnablesWhatTheChoicesUse_data() {
    QTest::addColumn<bool>("optimise");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<bool>("optimiseGroup");
    QTest::addColumn<bool>("dimensionGroup");
    QTest::newRow("keep original") << false << true << false << false;
    QTest::newRow("optimise and fit") << true << true << true << true;
    QTest::newRow("optimise without fitting") << true << false << true << false;
}

void PagesTests::qualityEnablesWhatTheChoicesUse() {
    QFETCH(bool, optimise);
    QFETCH(bool, fit);
    QFETCH(bool, optimiseGroup);
    QFETCH(bool, dimensionGroup);
    WizardFixture f;
    GiveCharacter(f);
    StartAndGoTo(f, page_id::quality);
    // The defaults first.
    QVERIFY(f.Control<QRadioButton>("keepOriginal")->isChecked());
    QVERIFY(f.Control<QCheckBox>("fitIntoDimensions")->isChecked());
    QCOMPARE(f.Control<QLineEdit>("fitWidth")->text(), QString("1000"));
    QCOMPARE(f.Control<QLineEdit>("fitHeight")->text(), QString("1600"));
    QCOMPARE(f.Control<QLineEdit>("jpegQuality")->text(), QString("75"));

    // A click toggles the checkbox, so it is clicked only when its state differs from the row's
    // `fit`. Clicking it unconditionally would undo the default when `fit` is true.
    f.Control<QRadioButton>(optimise ? "optimizeImages" : "keepOriginal")->click();
    if (f.Control<QCheckBox>("fitIntoDimensions")->isChecked() != fit)
        f.Control<QCheckBox>("fitIntoDimensions")->click();

    for (const QString name : {"fitIntoDimensions", "jpegQualityLabel", "jpegQuality",
                               "jpegQualityArrows", "jpegQualityPercent"})
        QVERIFY2(f.Control<QWidget>(name)->isEnabled() == optimiseGroup, qPrintable(name));
    // Each control is named in the failure message, so a failing row says which widget had the
    // wrong enabled state.
    for (const QString name : {"fitWidth", "fitTimes", "fitHeight", "fitPixels"})
        QVERIFY2(f.Control<QWidget>(name)->isEnabled() == dimensionGroup, qPrintable(name));
    QVERIFY(f.CanGoBack());
    QVERIFY(f.CanGoNext());
}

// On leaving, a value outside the field's range is replaced. An emptied quality becomes 1 and 250
// becomes 100. A width beyond 32 bits and a width of 0 both become 1, while 2147483647, the
// largest 32-bit int, is kept. Next is off while the typed text is out of range.
void PagesTests::qualityFieldsComeBackIntoRangeWhenLeft_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("nextWhileTyping");
    QTest::addColumn<QString>("afterLeaving");
    QTest::newRow("quality emptied") << QString("jpegQuality") << "" << false << "1";
    QTest::newRow("quality too high") << QString("jpegQuality") << "250" << false << "100";
    QTest::newRow("quality in range") << QString("jpegQuality") << "100" << true << "100";
    QTest::newRow("width too large for 32 bits")
        << QString("fitWidth") << "99999999999" << false << "1";
    QTest::newRow("width zero") << QString("fitWidth") << "0" << false << "1";
    QTest::newRow("height largest") << QString("fitHeight") << "2147483647" << true << "2147483647";
}

void PagesTests::qualityFieldsComeBackIntoRangeWhenLeft() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, nextWhileTyping);
    QFETCH(QString, afterLeaving);
    WizardFixture f;
    GiveCharacter(f);
    StartAndGoTo(f, page_id::quality);
    // Optimising is chosen so that the quality field is enabled. The width and height fields are
    // enabled too, because fitting is checked by default.
    f.Control<QRadioButton>("optimizeImages")->click();
    auto* edit = f.Control<QLineEdit>(field);

    // The default text is cleared first, so the keystrokes make up the field's whole text.
    edit->clear();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), typed);
    QCOMPARE(f.CanGoNext(), nextWhileTyping);
    LeaveField(edit);
    QCOMPARE(edit->text(), afterLeaving);
    QVERIFY(f.CanGoNext());
}

void PagesTests::qualityStoresEachChangeAsItIsMade() {
    WizardFixture f;
    GiveCharacter(f);
    StartAndGoTo(f, page_id::quality);
    QApplication::setActiveWindow(&f.wizard);
    // A default-built ExportSettings gives the value that an unstored height must still have.
    const characters::ExportSettings defaults;
    // A choice at once, a number set whole (by the arrows, say) at once.
    f.Control<QRadioButton>("optimizeImages")->click();
    QVERIFY(!f.document.exportSettings.keepOriginal);
    // setText stores the number at once, as the arrows would. Typed keys below do not store until
    // the field or the page is left.
    f.Control<QLineEdit>("jpegQuality")->setText("40");
    QCOMPARE(f.document.exportSettings.jpegQuality, 40);
    // Typing once the field is left, or the page is.
    auto* height = f.Control<QLineEdit>("fitHeight");
    // Selecting all makes the typed 700 replace the default 1600 instead of being added to it.
    height->selectAll();
    QTest::keyClicks(height, "700");
    QCOMPARE(f.document.exportSettings.maxHeight, defaults.maxHeight);
    QVERIFY(f.Back());
    QCOMPARE(f.document.exportSettings.maxHeight, 700);
    QVERIFY(f.Next());
    QCOMPARE(f.Control<QLineEdit>("jpegQuality")->text(), QString("40"));
    QCOMPARE(f.Control<QLineEdit>("fitHeight")->text(), QString("700"));
    QVERIFY(f.Control<QRadioButton>("optimizeImages")->isChecked());

    // A disabled field that reads as nothing is stored as -1.
    f.Control<QCheckBox>("fitIntoDimensions")->click();
    f.Control<QLineEdit>("fitWidth")->clear();
    QVERIFY(f.CanGoNext());
    QVERIFY(f.Next());
    const characters::ExportSettings& stored = f.document.exportSettings;
    QVERIFY(!stored.keepOriginal);
    QVERIFY(!stored.fitIntoDimensions);
    QCOMPARE(stored.maxWidth, -1);
    QCOMPARE(stored.maxHeight, 700);
    QCOMPARE(stored.jpegQuality, 40);
}

// The size limit holds whether pictures are kept or optimised; its field and unit are in use
// while it is chosen, and its amount in the unit shown is what the package may take.
void PagesTests::qualitySizeLimitIsAChoiceOfItsOwn() {
    // The limit checkbox is enabled even with "keep original" chosen, so it does not depend on
    // optimising. Its amount and unit come into use only while it is checked.
    WizardFixture f;
    GiveCharacter(f);
    StartAndGoTo(f, page_id::quality);
    QApplication::setActiveWindow(&f.wizard);
    auto* limit = f.Control<QCheckBox>("limitPackageSize");
    auto* amount = f.Control<QLineEdit>("packageSizeLimit");
    auto* unit = f.Control<QComboBox>("packageSizeUnit");
    QVERIFY(f.Control<QRadioButton>("keepOriginal")->isChecked());
    QVERIFY(limit->isEnabled());
    QVERIFY(!limit->isChecked());
    QVERIFY(!amount->isEnabled());
    QVERIFY(!unit->isEnabled());
    QCOMPARE(amount->text(), QString("10"));
    QCOMPARE(unit->currentText(), QString("MiB"));

    limit->click();
    QVERIFY(amount->isEnabled());
    QVERIFY(unit->isEnabled());
    amount->clear();
    // An empty amount blocks Next while the limit is checked.
    QVERIFY(!f.CanGoNext());
    QTest::keyClicks(amount, "750");
    LeaveField(amount);
    unit->setFocus(Qt::MouseFocusReason);
    // Up on the combo box selects the item before the current one, which takes MiB to KiB.
    QTest::keyClick(unit, Qt::Key_Up);
    QCOMPARE(unit->currentText(), QString("KiB"));
    // 750 in KiB gives 750 × 1024 = 768000 bytes as the package's limit.
    QCOMPARE(characters::PackageSizeLimit(f.document.exportSettings), std::uint64_t{750 * 1024});

    // Turned off, the limit keeps its amount for later, and the package has none.
    limit->click();
    QVERIFY(!amount->isEnabled());
    // The checkbox decides whether the package has a limit. PackageSizeLimit gives 0 when it is
    // off, while the stored amount 750 stays for the next time it is checked.
    QCOMPARE(characters::PackageSizeLimit(f.document.exportSettings), std::uint64_t{0});
    QCOMPARE(f.document.exportSettings.sizeLimit, std::int64_t{750});
    QVERIFY(f.CanGoNext());
}

// The folder and the name are joined with exactly one separator: "/" plus Robo gives /Robo, and a
// trailing slash on /out/ is not doubled. The extension is always added, even when the name
// already ends in it.
void PagesTests::savePackagePathIsFolderAndNamePlusExtension_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "/out"
                           << "Robo"
                           << "/out/Robo.vmcharacter";
    QTest::newRow("root") << "/"
                          << "Robo"
                          << "/Robo.vmcharacter";
    QTest::newRow("folder ending in a separator") << "/out/"
                                                  << "Robo"
                                                  << "/out/Robo.vmcharacter";
    QTest::newRow("extension typed") << "/out"
                                     << "Robo.vmcharacter"
                                     << "/out/Robo.vmcharacter.vmcharacter";
}

void PagesTests::savePackagePathIsFolderAndNamePlusExtension() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    // BuildPackagePath is static, so no wizard is needed to check it.
    QCOMPARE(QString::fromStdWString(
                 CSavePage::BuildPackagePath(folder.toStdWString(), name.toStdWString())),
             path);
}

void PagesTests::saveNeedsANameAndAFolder() {
    WizardFixture f;
    GiveCharacter(f);
    StartAndGoTo(f, page_id::save);
    auto* name = f.Control<QLineEdit>("packageName");
    auto* folder = f.Control<QLineEdit>("destinationFolder");
    // The package name field starts as the character's name, and Next needs both it and a folder.
    QCOMPARE(name->text(), QString("Robo")); // the character's name stands in
    QVERIFY(folder->text().isEmpty());
    QVERIFY(!folder->isReadOnly()); // a path may be typed or pasted as well
    QVERIFY(f.CanGoBack());
    QVERIFY(!f.CanGoNext());
    // The commit button carries the same words as Next.
    QCOMPARE(f.wizard.button(QWizard::CommitButton)->text(),
             f.wizard.buttonText(QWizard::NextButton));

    // Nothing is queued in the recorder, so the folder dialog returns empty and the field stays
    // blank.
    f.Click("browseDestination"); // cancelled
    QVERIFY(folder->text().isEmpty());
    f.dialogs.folders.push_back(f.folder.WidePath());
    f.Click("browseDestination");
    QCOMPARE(folder->text(), QString::fromStdWString(f.folder.WidePath()));
    QVERIFY(f.CanGoNext());

    name->clear();
    QVERIFY(!f.CanGoNext());
    // The folder dialog starts where the field points.
    f.Click("browseDestination");
    QCOMPARE(f.dialogs.browsed.back().start, f.folder.WidePath());
    QVERIFY(!f.CanGoNext());
}

void PagesTests::saveAsksBeforeReplacing_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// A package of the same name already exists in the destination, so Next must ask first. Next
// succeeds exactly when the answer is Yes.
void PagesTests::saveAsksBeforeReplacing() {
    QFETCH(bool, replace);
    WizardFixture f;
    GiveCharacter(f);
    f.document.record.destinationFolder = f.folder.WidePath();
    const std::wstring existing = f.folder.WriteFile(L"Robo.vmcharacter", "old");
    StartAndGoTo(f, page_id::save);

    // Queued before Next: the recorder uses it as the reply to the question.
    f.dialogs.answers.push_back(replace);
    QCOMPARE(f.Next(), replace);
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(f.dialogs.shown[0].kind, testing_support::RecordingDialogs::Shown::Kind::Question);
    QCOMPARE(
        f.dialogs.shown[0].text,
        std::wstring(L"File \"Robo.vmcharacter\" already exists.\nDo you want to replace it?"));
    QCOMPARE(f.dialogs.shown[0].caption, std::wstring(L"Confirm Save As"));
    QCOMPARE(f.dialogs.shown[0].owner, static_cast<QWidget*>(&f.wizard));
    if (replace) {
        QCOMPARE(f.Current(), page_id::finish);
        // On Yes the file is overwritten by a real package, whose last entry is description.txt.
        // On No the file still holds its three original bytes.
        QCOMPARE(testing_support::ListEntries(existing).back(), std::string("description.txt"));
    } else {
        QCOMPARE(f.Current(), page_id::save);
        QCOMPARE(testing_support::ReadFileBytes(characters::ToPath(existing)), std::string("old"));
    }
}

void PagesTests::saveAsksBeforeLeavingPosesOut_data() {
    QTest::addColumn<bool>("leaveOut");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// A pose whose picture is missing goes only with the user's word: No saves nothing.
void PagesTests::saveAsksBeforeLeavingPosesOut() {
    // A third pose points at a file that does not exist, and its trouble is judged up front. On
    // Yes the package holds only robo.png, walk.png and description.txt. On No no package is
    // written and the save page stays.
    QFETCH(bool, leaveOut);
    WizardFixture f;
    GiveCharacter(f);
    f.document.record.destinationFolder = f.folder.WidePath();
    const std::wstring gone = f.folder / L"art/gone.png";
    f.document.record.character.poses.push_back({gone, L"Gone", characters::JudgePicture(gone)});
    StartAndGoTo(f, page_id::save);

    // The reply to the leave-out question. Nothing else is asked in this test, so it is the only
    // answer used.
    f.dialogs.answers.push_back(leaveOut);
    QCOMPARE(f.Next(), leaveOut);
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(f.dialogs.shown[0].caption, std::wstring(L"Leave Out Poses"));
    QCOMPARE(f.dialogs.shown[0].owner, static_cast<QWidget*>(&f.wizard));
    QVERIFY(f.dialogs.shown[0].text.find(L"\"gone.png\"") != std::wstring::npos);
    const std::wstring package = f.folder / L"Robo.vmcharacter";
    QCOMPARE(boost::filesystem::exists(characters::ToPath(package)), leaveOut);
    if (leaveOut)
        QCOMPARE(testing_support::ListEntries(package),
                 (std::vector<std::string>{"robo.png", "walk.png", "description.txt"}));
    else
        QCOMPARE(f.Current(), page_id::save);
}

// A second pose is added and optimising is chosen with a width of 32. The written package is then
// opened again, which shows that it can be read back with the same name, keywords, poses and id.
void PagesTests::saveWritesAPackageThatOpensAgain() {
    WizardFixture f;
    GiveCharacter(f);
    f.document.record.character.keywords = L"metal, shiny";
    f.document.record.character.poses.push_back({f.Picture(L"art/sit.png"), L"Sitting"});
    StartAndGoTo(f, page_id::quality);
    // Poses wider than the box are shrunk and re-encoded.
    f.Control<QRadioButton>("optimizeImages")->click();
    f.Control<QLineEdit>("fitWidth")->setText("32");
    QVERIFY(f.Next());
    // The package name differs from the character's name and has a non-ASCII letter. It names only
    // the file: the reopened character is still called Robo.
    f.Control<QLineEdit>("packageName")->setText("Robo ünd Co");
    f.dialogs.folders.push_back(f.folder / L"out");
    // The folder must exist before it is chosen. The recorded folder dialog only returns the
    // queued path and creates nothing.
    boost::filesystem::create_directories(f.folder.Path() / "out");
    f.Click("browseDestination");
    QVERIFY(f.Next());
    QCOMPARE(f.Current(), page_id::finish);
    QVERIFY(f.dialogs.shown.empty());

    const std::wstring package = f.folder / L"out/Robo ünd Co.vmcharacter";
    QCOMPARE(testing_support::ListEntries(package),
             (std::vector<std::string>{"robo.png", "walk.jpg", "sit.jpg", "description.txt"}));
    CCharacterDocument reopened;
    QVERIFY(CDocumentOperation::Open(package, reopened).Perform(nullptr));
    const characters::CCharacter& character = reopened.record.character;
    QCOMPARE(character.name, std::wstring(L"Robo"));
    QCOMPARE(character.keywords, std::wstring(L"metal, shiny"));
    QCOMPARE(character.poses.size(), std::size_t{2});
    QCOMPARE(character.poses[1].description, std::wstring(L"Sitting"));
    QCOMPARE(character.id, f.document.record.character.id);
}

// Each row gives a fault and the exact words that must follow "Unable to save file.\n". In
// "damaged" the pose file is cut to half its bytes, and in "loop" the package path is a symbolic
// link to itself.
void PagesTests::saveFailureSaysWhichFileAndWhy_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");
    QTest::newRow("pose gone") << "gone"
                               << "\"walk.png\": No such file or directory";
    QTest::newRow("pose no picture") << "text"
                                     << "\"walk.png\": not a picture";
    QTest::newRow("pose damaged") << "damaged"
                                  << "\"walk.png\": damaged picture (it ends early)";
    // Caught before the work starts, by the test for a package to replace.
    QTest::newRow("package a link to itself")
        << "loop"
        << "\"Robo.vmcharacter\": Too many levels of symbolic links";
}

// Pictures can change on the disk after they were chosen, the package's path too; the save then
// says which file failed, in the same words whenever it fails.
void PagesTests::saveFailureSaysWhichFileAndWhy() {
    // Optimising is chosen and the save page is reached before any fault is made. The fault then
    // strikes between choosing and saving, and the Next press that saves must fail.
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    WizardFixture f;
    GiveCharacter(f);
    const std::wstring pose = f.document.record.character.poses[0].picture;
    f.document.record.destinationFolder = f.folder / L"out";
    boost::filesystem::create_directories(f.folder.Path() / "out");
    StartAndGoTo(f, page_id::quality);
    f.Control<QRadioButton>("optimizeImages")->click();
    QVERIFY(f.Next());

    // The whole pose is read before any fault is made, so the "damaged" row can write back its
    // first half.
    const std::string whole = testing_support::ReadFileBytes(characters::ToPath(pose));
    if (fault == "gone")
        boost::filesystem::remove(characters::ToPath(pose));
    else if (fault == "text")
        f.folder.WriteFile(L"art/walk.png", "no picture at all");
    else if (fault == "loop")
        boost::filesystem::create_symlink("Robo.vmcharacter",
                                          f.folder.Path() / "out/Robo.vmcharacter");
    else
        f.folder.WriteFile(L"art/walk.png", whole.substr(0, whole.size() / 2));
    QVERIFY(!f.Next());

    QCOMPARE(f.Current(), page_id::save);
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
    // The save page stays, and a single error box, owned by the wizard, names the file and the
    // cause.
    QCOMPARE(QString::fromStdWString(f.dialogs.shown[0].text), "Unable to save file.\n" + cause);
    QCOMPARE(f.dialogs.shown[0].owner, static_cast<QWidget*>(&f.wizard));
}

// Pixel sizes grow by 3/2 with the remainder dropped: 11 gives 16 and 13 gives 19. The point size
// 9 gives exactly 13.5. The zero columns are the kind of size that a row does not use.
void PagesTests::exteriorTitleIsThreeHalvesOfThePageFont_data() {
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("titlePixels");
    QTest::addColumn<double>("titlePoints");
    QTest::newRow("11 pixels") << 11 << 0.0 << 16 << 0.0;
    QTest::newRow("13 pixels") << 13 << 0.0 << 19 << 0.0;
    QTest::newRow("9 points") << 0 << 9.0 << 0 << 13.5;
}

void PagesTests::exteriorTitleIsThreeHalvesOfThePageFont() {
    QFETCH(int, pixels);
    QFETCH(double, points);
    QFETCH(int, titlePixels);
    QFETCH(double, titlePoints);
    // A named family and a non-default weight are set, so that the later checks can tell whether
    // TitleFont keeps both.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setWeight(QFont::DemiBold);
    if (pixels)
        font.setPixelSize(pixels);
    else
        font.setPointSizeF(points);
    const QFont title = CExteriorPage::TitleFont(font);
    if (pixels)
        QCOMPARE(title.pixelSize(), titlePixels);
    else
        QCOMPARE(title.pointSizeF(), titlePoints);
    QCOMPARE(title.family(), font.family());
    QCOMPARE(title.weight(), font.weight());

    // And so the welcome page's title is drawn.
    WizardFixture f;
    f.Start();
    QCOMPARE(f.Control<QLabel>("title")->font(),
             CExteriorPage::TitleFont(f.wizard.currentPage()->font()));
}

// Column nameFilter picks the filter: 0 is the picture filter and 1 is "All Files".
void PagesTests::fileFiltersMatchExtensionsInAnyCase_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("nameFilter");
    QTest::addColumn<bool>("shown");
    QTest::newRow("lower case") << "photo.jpg" << 0 << true;
    QTest::newRow("upper case") << "photo.JPG" << 0 << true;
    QTest::newRow("mixed case") << "Photo.Gif" << 0 << true;
    QTest::newRow("not a picture") << "notes.txt" << 0 << false;
    QTest::newRow("all files, no extension") << "README" << 1 << true;
}

void PagesTests::fileFiltersMatchExtensionsInAnyCase() {
    QFETCH(QString, fileName);
    QFETCH(int, nameFilter);
    QFETCH(bool, shown);
    // Each filter string ends in a parenthesised, space-separated list of patterns. The code takes
    // the text after the last '('. For "All Files (*)", open is 10 and the size is 13, so mid(11,
    // 1) gives "*".
    const QStringList nameFilters = CQtDialogs::NameFilters(PictureFilter());
    QCOMPARE(nameFilters.size(), 2);
    QVERIFY(nameFilters[0].startsWith(
        "All Picture Files (*.jpg;*.png;*.bmp;*.gif;*.heic;*.heif;*.avif;*.webp;*.tif;*.tiff) ("));
    QCOMPARE(nameFilters[1], "All Files (*)");

    const QString& chosen = nameFilters[nameFilter];
    const qsizetype open = chosen.lastIndexOf('(');
    const QStringList patterns = chosen.mid(open + 1, chosen.size() - open - 2).split(' ');
    bool matched = false;
    // The expression is built without options, so it matches case-sensitively. Upper- and
    // mixed-case names therefore match only through patterns that the filter string itself
    // contains. The wildcard expression is anchored, so it must match the whole file name.
    for (const QString& pattern : patterns)
        matched =
            matched || QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                           .match(fileName)
                           .hasMatch();
    QCOMPARE(matched, shown);
}

void PagesTests::messageBoxesSpeakForTheWindowThatAsks_data() {
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("answer");
    QTest::newRow("error") << false << false;
    QTest::newRow("question answered Yes") << true << true;
    QTest::newRow("question answered No") << true << false;
}

// The one test that drives real modal boxes: the recorder stands in for them everywhere else.
void PagesTests::messageBoxesSpeakForTheWindowThatAsks() {
    // Real QMessageBox calls run their own modal loop. The zero timer fires inside that loop,
    // reads the box's caption, icon, parent and default and escape buttons, and then clicks the
    // button for the row's answer.
    QFETCH(bool, question);
    QFETCH(bool, answer);
    // The error box is expected to carry the application's display name as its caption, so the
    // name is set first.
    QApplication::setApplicationDisplayName("Velmora Character Wizard");
    QWidget owner;
    owner.show();
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
    QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
    QMessageBox::StandardButton byEscape = QMessageBox::NoButton;
    // Capturing by reference is sound here: the timer fires while AskYesNo or ShowError is still
    // running, before this function's locals go away. If no modal box is found, the values keep
    // their defaults and the comparisons below fail.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        caption = box->windowTitle();
        icon = box->icon();
        parent = box->parentWidget();
        if (box->defaultButton())
            byDefault = box->standardButton(box->defaultButton());
        if (box->escapeButton())
            byEscape = box->standardButton(box->escapeButton());
        box->button(question ? (answer ? QMessageBox::Yes : QMessageBox::No) : QMessageBox::Ok)
            ->click();
    });
    CQtDialogs dialogs;
    if (question) {
        // A box that defaults to No must also take Escape as No, so neither Enter nor Escape
        // replaces a file by accident.
        QCOMPARE(dialogs.AskYesNo(&owner, L"Replace?", L"Confirm Save As", DefaultAnswer::No),
                 answer);
        QCOMPARE(caption, QString("Confirm Save As"));
        QCOMPARE(icon, QMessageBox::Question);
        QCOMPARE(byDefault, QMessageBox::No);
        QCOMPARE(byEscape, QMessageBox::No);
    } else {
        dialogs.ShowError(&owner, L"Unable to save file.");
        QCOMPARE(caption, QString("Velmora Character Wizard"));
        QCOMPARE(icon, QMessageBox::Critical);
    }
    QCOMPARE(parent, &owner);
}

void PagesTests::saveChecksATypedFolderOnNext_data() {
    // Relative rows are placed under the scratch folder. "/proc/1" is an absolute folder that
    // cannot be written to. "out/../out/" tests that the path is tidied before it is checked and
    // stored.
    QTest::addColumn<QString>("typed"); // below the scratch folder, unless absolute
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "gone"
                             << "The destination folder does not exist:\n%1";
    QTest::newRow("a file") << "file.txt"
                            << "The destination is not a folder:\n%1";
    // The system's own files refuse even the superuser.
    QTest::newRow("not writable") << "/proc/1"
                                  << "The destination folder cannot be written to:\n%1";
    QTest::newRow("written") << "out/../out/"
                             << "";
}

// A refused folder keeps the page, the field and the document as they were.
void PagesTests::saveChecksATypedFolderOnNext() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    WizardFixture f;
    GiveCharacter(f);
    f.folder.WriteFile(L"file.txt", "text");
    boost::filesystem::create_directories(f.folder.Path() / "out");
    const QString scratch = QString::fromStdWString(f.folder.WidePath());
    // Only a leading '/' counts as absolute. Every other row is joined onto the scratch folder
    // with one separator.
    const QString path = typed.startsWith('/') ? typed : scratch + '/' + typed;
    StartAndGoTo(f, page_id::save);
    auto* folder = f.Control<QLineEdit>("destinationFolder");
    // Selecting all first makes the typed path replace whatever the field held.
    folder->selectAll();
    QTest::keyClicks(folder, path);
    // Next is on for any non-empty folder text. The folder itself is checked only when Next is
    // pressed.
    QVERIFY(f.CanGoNext());

    const bool went = f.Next();

    if (message.isEmpty()) {
        QVERIFY(went);
        // The stored folder is the cleaned path, with "/.." and the trailing slash removed, and
        // the package is written inside it.
        QCOMPARE(f.document.record.destinationFolder, (f.folder / L"out"));
        QVERIFY(boost::filesystem::exists(f.folder.Path() / "out" / "Robo.vmcharacter"));
        return;
    }
    QVERIFY(!went);
    QCOMPARE(f.Current(), page_id::save);
    QCOMPARE(folder->text(), path);
    QVERIFY(f.document.record.destinationFolder.empty());
    // The message shows the typed path made absolute and cleaned. For "gone" that is the scratch
    // folder followed by "/gone".
    QCOMPARE(f.dialogs.Texts(),
             std::vector<std::wstring>{
                 message.arg(QDir::cleanPath(QDir(path).absolutePath())).toStdWString()});
    QCOMPARE(f.dialogs.shown[0].kind, testing_support::RecordingDialogs::Shown::Kind::Error);
}

// Rows with an empty message must write NAME.vmcharacter. The others must be refused with exactly
// that text.
void PagesTests::saveRefusesANameThatIsNoFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message"); // empty: the package is written
    QTest::newRow("a slash") << "Robo/2"
                             << "A package name cannot contain \"/\":\nRobo/2";
    QTest::newRow("a NUL") << QString("Robo") + QChar(u'\0') + "2"
                           << "A package name cannot contain a NUL character.";
    QTest::newRow("a dot") << "."
                           << "A package name cannot be \".\" or \"..\".";
    QTest::newRow("two dots") << ".."
                              << "A package name cannot be \".\" or \"..\".";
    // With the extension, 256 bytes: one more than a file name may have.
    const QString tooLong = QString(122, QChar(u'\u00FC'));
    QTest::newRow("too long") << tooLong
                              << "The package name is too long for a file in the destination "
                                 "folder:\n" +
                                     tooLong;
    // 243 plain bytes plus the 12 of ".vmcharacter" make 255, the most that is accepted.
    QTest::newRow("longest") << QString(243, 'x') << "";
    QTest::newRow("dots among others") << "..Robo."
                                       << "";
}

// A name that names no file, or another one than it says, is refused before anything is
// written, and the page, the field and the document stay as they were.
void PagesTests::saveRefusesANameThatIsNoFileName() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    WizardFixture f;
    GiveCharacter(f);
    f.document.record.destinationFolder = f.folder / L"out";
    boost::filesystem::create_directories(f.folder.Path() / "out");
    StartAndGoTo(f, page_id::save);
    auto* field = f.Control<QLineEdit>("packageName");
    field->setText(name);
    // The focus is moved away from the name field, so the check below shows that a refusal gives
    // the focus back to that field.
    f.Control<QLineEdit>("destinationFolder")->setFocus();

    const bool went = f.Next();

    // Hidden files are listed too, so a name that produced a dot-file would still show up here.
    const QStringList written =
        QDir(QString::fromStdWString(f.folder / L"out")).entryList(QDir::Files | QDir::Hidden);
    if (message.isEmpty()) {
        QVERIFY(went);
        QCOMPARE(written, QStringList{name + ".vmcharacter"});
        return;
    }
    QVERIFY(!went);
    QCOMPARE(f.Current(), page_id::save);
    QCOMPARE(f.dialogs.Texts(), std::vector<std::wstring>{message.toStdWString()});
    QCOMPARE(field->text(), name);
    QCOMPARE(f.wizard.focusWidget(), static_cast<QWidget*>(field));
    QVERIFY(f.document.record.packageName.empty());
    QVERIFY(written.isEmpty());
}

// GiveCharacter and a set destination are enough for StartAndGoTo to save on its way to the finish
// page. The path label must show the written package.
void PagesTests::finishSaysWhereThePackageWentAndShowsItsFolder() {
    WizardFixture f;
    GiveCharacter(f);
    f.document.record.destinationFolder = f.folder / L"out";
    boost::filesystem::create_directories(f.folder.Path() / "out");
    StartAndGoTo(f, page_id::finish);

    const std::wstring package = f.folder / L"out/Robo.vmcharacter";
    QCOMPARE(f.Control<QLabel>("savedPackagePath")->text().toStdWString(), package);
    QVERIFY(f.dialogs.foldersShown.empty());
    f.Click("openContainingFolder");
    QCOMPARE(f.dialogs.foldersShown, std::vector<std::wstring>{f.folder / L"out"});
    QVERIFY(f.dialogs.shown.empty());

    // Without a file manager the button still says something.
    f.dialogs.fileManagerAnswers.push_back(false);
    f.Click("openContainingFolder");
    QCOMPARE(f.dialogs.foldersShown.size(), std::size_t{2});
    QCOMPARE(f.dialogs.Texts(), std::vector<std::wstring>{L"No file manager could open the "
                                                          L"folder:\n" +
                                                          f.folder / L"out"});
    QCOMPARE(f.dialogs.shown.back().owner, f.wizard.currentPage());
}

// Real file dialogs, each closed from inside its own loop once its start folder is read.
void PagesTests::fileDialogsStartInTheFolderLastUsedForTheirKind() {
    testing_support::PrivateSettings settings;
    testing_support::ScratchFolder scratch;
    const std::wstring package = scratch.WriteFile(L"packages/ann.vmcharacter", "zip");
    const std::wstring picture = scratch.WriteFile(L"pictures/ann.png", "png");
    boost::filesystem::create_directories(scratch.Path() / "out");
    // KindOf files each filter under a folder kind, so each kind remembers its own last folder.
    const FileFilter packages{{L"Velmora Character (*.vmcharacter)", L"*.vmcharacter"},
                              AnyFileType()};
    QCOMPARE(CQtDialogs::KindOf(packages), CQtDialogs::FolderKind::Packages);
    QCOMPARE(CQtDialogs::KindOf({{L"Description File (*.txt)", L"*.txt"}, AnyFileType()}),
             CQtDialogs::FolderKind::Descriptions);
    QCOMPARE(CQtDialogs::KindOf(PictureFilter()), CQtDialogs::FolderKind::Pictures);

    QString startedIn;
    // Reads where the next dialog starts, then chooses `chosen` in it (cancels when empty).
    const auto answerWith = [&startedIn](const std::wstring& chosen) {
        QTimer::singleShot(0, [&startedIn, chosen] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The folder is cleaned so that it compares with paths built from the scratch folder,
            // whatever separators the dialog reports.
            startedIn = QDir::cleanPath(dialog->directory().absolutePath());
            if (chosen.empty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdWString(chosen));
            QMetaObject::invokeMethod(dialog, &QDialog::accept);
        });
    };
    const QString packagesFolder = QString::fromStdWString(scratch / L"packages");
    CQtDialogs dialogs;
    // Accepting a package and then a picture stores the packages folder and the pictures folder
    // under their own kinds.
    answerWith(package);
    QCOMPARE(dialogs.BrowseForFile(nullptr, packages), package);
    answerWith(picture);
    QCOMPARE(dialogs.BrowseForPictures(nullptr), std::vector<std::wstring>{picture});

    // Each kind keeps its own, whichever was used last.
    answerWith({});
    // The picture dialog was used last, yet the package dialog still starts in the packages
    // folder.
    QVERIFY(dialogs.BrowseForFile(nullptr, packages).empty());
    QCOMPARE(startedIn, packagesFolder);
    answerWith({});
    QVERIFY(dialogs.BrowseForFile(nullptr, PictureFilter()).empty());
    QCOMPARE(startedIn, QString::fromStdWString(scratch / L"pictures"));

    // A blank destination field starts where the last package went.
    CQtDialogs::RememberFolder(CQtDialogs::FolderKind::Destination,
                               QString::fromStdWString(scratch / L"out"));
    answerWith({});
    QVERIFY(dialogs.BrowseForFolder(nullptr, L"", L"").empty());
    QCOMPARE(startedIn, QString::fromStdWString(scratch / L"out"));
    // A folder that has gone since is forgotten.
    boost::filesystem::remove_all(scratch.Path() / "packages");
    // Once the packages folder is deleted, LastFolder for that kind reads as empty instead of
    // giving the stale path.
    QVERIFY(CQtDialogs::LastFolder(CQtDialogs::FolderKind::Packages).isEmpty());
}

void PagesTests::sheetRemembersItsSize() {
    WizardFixture f;
    f.Start();
    // The wizard grows by a margin and must keep that size. The size is also written under
    // "sheet/size" at once, so a second wizard for a new document opens at the same size.
    const QSize larger = f.wizard.size() + QSize(200, 150);
    f.wizard.resize(larger);
    QCOMPARE(f.wizard.size(), larger); // not held to one size
    QCOMPARE(QSettings().value("sheet/size").toSize(), larger);

    CCharacterDocument document;
    CWizard again(document);
    again.show();
    QCOMPARE(again.size(), larger);
}

void PagesTests::sheetKeepsItsWidthFromPageToPage() {
    WizardFixture f;
    f.Start();
    // The first width is the welcome page's. The loop stops at the details page or at the first
    // Next that fails, and exactly three widths (welcome, action, details) must all be equal.
    QList<int> widths{f.wizard.width()};
    while (f.Current() != page_id::details && f.Next())
        widths.append(f.wizard.width());
    QCOMPARE(widths.size(), 3); // welcome, action, details
    for (int width : widths)
        QCOMPARE(width, widths.front());
}

// QTEST_MAIN supplies main() for this test class. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(PagesTests)
#include "PagesTests.moc"

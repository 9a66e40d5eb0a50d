// The ways through the wizard: which pages each way in visits, where Back leads from every
// page, and when Back, Next and Finish can be pressed.
#include "app/DocumentOperation.h"
#include "app/DocumentWork.h"
#include "characters/files/Filesystem.h"
#include "characters/zip/ZipWriter.h"
#include "support/Drops.h"
#include "support/PythonZip.h"
#include "wizard/ActionPage.h"
#include "wizard/PageIds.h"
#include "wizard/QtDialogs.h"
#include "wizard/WayBack.h"
#include "wizard/WizardFixture.h"
#include "wizard/poses/ListEdit.h"
#include "wizard/poses/PosesList.h"

#include <FreeImage.h>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <boost/filesystem/operations.hpp>

namespace {

// Each is the first line of the wizard's message; the expected texts below append a line naming
// the file and the reason.
const std::wstring notAPackage = L"This is not a Velmora Character package.";
const std::wstring badDescription = L"An error occurred with this Character description file.";

// Welcome and finish have no entry, so the title check below skips them.
const QMap<int, QString> headerTitles{
    {page_id::action, "Create a New Character or Edit Existing Package"},
    {page_id::openPackage, "Open Existing Character Package"},
    {page_id::openDescription, "Open Character Description File"},
    {page_id::details, "Enter Character Details"},
    {page_id::poses, "Add Description to Character Poses"},
    {page_id::quality, "Image Quality"},
    {page_id::save, "Enter Character Package Name"},
};

// Any other string, including "new" and "command line", gives createCharacter.
CActionPage::Way WayIn(const QString& way) {
    if (way == "package")
        return CActionPage::Way::editPackage;
    return way == "description" ? CActionPage::Way::fromDescription
                                : CActionPage::Way::createCharacter;
}

// From the action page on to the details page by the way named, opening what that way opens.
void WalkToDetails(WizardFixture& f, const QString& way) {
    // Expects the wizard to be on the welcome page. Each file is queued in the recorder before
    // Browse, so the file dialog that Browse shows returns it.
    QVERIFY(f.Next());
    f.wizard.ActionPage().ChooseWay(WayIn(way));
    QVERIFY(f.Next());
    if (way == "package") {
        f.dialogs.files.push_back(f.Package(L"in/ann.vmcharacter"));
        f.Click(f.OpenPageBrowse());
        QVERIFY(f.Next());
    } else if (way == "description") {
        f.dialogs.files.push_back(f.Description(L"desc/bea.txt"));
        f.Click(f.OpenPageBrowse());
        QVERIFY(f.Next());
    }
    QCOMPARE(f.Current(), page_id::details);
}

// Leaves the wizard by `where`: "escape" (to the focused control, as a key press goes),
// "cancel" (the wizard's button) or "close" (the window's close button).
void CloseBy(WizardFixture& f, const QString& where) {
    if (where == "cancel") {
        f.wizard.button(QWizard::CancelButton)->click();
    } else if (where == "close") {
        f.wizard.close();
    } else {
        // Escape goes to the focused widget, so an open editor in the poses list takes it first.
        // The wizard gets it when nothing has focus.
        QWidget* focused = f.wizard.focusWidget();
        QTest::keyClick(focused ? focused : &f.wizard, Qt::Key_Escape);
    }
}

// The poses list's open description editor, or null.
CListEdit* DescriptionEditor(WizardFixture& f) {
    // Null also when the editor is not a CListEdit.
    return qobject_cast<CListEdit*>(f.Control<CPosesList>("posesList")->Editor());
}

// Opens the description editor of `row` and types `text` into it, leaving the editor open.
void TypeDescription(WizardFixture& f, int row, const QString& text) {
    auto* list = f.Control<CPosesList>("posesList");
    // Column 3 holds the descriptions. The click lands two pixels below the cell's top edge,
    // inside the row, at its horizontal centre.
    const QRect cell = list->SubItemBounds(row, 3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, {cell.center().x(), cell.top() + 2});
    CListEdit* editor = DescriptionEditor(f);
    QVERIFY(editor && editor->isVisible());
    QTest::keyClicks(editor, text);
}

// Types `text` as the description of `row` in the poses list, and commits it with Enter.
void DescribeInPlace(WizardFixture& f, int row, const QString& text) {
    TypeDescription(f, row, text);
    // Enter commits the text and closes the editor; the check confirms that it closed.
    QTest::keyClick(DescriptionEditor(f), Qt::Key_Return);
    QVERIFY(!DescriptionEditor(f));
}

// Walks from the welcome page by `way` ("package" or "description") through its open page to
// the details page.
void OpenByWayIn(WizardFixture& f, const QString& way) {
    f.Start();
    WalkToDetails(f, way);
}

// Brings the wizard into the state `change` names, on the page where it is closed.
void MakeChange(WizardFixture& f, const QString& change) {
    // QVERIFY inside the lambda returns only from the lambda, so after a failure MakeChange goes
    // on, and the caller checks currentTestFailed.
    const auto goTo = [&f](int page) {
        while (f.Current() != page)
            QVERIFY(f.Next());
    };
    if (change.startsWith("package")) {
        OpenByWayIn(f, "package");
    } else if (change.startsWith("description")) {
        OpenByWayIn(f, "description");
    } else {
        f.Start();
        QVERIFY(f.Next());
        QVERIFY(f.Next());
    }
    // A failure inside OpenByWayIn returns only from that function, so it is checked here.
    if (QTest::currentTestFailed())
        return;
    // Looked up while the details page is current; only the "new" branches use it.
    auto* name = f.Control<QLineEdit>("characterName");
    if (change == "new, name typed") {
        QTest::keyClicks(name, "Cy");
    } else if (change == "new, name typed and erased") {
        QTest::keyClicks(name, "Cy");
        name->clear();
    } else if (change == "package, keywords stored") {
        // setText alone leaves the document as it was; the Next presses that reach the poses page
        // store the keywords.
        f.Control<QLineEdit>("keywords")->setText("shy");
        goTo(page_id::poses);
    } else if (change == "package, pose added") {
        goTo(page_id::poses);
        f.dialogs.pictures.push_back({f.Picture(L"more/jump.png")});
        f.Click("addPose");
        // The package brings two poses, wave and sit, so the added picture makes three.
        QCOMPARE(f.document.record.character.poses.size(), std::size_t{3});
    } else if (change == "package, description being typed") {
        goTo(page_id::poses);
        // Row 1 is the sit pose; the editor stays open with text that is not stored.
        TypeDescription(f, 1, "Resting");
    } else if (change == "package, description typed and dropped") {
        goTo(page_id::poses);
        TypeDescription(f, 1, "Resting");
        // This first Escape goes to the editor and drops the text, while the wizard stays on the
        // poses page. The Escape from CloseBy is then the second.
        QTest::keyClick(DescriptionEditor(f), Qt::Key_Escape);
        QCOMPARE(f.wizard.currentId(), page_id::poses);
    } else if (change == "package, quality chosen") {
        goTo(page_id::quality);
        // The choice is made but not stored, since no Next follows.
        f.Control<QRadioButton>("optimizeImages")->click();
    } else if (change == "package, folder chosen") {
        goTo(page_id::save);
        // Only where the package goes changes, and the row for this change expects no question.
        f.Control<QLineEdit>("destinationFolder")->setText("/somewhere/else");
        f.Control<QLineEdit>("packageName")->setText("other");
    } else if (change == "description, saved") {
        goTo(page_id::save);
        // Next on the save page commits, so the package is written before the wizard is closed on
        // the finish page.
        QVERIFY(f.Next());
        QCOMPARE(f.Current(), page_id::finish);
    }
}

} // namespace

class WizardFlowTests : public QObject {
    Q_OBJECT

private slots:
    // FreeImage is set up once for all tests, since pictures are written and read throughout.
    void initTestCase() { FreeImage_Initialise(TRUE); }
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void eachWayInVisitsItsPagesAndWritesThePackage_data();
    void eachWayInVisitsItsPagesAndWritesThePackage();
    void backFromDetailsReturnsToThePageThatLedThere_data();
    void backFromDetailsReturnsToThePageThatLedThere();
    void startedOnAPackageThereIsNoWayBackFromDetails();
    void goingBackToTheActionPageAndOnStartsAfresh_data();
    void goingBackToTheActionPageAndOnStartsAfresh();
    void openPagesAcceptOnlyWhatOpens_data();
    void openPagesAcceptOnlyWhatOpens();
    void whatAnOpenedFileLacksIsToldOnce_data();
    void whatAnOpenedFileLacksIsToldOnce();
    void closingAsksOnlyWhenSomethingWouldBeLost_data();
    void closingAsksOnlyWhenSomethingWouldBeLost();
    void discardingClosesTheWizard();
    void escapeThenEnterKeepsTheChanges();
    void closingDuringASaveAsksFirst_data();
    void closingDuringASaveAsksFirst();
    void droppedFilesOpenAsTheirWayInWould_data();
    void droppedFilesOpenAsTheirWayInWould();
    void dropsElsewhereAreNotTaken();
};

// `pages` is the expected order of visits; `poseLines` is the expected [Poses] section of the
// written package.
void WizardFlowTests::eachWayInVisitsItsPagesAndWritesThePackage_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QStringList>("poseLines");
    using namespace page_id;
    // Two pictures are added on the poses page; the first is described "Leaping" and the second is
    // left empty.
    QTest::newRow("new character")
        << "new" << QList<int>{welcome, action, details, poses, quality, save, finish}
        << QStringList{"jump.png=Leaping", "sit.png="};
    // The package's first pose, wave, gets "Leaping" in place of "Waving"; sit keeps its
    // description.
    QTest::newRow("edit a package")
        << "package"
        << QList<int>{welcome, action, openPackage, details, poses, quality, save, finish}
        << QStringList{"wave.png=Leaping", "sit.png=Sitting"};
    QTest::newRow("from a description")
        << "description"
        << QList<int>{welcome, action, openDescription, details, poses, quality, save, finish}
        << QStringList{"run.png=Leaping"};
    // Started on the details page with the package opened beforehand, so there are no earlier
    // pages and no Back from details.
    QTest::newRow("package on the command line")
        << "command line" << QList<int>{details, poses, quality, save, finish}
        << QStringList{"wave.png=Leaping", "sit.png=Sitting"};
}

void WizardFlowTests::eachWayInVisitsItsPagesAndWritesThePackage() {
    QFETCH(QString, way);
    QFETCH(QList<int>, pages);
    QFETCH(QStringList, poseLines);
    WizardFixture f;
    // Both files are made whatever the way, so either open page finds its file.
    const std::wstring package = f.Package(L"in/ann.vmcharacter");
    const std::wstring description = f.Description(L"desc/bea.txt");
    const std::wstring out = f.folder / L"out";
    boost::filesystem::create_directories(out);
    // The document is opened before StartOnDetailsPage and before the wizard is shown, which is
    // the order the command line takes.
    if (way == "command line") {
        QVERIFY(CDocumentOperation::Open(package, f.document).Perform(nullptr));
        f.wizard.StartOnDetailsPage();
    }
    std::wstring written;

    f.Start();
    QList<int> visited{f.Current()};
    // The size guard stops a wizard that keeps changing pages without reaching finish. With 7
    // expected pages the loop stops once 8 are visited, and the comparison below then fails.
    while (f.Current() != page_id::finish && visited.size() <= pages.size()) {
        const int page = f.Current();
        if (headerTitles.contains(page))
            QCOMPARE(f.wizard.currentPage()->title(), headerTitles[page]);
        switch (page) {
        case page_id::welcome:
            QVERIFY(!f.CanGoBack());
            QVERIFY(f.CanGoNext());
            break;
        case page_id::action:
            QVERIFY(f.CanGoBack());
            QVERIFY(f.CanGoNext());
            // On the action page the way is chosen before Next, which leads to that way's next
            // page.
            f.wizard.ActionPage().ChooseWay(WayIn(way));
            break;
        case page_id::openPackage:
        case page_id::openDescription:
            QVERIFY(f.CanGoBack());
            QVERIFY(!f.CanGoNext());
            // Next is disabled on an open page until a file has opened; the queued file answers
            // Browse's dialog.
            f.dialogs.files.push_back(page == page_id::openPackage ? package : description);
            f.Click(f.OpenPageBrowse());
            QVERIFY(f.CanGoNext());
            break;
        case page_id::details:
            QCOMPARE(f.CanGoBack(), way != "command line");
            // A new character needs both a name and an avatar: after the name alone Next is still
            // disabled.
            if (way == "new") {
                QVERIFY(!f.CanGoNext());
                QTest::keyClicks(f.Control<QLineEdit>("characterName"), "Cy");
                QVERIFY(!f.CanGoNext());
                f.dialogs.files.push_back(f.Picture(L"new/cy.png"));
                f.Click("browseAvatar");
            }
            QVERIFY(f.CanGoNext());
            break;
        case page_id::poses:
            QVERIFY(f.CanGoBack());
            if (way == "new") {
                QVERIFY(!f.CanGoNext());
                f.dialogs.pictures.push_back(
                    {f.Picture(L"new/jump.png"), f.Picture(L"new/sit.png")});
                f.Click("addPose");
            }
            QVERIFY(f.CanGoNext());
            // Every way describes row 0 as "Leaping", which is why each poseLines list starts with
            // it.
            DescribeInPlace(f, 0, "Leaping");
            break;
        case page_id::quality:
            QVERIFY(f.CanGoBack());
            QVERIFY(f.CanGoNext());
            break;
        case page_id::save:
            QVERIFY(f.CanGoBack());
            if (way == "new") {
                QVERIFY(!f.CanGoNext());
                f.dialogs.folders.push_back(out);
                f.Click("browseDestination");
                // A new character's package goes into the chosen folder, named after the
                // character: "Cy" gives "Cy.vmcharacter".
                written = out + L"/Cy.vmcharacter";
            } else if (way == "description") {
                written = characters::FromPath(characters::ToPath(description).parent_path()) +
                          L"/Bea.vmcharacter";
            } else {
                f.dialogs.answers.push_back(true); // replace the package that was opened
                written = package;
            }
            QVERIFY(f.CanGoNext());
            break;
        default:
            QFAIL("a page off every way");
        }
        // A press that leaves the page unchanged ends the test here.
        QVERIFY(f.Next());
        visited.append(f.Current());
    }
    QCOMPARE(visited, pages);

    // Written, and there is no way back from it.
    QVERIFY(!f.CanGoBack());
    QVERIFY(!f.CanGoNext());
    QVERIFY(f.CanFinish());
    // description.txt is expected to be the last entry of the archive.
    const std::vector<std::string> entries = testing_support::ListEntries(written);
    QVERIFY(!entries.empty());
    QCOMPARE(entries.back(), std::string("description.txt"));
    // Read back: the poses in their order, with the description typed on the poses page.
    const QStringList lines =
        QString::fromStdString(testing_support::ReadEntry(written, "description.txt"))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(lines.contains(QStringLiteral("[Poses]")));
    // Everything after [Poses] must equal poseLines exactly, so [Poses] has to be the last
    // section.
    QCOMPARE(lines.mid(lines.indexOf(QStringLiteral("[Poses]")) + 1), poseLines);
    for (const QString& line : poseLines) {
        // The text before '=' is a pose's file name, which must be an entry of the archive;
        // "sit.png=" gives "sit.png".
        const std::string entry = line.section('=', 0, 0).toStdString();
        QVERIFY(std::find(entries.begin(), entries.end(), entry) != entries.end());
    }
    // Cancel on the finish page ends the wizard, and the package stays.
    f.wizard.reject();
    QVERIFY(boost::filesystem::exists(characters::ToPath(written)));
}

void WizardFlowTests::backFromDetailsReturnsToThePageThatLedThere_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("backTo");
    QTest::newRow("new character") << "new" << page_id::action;
    QTest::newRow("edit a package") << "package" << page_id::openPackage;
    QTest::newRow("from a description") << "description" << page_id::openDescription;
}

void WizardFlowTests::backFromDetailsReturnsToThePageThatLedThere() {
    QFETCH(QString, way);
    QFETCH(int, backTo);
    WizardFixture f;
    f.Start();
    WalkToDetails(f, way);
    // WayBack is set on arriving at details by a way in, and cleared once Back has used it.
    QVERIFY(f.wizard.WayBack().IsSet());

    QVERIFY(f.Back());
    QCOMPARE(f.Current(), backTo);
    QVERIFY(!f.wizard.WayBack().IsSet());
    // From an open page, one more Back leads to the action page.
    if (backTo != page_id::action) {
        // The open page still holds what was opened, and both open pages lead back to Action.
        QVERIFY(!f.Control<QLineEdit>(f.OpenPagePath())->text().isEmpty());
        QVERIFY(f.CanGoNext());
        QVERIFY(f.Back());
        QCOMPARE(f.Current(), page_id::action);
    }
    QVERIFY(f.Back());
    QCOMPARE(f.Current(), page_id::welcome);
    QVERIFY(!f.CanGoBack());
}

void WizardFlowTests::startedOnAPackageThereIsNoWayBackFromDetails() {
    WizardFixture f;
    QVERIFY(
        CDocumentOperation::Open(f.Package(L"in/ann.vmcharacter"), f.document).Perform(nullptr));
    f.wizard.StartOnDetailsPage();
    f.Start();

    QCOMPARE(f.Current(), page_id::details);
    QCOMPARE(f.Control<QLineEdit>("characterName")->text(), QString("Ann"));
    QCOMPARE(f.Control<QLineEdit>("keywords")->text(), QString("brave, tall"));
    QVERIFY(!f.CanGoBack());
    QVERIFY(f.CanGoNext());

    QVERIFY(f.Next());
    QCOMPARE(f.Current(), page_id::poses);
    QVERIFY(f.Back());
    QCOMPARE(f.Current(), page_id::details);
    QVERIFY(!f.CanGoBack());
    QVERIFY(!f.wizard.WayBack().IsSet());
}

void WizardFlowTests::goingBackToTheActionPageAndOnStartsAfresh_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("new character") << "new";
    QTest::newRow("edit a package") << "package";
}

void WizardFlowTests::goingBackToTheActionPageAndOnStartsAfresh() {
    QFETCH(QString, way);
    WizardFixture f;
    f.Start();
    WalkToDetails(f, way);
    QTest::keyClicks(f.Control<QLineEdit>("characterName"), "x");
    if (way == "new") {
        f.dialogs.files.push_back(f.Picture(L"new/x.png"));
        f.Click("browseAvatar");
    }
    // The id is read after Next, so the stored character is the one the later Next must replace.
    QVERIFY(f.Next()); // stores the name
    const std::wstring firstId = f.document.record.character.id;
    // poses → details → action for a new character; a package passes through openPackage, so it
    // needs a third Back.
    QVERIFY(f.Back());
    QVERIFY(f.Back());
    if (way == "package")
        QVERIFY(f.Back());
    QCOMPARE(f.Current(), page_id::action);
    // Going back alone discards nothing.
    QVERIFY(!f.document.record.character.name.empty());

    // Next from the action page starts a new character: empty name and a new id.
    QVERIFY(f.Next());
    QVERIFY(f.document.record.character.name.empty());
    QVERIFY(f.document.record.character.id != firstId);
    if (way == "package") {
        QCOMPARE(f.Current(), page_id::openPackage);
        QVERIFY(f.Control<QLineEdit>(f.OpenPagePath())->text().isEmpty());
        QVERIFY(!f.CanGoNext());
    } else {
        QCOMPARE(f.Current(), page_id::details);
        QVERIFY(f.Control<QLineEdit>("characterName")->text().isEmpty());
        QVERIFY(!f.CanGoNext());
    }
}

void WizardFlowTests::openPagesAcceptOnlyWhatOpens_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("firstFilter");
    QTest::addColumn<QString>("message");
    QTest::newRow("package") << "package"
                             << "Velmora Character (*.vmcharacter)"
                             << QString::fromStdWString(
                                    notAPackage + L"\n\"broken.vmcharacter\": not a zip archive");
    QTest::newRow("description") << "description"
                                 << "Description File (*.txt)"
                                 << QString::fromStdWString(
                                        badDescription +
                                        L"\n\"broken.vmcharacter\": not a character description");
}

void WizardFlowTests::openPagesAcceptOnlyWhatOpens() {
    QFETCH(QString, way);
    QFETCH(QString, firstFilter);
    QFETCH(QString, message);
    WizardFixture f;
    f.Start();
    QVERIFY(f.Next());
    f.wizard.ActionPage().ChooseWay(WayIn(way));
    QVERIFY(f.Next());
    auto* path = f.Control<QLineEdit>(f.OpenPagePath());

    // Cancelled: nothing happens.
    f.Click(f.OpenPageBrowse());
    // The recorder answers this Browse as cancelled, since no file is queued. It still records the
    // dialog's filters: the way's own first, then "All Files".
    QCOMPARE(f.dialogs.browsed.size(), std::size_t{1});
    QCOMPARE(QString::fromStdWString(f.dialogs.browsed[0].filter.at(0).description), firstFilter);
    QCOMPARE(QString::fromStdWString(f.dialogs.browsed[0].filter.at(1).description),
             QString("All Files"));
    QVERIFY(f.dialogs.shown.empty());

    // A file that does not open: the message, owned by the wizard, and still no way on.
    f.dialogs.files.push_back(f.folder.WriteFile(L"broken.vmcharacter", "not a zip [x"));
    f.Click(f.OpenPageBrowse());
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(QString::fromStdWString(f.dialogs.shown[0].text), message);
    QCOMPARE(f.dialogs.shown[0].owner, static_cast<QWidget*>(&f.wizard));
    QVERIFY(path->text().isEmpty());
    QVERIFY(!f.CanGoNext());

    // A good one.
    const std::wstring good =
        way == "package" ? f.Package(L"in/ann.vmcharacter") : f.Description(L"desc/bea.txt");
    f.dialogs.files.push_back(good);
    f.Click(f.OpenPageBrowse());
    QCOMPARE(path->text(), QString::fromStdWString(good));
    QVERIFY(f.CanGoNext());
    // Still one message: a file that opens shows none.
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});

    // A bad file after a good one leaves the good one in place.
    f.dialogs.files.push_back(f.folder / L"broken.vmcharacter");
    f.Click(f.OpenPageBrowse());
    QCOMPARE(path->text(), QString::fromStdWString(good));
    QVERIFY(f.CanGoNext());
}

void WizardFlowTests::whatAnOpenedFileLacksIsToldOnce_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("line");
    QTest::newRow("package") << "package"
                             << "The package was opened, but not all of it can be shown:"
                             << "\"run.png\": No such file or directory; shown as missing";
    QTest::newRow("description") << "description"
                                 << "The description was loaded, but not all of it could be taken:"
                                 << "\"run.png\": No such file or directory; left out";
}

// Opened in the background, the file's shortcomings come in one notice once it has opened.
void WizardFlowTests::whatAnOpenedFileLacksIsToldOnce() {
    QFETCH(QString, way);
    QFETCH(QString, summary);
    QFETCH(QString, line);
    WizardFixture f;
    std::wstring path;
    // The text names run.png, which is never written, so exactly one pose is missing from either
    // file.
    const std::string text = "[Character]\nName=Ann\nAvatar=face.png\n[Poses]\nrun.png=Running\n"
                             "wave.png=Waving\n";
    if (way == "package") {
        path = f.folder / L"in/ann.vmcharacter";
        boost::filesystem::create_directories(f.folder.Path() / "in");
        // The zip is built by hand so that it holds face.png, wave.png and description.txt but no
        // run.png.
        characters::CZipWriter writer;
        writer.Open(path);
        for (const auto& [name, bytes] :
             {std::pair{L"face.png", testing_support::ReadFileBytes(
                                         characters::ToPath(f.Picture(L"art/face.png")))},
              std::pair{L"wave.png", testing_support::ReadFileBytes(
                                         characters::ToPath(f.Picture(L"art/wave.png")))},
              std::pair{L"description.txt", text}}) {
            writer.OpenNewFile(name);
            // Write takes an unsigned size.
            writer.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
            writer.CloseFile();
        }
        writer.Close();
    } else {
        f.Picture(L"desc/face.png");
        f.Picture(L"desc/wave.png");
        path = f.folder.WriteFile(L"desc/ann.txt", text);
    }
    f.Start();
    QVERIFY(f.Next());
    f.wizard.ActionPage().ChooseWay(WayIn(way));
    QVERIFY(f.Next());
    f.dialogs.files.push_back(path);
    f.Click(f.OpenPageBrowse());

    // One Warnings notice with one item, owned by the wizard; the Next below shows nothing more.
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(f.dialogs.shown[0].kind, testing_support::RecordingDialogs::Shown::Kind::Warnings);
    QCOMPARE(f.dialogs.shown[0].owner, static_cast<QWidget*>(&f.wizard));
    QCOMPARE(QString::fromStdWString(f.dialogs.shown[0].text), summary);
    QCOMPARE(f.dialogs.shown[0].items, std::vector<std::wstring>{line.toStdWString()});
    QVERIFY(f.Next());
    QCOMPARE(f.Current(), page_id::details);
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
}

void WizardFlowTests::closingAsksOnlyWhenSomethingWouldBeLost_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("asks");
    QTest::newRow("new character untouched") << "new"
                                             << "escape" << false;
    QTest::newRow("name typed, not yet stored") << "new, name typed"
                                                << "cancel" << true;
    QTest::newRow("name typed and erased") << "new, name typed and erased"
                                           << "close" << false;
    QTest::newRow("package opened") << "package"
                                    << "close" << false;
    QTest::newRow("keywords stored") << "package, keywords stored"
                                     << "escape" << true;
    QTest::newRow("pose added") << "package, pose added"
                                << "close" << true;
    QTest::newRow("description in the open editor") << "package, description being typed"
                                                    << "close" << true;
    QTest::newRow("second Escape after the editor's") << "package, description typed and dropped"
                                                      << "escape" << false;
    QTest::newRow("quality chosen, not yet stored") << "package, quality chosen"
                                                    << "cancel" << true;
    QTest::newRow("only where the package goes") << "package, folder chosen"
                                                 << "cancel" << false;
    QTest::newRow("description loaded") << "description"
                                        << "escape" << false;
    QTest::newRow("saved, on the finish page") << "description, saved"
                                               << "escape" << false;
}

// Answered No, the question leaves the wizard open on its page with the document as it was.
void WizardFlowTests::closingAsksOnlyWhenSomethingWouldBeLost() {
    QFETCH(QString, change);
    QFETCH(QString, where);
    QFETCH(bool, asks);
    WizardFixture f;
    MakeChange(f, change);
    if (QTest::currentTestFailed())
        return;
    // Page, character and export settings are taken before closing, to prove below that a No
    // changes none of them.
    const std::size_t shownBefore = f.dialogs.shown.size();
    const int page = f.Current();
    const characters::CCharacter before = f.document.record.character;
    const characters::ExportSettings settingsBefore = f.document.exportSettings;

    CloseBy(f, where);

    // At most one dialog is added, and the wizard stays visible exactly when one was: with no
    // answer queued, it is not closed.
    QCOMPARE(f.dialogs.shown.size(), shownBefore + (asks ? 1 : 0));
    QCOMPARE(f.wizard.isVisible(), asks);
    if (!asks)
        return;
    const testing_support::RecordingDialogs::Shown& question = f.dialogs.shown.back();
    QCOMPARE(question.kind, testing_support::RecordingDialogs::Shown::Kind::Question);
    QCOMPARE(question.text, std::wstring(L"Discard the changes to this character?"));
    QCOMPARE(question.caption, std::wstring(L"Velmora Character Wizard"));
    QCOMPARE(question.byDefault, DefaultAnswer::No);
    QCOMPARE(question.owner, static_cast<QWidget*>(&f.wizard));
    QCOMPARE(f.Current(), page);
    QVERIFY(f.document.record.character == before);
    QVERIFY(f.document.exportSettings == settingsBefore);
    // The question neither commits nor drops the open editor's text.
    if (change == "package, description being typed") {
        CListEdit* editor = DescriptionEditor(f);
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->text(), QString("Resting"));
    }
}

void WizardFlowTests::discardingClosesTheWizard() {
    WizardFixture f;
    MakeChange(f, "package, pose added");
    // Answering the discard question yes hides the wizard with a Rejected result.
    f.dialogs.answers.push_back(true);
    CloseBy(f, "escape");
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
    QVERIFY(!f.wizard.isVisible());
    QCOMPARE(f.wizard.result(), int(QDialog::Rejected));
}

// With the real message box: Escape asks, and Enter taken for granted keeps the work.
void WizardFlowTests::escapeThenEnterKeepsTheChanges() {
    WizardFixture f;
    MakeChange(f, "package, pose added");
    const characters::CCharacter before = f.document.record.character;
    // Real Qt message boxes replace the recorder; SetDialogs returns the one in place, which is
    // restored after closing.
    CQtDialogs boxes;
    IDialogs* recorder = SetDialogs(&boxes);
    QString asked;
    // Queued for the next pass of the event loop, which comes while the box waits for an answer.
    // If no modal box is active then, `asked` stays empty and the comparison below fails.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked = box->text();
        // Enter goes where the focus is, as it would under the user's fingers.
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    });

    // The pose added on the poses page is a change, so Escape asks; Enter on the focused button is
    // expected to keep the wizard open.
    CloseBy(f, "escape");
    SetDialogs(recorder);

    QCOMPARE(asked, QString("Discard the changes to this character?"));
    QVERIFY(f.wizard.isVisible());
    QCOMPARE(f.Current(), page_id::poses);
    QVERIFY(f.document.record.character == before);
}

void WizardFlowTests::closingDuringASaveAsksFirst_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("stop");
    QTest::newRow("Escape, stopped") << "escape" << true;
    QTest::newRow("Escape, saving goes on") << "escape" << false;
    QTest::newRow("closed, stopped") << "close" << true;
    QTest::newRow("closed, saving goes on") << "close" << false;
}

// A save is stopped only once the user agrees; stopped, what it did not write is still worth
// the question. Not stopped, it goes on to its end, and the wizard with it.
void WizardFlowTests::closingDuringASaveAsksFirst() {
    QFETCH(QString, where);
    QFETCH(bool, stop);
    WizardFixture f;
    UntilCancelledWork work;
    // Every write the wizard starts now blocks until it is cancelled or released.
    f.wizard.SetDocumentWork(work);
    f.wizard.StartOnDetailsPage();
    characters::CCharacter& character = f.document.record.character;
    character.avatar = f.Picture(L"art/cy.png");
    character.poses = {{f.Picture(L"art/run.png"), L"Running"}};
    // The scratch folder itself is the destination.
    f.document.record.destinationFolder = f.folder.WidePath();
    f.Start();
    // Typed, so that the save that does not end leaves a change behind.
    f.Control<QLineEdit>("characterName")->setText("Cy");
    while (f.Current() != page_id::save)
        QVERIFY(f.Next());
    // The Commit button is clicked directly because Next would wait for the work, which never ends
    // on its own.
    f.wizard.button(QWizard::CommitButton)->click();
    // QTRY_VERIFY waits until the worker thread has entered Wait, so the close below happens
    // during the save.
    QTRY_VERIFY(work.started);
    // The first answer is for the stop question; the second, false, refuses the discard question
    // that follows a stop.
    f.dialogs.answers = {stop, false};

    CloseBy(f, where);

    const std::wstring stopQuestion = L"Stop saving? The package has not been written yet.";
    QVERIFY(!f.dialogs.shown.empty());
    QCOMPARE(f.dialogs.shown[0].text, stopQuestion);
    QCOMPARE(f.dialogs.shown[0].caption, std::wstring(L"Velmora Character Wizard"));
    QCOMPARE(f.dialogs.shown[0].byDefault, DefaultAnswer::No);
    QCOMPARE(f.dialogs.shown[0].owner, static_cast<QWidget*>(&f.wizard));
    QVERIFY(f.wizard.isVisible());
    // Stopped: the save ends as cancelled, the typed name is still a change, so the discard
    // question follows, and Next can try again.
    if (stop) {
        QVERIFY(!f.wizard.IsWorking());
        QCOMPARE(f.dialogs.Texts(), (std::vector<std::wstring>{
                                        stopQuestion, L"Discard the changes to this character?"}));
        QCOMPARE(f.Current(), page_id::save);
        QVERIFY(f.CanGoNext());
        return;
    }
    QVERIFY(f.wizard.IsWorking());
    // Released, the work returns as done, the wizard moves on to finish, and no discard question
    // is asked.
    work.released = true;
    QVERIFY(f.WaitForWork());
    QCOMPARE(f.Current(), page_id::finish);
    QCOMPARE(f.dialogs.Texts(), std::vector<std::wstring>{stopQuestion});
}

void WizardFlowTests::droppedFilesOpenAsTheirWayInWould_data() {
    QTest::addColumn<int>("dropOn");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("arrivesAt");
    QTest::addColumn<int>("backTo");
    QTest::addColumn<QString>("message");
    using namespace page_id;
    // Used by the "neither" row, whose backTo of -1 means Back is not checked.
    const QString neither = "\"notes.doc\" is neither a character package nor a description file.";
    QTest::newRow("package on the welcome page")
        << welcome << "package" << details << openPackage << "";
    QTest::newRow("description on the action page")
        << action << "description" << details << openDescription << "";
    QTest::newRow("package on the description page")
        << openDescription << "package" << details << openPackage << "";
    QTest::newRow("zip by its content, whatever its name")
        << welcome << "zip named .dat" << details << openPackage << "";
    QTest::newRow("package that does not open")
        << action << "broken package" << openPackage << action
        << QString::fromStdWString(notAPackage + L"\n\"bad.vmcharacter\": not a zip archive");
    QTest::newRow("description that does not load")
        << openPackage << "broken description" << openDescription << action
        << QString::fromStdWString(badDescription) + "\n\"bad.txt\": not a character description";
    // A file that is neither kind is refused where it is dropped, and the wizard stays on the
    // welcome page.
    QTest::newRow("neither") << welcome << "other" << welcome << -1 << neither;
}

// Drops go where the way in goes: its open page, the same work and message, then on to the
// details page, from where Back returns to the open page.
void WizardFlowTests::droppedFilesOpenAsTheirWayInWould() {
    QFETCH(int, dropOn);
    QFETCH(QString, file);
    QFETCH(int, arrivesAt);
    QFETCH(int, backTo);
    QFETCH(QString, message);
    WizardFixture f;
    std::wstring path;
    if (file == "package")
        path = f.Package(L"in/ann.vmcharacter");
    else if (file == "description")
        path = f.Description(L"desc/bea.txt");
    else if (file == "zip named .dat")
        path = f.Package(L"in/ann.dat");
    else if (file == "broken package")
        path = f.folder.WriteFile(L"bad.vmcharacter", "not a zip");
    else if (file == "broken description")
        path = f.folder.WriteFile(L"bad.txt", "no sections here");
    else
        path = f.folder.WriteFile(L"notes.doc", "words");
    f.Start();
    // An open page is reached only by choosing its way, so the radio button is checked before the
    // loop presses on.
    if (dropOn == page_id::openPackage || dropOn == page_id::openDescription) {
        QVERIFY(f.Next());
        f.Control<QRadioButton>(dropOn == page_id::openPackage ? "editPackage" : "fromDescription")
            ->setChecked(true);
    }
    while (f.Current() != dropOn)
        QVERIFY(f.Next());

    // One file is dropped at (10,10) on the current page; `dropped` says whether the page accepted
    // it.
    const auto data = testing_support::FilesData({QString::fromStdWString(path)});
    QVERIFY(testing_support::DragAndDrop(f.wizard.currentPage(), {10, 10}, *data).dropped);
    // Opening a dropped file runs in the background, like Browse, so the page changes only after
    // the work ends.
    QVERIFY(f.WaitForWork());

    QCOMPARE(f.Current(), arrivesAt);
    // The first message shown is compared; an empty expected message means none was shown.
    QCOMPARE(QString::fromStdWString(f.dialogs.Texts().empty() ? std::wstring()
                                                               : f.dialogs.Texts().front()),
             message);
    QCOMPARE(f.dialogs.shown.size(), std::size_t(message.isEmpty() ? 0 : 1));
    // A zip counts as a package by its content, so the one named .dat opens as one and is recorded
    // as the package path.
    if (file == "package" || file == "zip named .dat") {
        QCOMPARE(f.document.record.character.name, std::wstring(L"Ann"));
        QCOMPARE(f.document.record.packagePath, path);
    } else if (file == "description") {
        QCOMPARE(f.document.record.character.name, std::wstring(L"Bea"));
    }
    if (backTo >= 0) {
        QVERIFY(f.Back());
        QCOMPARE(f.Current(), backTo);
    }
}

void WizardFlowTests::dropsElsewhereAreNotTaken() {
    WizardFixture f;
    f.Start();
    QVERIFY(f.Next());
    QVERIFY(f.Next());
    QCOMPARE(f.Current(), page_id::details);
    const auto one =
        testing_support::FilesData({QString::fromStdWString(f.Package(L"in/ann.vmcharacter"))});
    // The details page does not accept a drag, so it never enters.
    QVERIFY(!testing_support::DragAndDrop(f.wizard.currentPage(), {10, 10}, *one).entered);

    // Nor two files at once on a page that takes one.
    QVERIFY(f.Back());
    const auto two =
        testing_support::FilesData({QString::fromStdWString(f.Package(L"in/a.vmcharacter")),
                                    QString::fromStdWString(f.Package(L"in/b.vmcharacter"))});
    // The action page takes one file, so a drag of two is refused as it enters and the page stays.
    QVERIFY(!testing_support::DragAndDrop(f.wizard.currentPage(), {10, 10}, *two).entered);
    QCOMPARE(f.Current(), page_id::action);
}

QTEST_MAIN(WizardFlowTests)
#include "WizardFlowTests.moc"

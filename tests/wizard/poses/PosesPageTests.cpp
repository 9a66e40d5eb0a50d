// The poses page: adding, removing and moving poses, rebuilding its rows from the character,
// editing descriptions in place, and how its rows are measured and drawn.
#include "app/LoadNotice.h"
#include "app/MessageText.h"
#include "app/PackageOpen.h"
#include "app/PackageSave.h"
#include "characters/files/Filesystem.h"
#include "controls/PictureMarks.h"
#include "display/FitAndCentre.h"
#include "support/Drops.h"
#include "support/PictureMaking.h"
#include "support/Pictures.h"
#include "wizard/PageIds.h"
#include "wizard/WizardFixture.h"
#include "wizard/poses/ListEdit.h"
#include "wizard/poses/PoseRows.h"
#include "wizard/poses/PosesList.h"
#include "wizard/poses/PosesListAccessible.h"
#include "wizard/poses/PosesModel.h"
#include "wizard/poses/PosesPage.h"

#include <FreeImage.h>
#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QUndoStack>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// `red` fills the pictures Solid writes, so their drawn pixels can be found. `selectionBorder` and
// `hint` are compared with screenshot pixels on the selection frame and on the frame drawn under
// the pointer.
const QRgb red = qRgb(255, 0, 0);
const QRgb selectionBorder = qRgb(125, 162, 206);
const QRgb hint = qRgb(124, 177, 232);

// Finds the poses page by its page id. It is null if that page is not a CPosesPage.
CPosesPage* Page(const WizardFixture& f) {
    return qobject_cast<CPosesPage*>(f.wizard.page(page_id::poses));
}

// Looks the list up by its object name "posesList" under the poses page.
CPosesList* List(const WizardFixture& f) {
    return f.wizard.page(page_id::poses)->findChild<CPosesList*>(QStringLiteral("posesList"));
}

// The open description editor, or null.
CListEdit* Editor(const WizardFixture& f) {
    // qobject_cast of a null pointer is null, so this gives null while no editor is open.
    return qobject_cast<CListEdit*>(List(f)->Editor());
}

// What a drag of `row` carries, as the list's own drag takes it from the model.
std::unique_ptr<QMimeData> RowDragData(const CPosesList* list, int row) {
    // Passes only column 0 of the row, which the model takes as a one-row drag. The caller owns
    // the result.
    return std::unique_ptr<QMimeData>(list->model()->mimeData({list->model()->index(row, 0)}));
}

QPushButton* Button(const WizardFixture& f, const QString& name) {
    return f.wizard.page(page_id::poses)->findChild<QPushButton*>(name);
}

bool Enabled(const WizardFixture& f, const QString& name) {
    return Button(f, name)->isEnabled();
}

// Clicks the page's button `name`, then lets the work it starts finish.
void Click(WizardFixture& f, const QString& name) {
    Button(f, name)->click();
    QVERIFY(f.WaitForWork());
}

// Where the editor sits, in the list's viewport as EditorRect() says.
QRect EditorGeometry(const WizardFixture& f) {
    // The editor's geometry is in the list's coordinates. Moving it by the viewport's offset puts
    // it in viewport coordinates, which EditorRect uses.
    return Editor(f)->geometry().translated(-List(f)->viewport()->pos());
}

// A character that passes the details page, with `poses` poses "p<i>.png" described "d<i>".
void GiveCharacter(WizardFixture& f, int poses) {
    // A name and an avatar, so the details page lets Next through to the poses page.
    characters::CCharacter& character = f.document.record.character;
    character.name = L"Robo";
    character.avatar = f.Picture(L"art/robo.png");
    for (int i = 0; i < poses; ++i)
        character.poses.push_back(
            {f.Picture(L"art/p" + std::to_wstring(i) + L".png"), L"d" + std::to_wstring(i)});
}

void WaitForThumbnails(const WizardFixture& f) {
    QTRY_VERIFY(!Page(f)->ThumbnailsPending());
}

// On the poses page, its thumbnails still coming.
void OpenPoses(WizardFixture& f) {
    // The wizard starts on the details page and is moved to the poses page with Next. The page's
    // thumbnail work starts on arrival, so callers that need it done use StartOnPoses.
    f.wizard.StartOnDetailsPage();
    f.Start();
    QVERIFY(f.Next());
    QCOMPARE(f.Current(), page_id::poses);
}

// On the poses page, every thumbnail in.
void StartOnPoses(WizardFixture& f) {
    OpenPoses(f);
    WaitForThumbnails(f);
}

// Holds back every thumbnail the page asks for until opened, then makes it as the page would;
// opens by itself when it goes, so that no worker stays stuck.
class ThumbnailGate {
public:
    ThumbnailGate() = default;
    ThumbnailGate(const ThumbnailGate&) = delete;
    ThumbnailGate& operator=(const ThumbnailGate&) = delete;
    ~ThumbnailGate() { Open(); }

    void HoldBack(CPosesPage* page) {
        // The state is captured by shared pointer, so a worker still inside this maker keeps it
        // alive after the gate or the page is gone. Each call counts itself as entered and records
        // its file name. It then waits for the gate to open or for a ticket, and uses up a ticket
        // only while the gate is shut.
        page->SetThumbnailMaker([state = state_](const std::wstring& path, int itemHeight) {
            std::unique_lock<std::mutex> lock(state->mutex);
            ++state->entered;
            state->files.push_back(
                QString::fromStdWString(characters::FromPath(characters::ToPath(path).filename())));
            // The wait checks its condition, so a spurious wake-up or a notify meant for another
            // worker sends it back to sleep.
            state->changed.wait(lock, [&] { return state->open || state->tickets > 0; });
            if (!state->open)
                --state->tickets;
            // The real thumbnail is made with the lock released, so workers let through decode
            // side by side and Asked and Entered do not stall behind a decode.
            lock.unlock();
            QImage made = MakePoseThumbnail(path, itemHeight);
            lock.lock();
            ++state->made;
            return made;
        });
    }
    // Once open, the gate stays open. Every waiting worker and every later call goes straight
    // through.
    void Open() {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->open = true;
        state_->changed.notify_all();
    }
    // Lets one held thumbnail through.
    void LetOneThrough() {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        ++state_->tickets;
        state_->changed.notify_all();
    }
    // The files of the thumbnails asked for, in the order they were asked for.
    QStringList Asked() const {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->files;
    }
    // Counts calls that reached the maker, including those still waiting at the gate, so it shows
    // how many workers are busy.
    int Entered() const {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->entered;
    }
    // Counts thumbnails finished, whether or not anything was still there to receive them.
    int Made() const {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->made;
    }

private:
    // All fields are read and written only under `mutex`. `tickets` holds passes granted by
    // LetOneThrough and not yet used.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int tickets = 0;
        int entered = 0;
        QStringList files;
        int made = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// `count` poses "q<i>" whose pictures all differ in size, so that a thumbnail tells its pose;
// the first is a JPEG large enough to be decoded at reduced scale.
void GiveDistinctPoses(WizardFixture& f, int count) {
    // q0 is a 900 by 1200 JPEG. Each later pose is a PNG 30 high and 20 + 3i wide, so q1 is 23
    // wide, q2 is 26 and q3 is 29, and any two thumbnails differ.
    characters::CCharacter& character = f.document.record.character;
    character.name = L"Robo";
    character.avatar = f.Picture(L"art/robo.png");
    for (int i = 0; i < count; ++i) {
        const std::wstring name = L"art/q" + std::to_wstring(i);
        character.poses.push_back(
            {i == 0 ? testing_support::WritePicture(f.folder, name + L".jpg", 900, 1200, "jpg")
                    : testing_support::WritePicture(f.folder, name + L".png",
                                                    static_cast<unsigned>(20 + 3 * i), 30),
             L"d" + std::to_wstring(i)});
    }
}

// Every row shows the thumbnail of its own pose, pixel for pixel as the thumbnail maker makes
// it on its own.
void CheckEveryRowShowsItsOwnPose(const WizardFixture& f) {
    // Makes each thumbnail again at the page's item height and compares the images whole. A
    // thumbnail that landed on the wrong pose fails at that pose's row.
    const auto& poses = f.document.record.character.poses;
    QCOMPARE(List(f)->RowCount(), static_cast<int>(poses.size()));
    for (std::size_t row = 0; row < poses.size(); ++row) {
        const std::optional<QImage> shown = Page(f)->Thumbnail(static_cast<int>(row));
        QVERIFY(shown);
        // The row number goes in the failure message to show which pose got the wrong image.
        QVERIFY2(*shown == MakePoseThumbnail(poses[row].picture, Page(f)->ItemHeight()),
                 qPrintable(QStringLiteral("row %1").arg(row)));
    }
}

// One colour everywhere, so its drawn pixels can be found.
std::wstring Solid(const WizardFixture& f, const std::wstring& name, QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(red);
    const std::wstring path = f.folder / name;
    // The folder may not exist yet, and the picture is written with QImage::save, so the folders
    // are made first.
    boost::filesystem::create_directories(characters::ToPath(path).parent_path());
    picture.save(QString::fromStdWString(path), "PNG");
    return path;
}

// The text the model gives for `role` at the cell, read through the list's own model as the view
// reads it.
QString Cell(const CPosesList* list, int row, int column, int role = Qt::DisplayRole) {
    return list->model()->index(row, column).data(role).toString();
}

QStringList Column(const CPosesList* list, int column) {
    QStringList texts;
    // Columns are read through RowCount, so the comparison covers exactly the rows the list shows.
    for (int row = 0; row < list->RowCount(); ++row)
        texts.append(Cell(list, row, column));
    return texts;
}

// "1" to `count`, as the number column is expected to read after every change.
QStringList Numbers(int count) {
    QStringList numbers;
    for (int i = 1; i <= count; ++i)
        numbers.append(QString::number(i));
    return numbers;
}

// The file names of the character's poses, in order.
QStringList PoseFiles(const WizardFixture& f) {
    QStringList names;
    for (const characters::CPose& pose : f.document.record.character.poses)
        names.append(QString::fromStdWString(
            characters::FromPath(characters::ToPath(pose.picture).filename())));
    return names;
}

// at() throws on an index out of range instead of reading past the end.
QString Description(const WizardFixture& f, int index) {
    return QString::fromStdWString(
        f.document.record.character.poses.at(static_cast<std::size_t>(index)).description);
}

// A row of -1 is used to clear the selection.
void Select(CPosesList* list, int row) {
    list->SelectRow(row);
}

// A click near the top of a cell, clear of an editor that may lie over it.
void ClickCell(CPosesList* list, int row, int column) {
    list->scrollTo(list->model()->index(row, 0));
    const QRect cell = list->SubItemBounds(row, column);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, {cell.center().x(), cell.top() + 2});
}

// A move with no button held, as the pointer passing over the list.
void MoveTo(CPosesList* list, QPoint point) {
    QMouseEvent move(QEvent::MouseMove, point, list->viewport()->mapToGlobal(point), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
}

// Converted to RGB32 so each pixel compares directly with the qRgb colours.
QImage Shot(CPosesList* list) {
    return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel of `colour` within `area`, both edges included. It is
// a null QRect when there are none.
QRect Bounds(const QImage& shot, const QRect& area, QRgb colour) {
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (shot.pixel(x, y) == colour)
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

} // namespace

class PosesPageTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FreeImage_Initialise(TRUE); }
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void addInsertsAfterTheSelectedRowInDialogOrder_data();
    void addInsertsAfterTheSelectedRowInDialogOrder();
    void addRefusesWhatIsNoPictureAndKeepsTheRest();
    void buttonsFollowTheSelection_data();
    void buttonsFollowTheSelection();
    void moveKeepsTheRowSelectedAndRenumbers();
    void removeSelectsTheNextRow_data();
    void removeSelectsTheNextRow();
    void activationRebuildsRowsFromTheCharacter();

    void aMaskThatDoesNotFitIsFoundBeforeThePageIsLeft();
    void rowsShowAtOnceAndThumbnailsLandOnTheirOwnPoses_data();
    void rowsShowAtOnceAndThumbnailsLandOnTheirOwnPoses();
    void addedFileThatIsNoPictureGetsItsMessageAndItsRowGoes();
    void nextWaitsForTheCheckOfPicturesJustAdded();
    void editingGoesOnWhileThumbnailsLand();
    void anEditorFollowsItsRowWhenARowAboveGoes();
    void rowsInSightGetTheirThumbnailsFirst();
    void thumbnailsLandingAfterThePageWentTouchNothing();

    void editingCommitsOrCancels_data();
    void editingCommitsOrCancels();
    void longDescriptionsAreKeptWhole();

    void rowMeasuresFollowTheListHeight_data();
    void rowMeasuresFollowTheListHeight();
    void thumbnailsAreMadeAtRowHeight_data();
    void thumbnailsAreMadeAtRowHeight();
    void threeRowsFillTheListAndTheColumnsItsWidth();

    void selectedRowShowsTheSelectionPictureInsideItsMargin();
    void thumbnailIsDrawnFittedAndCentred_data();
    void thumbnailIsDrawnFittedAndCentred();
    void placeholderHoldsThePlaceOfAThumbnailToCome();
    void aPictureThatCannotBeShownHasAMarkThatSaysWhy();
    void hintFrameFollowsThePointerOverDescriptions();

    void listGrowsWithTheWindowAndRowsKeepTheirHeight_data();
    void listGrowsWithTheWindowAndRowsKeepTheirHeight();
    void theListHasTheFocusOnArrival();
    void keysOnTheListDescribeRemoveAndMove_data();
    void keysOnTheListDescribeRemoveAndMove();
    void enterWithoutASelectionGoesOn();
    void movingARowInSightDoesNotScroll_data();
    void movingARowInSightDoesNotScroll();

    void picturesDroppedGoInWhereTheyFall_data();
    void picturesDroppedGoInWhereTheyFall();
    void droppedFilesThatAreNoPicturesGetAddsMessage();
    void rowsDraggedWithinTheListReorderThePoses();
    void aDescriptionPressedAndDraggedOpensNoEditor();
    void aRowDrawnCellByCellLooksAsTheListShowsIt();

    void thumbnailsAreMadeAndDrawnAtDevicePixels();

    void eachChangeIsUndoneAndRedoneWhole_data();
    void eachChangeIsUndoneAndRedoneWhole();
    void aPictureTroubleSurvivesUndoAndRedo();
    void changesComeBackWhenUndoneAfterASave();
    void theContextMenuUndoesAndRedoes();
    void theEditorKeepsItsOwnUndoWhileOpen();

    void theListReadsAsPosesAndTheEditorHasTheFocus();
};

// Five poses, with three new files picked in one dialog. They go in after the selected row in the
// order picked, or at the end when nothing is selected.
void PosesPageTests::addInsertsAfterTheSelectedRowInDialogOrder_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("after row 2 of 5") << 1 << QStringList{"p0.png", "p1.png", "a.png",  "b.png",
                                                          "c.png",  "p2.png", "p3.png", "p4.png"};
    QTest::newRow("nothing selected: appended")
        << -1
        << QStringList{"p0.png", "p1.png", "p2.png", "p3.png", "p4.png", "a.png", "b.png", "c.png"};
    QTest::newRow("after the first") << 0 << QStringList{"p0.png", "a.png",  "b.png",  "c.png",
                                                         "p1.png", "p2.png", "p3.png", "p4.png"};
}

// The dialog returns a, b and c. The checks cover one browse owned by the page, no message, the
// order in the document and in the list, numbers 1 to 8, an empty description for a new pose, the
// last added file selected, and a thumbnail for every row.
void PosesPageTests::addInsertsAfterTheSelectedRowInDialogOrder() {
    QFETCH(int, selected);
    QFETCH(QStringList, files);
    WizardFixture f;
    GiveCharacter(f, 5);
    StartOnPoses(f);
    CPosesList* list = List(f);
    Select(list, selected);

    // The queued pick is what the next browse returns.
    f.dialogs.pictures.push_back(
        {f.Picture(L"new/a.png"), f.Picture(L"new/b.png"), f.Picture(L"new/c.png")});
    Click(f, "addPose");
    WaitForThumbnails(f);

    QCOMPARE(f.dialogs.browsed.size(), std::size_t{1});
    QCOMPARE(f.dialogs.browsed[0].owner, static_cast<QWidget*>(Page(f)));
    QVERIFY(f.dialogs.shown.empty());
    QCOMPARE(PoseFiles(f), files);
    QCOMPARE(Column(list, 2), files);
    QCOMPARE(Column(list, 0), Numbers(8));
    // The description column of a new pose is empty.
    QCOMPARE(Column(list, 3)[files.indexOf("a.png")], QString());
    // The selection ends on c.png, the last one picked, so a further Add goes in after it.
    QCOMPARE(list->SelectedRow(), static_cast<int>(files.indexOf("c.png")));
    for (int row = 0; row < 8; ++row)
        QVERIFY(Page(f)->Thumbnail(row) && !Page(f)->Thumbnail(row)->isNull());
}

void PosesPageTests::addRefusesWhatIsNoPictureAndKeepsTheRest() {
    WizardFixture f;
    GiveCharacter(f, 0);
    StartOnPoses(f);
    // With no poses, Next is not allowed.
    QVERIFY(!f.CanGoNext());

    // Cancelled: nothing at all.
    Click(f, "addPose");
    QVERIFY(f.dialogs.shown.empty());
    QCOMPARE(List(f)->RowCount(), 0);

    // A mask that does not fit its picture makes it no picture to take either.
    const std::wstring masked = f.Picture(L"new/masked.png");
    testing_support::WritePicture(f.folder, L"new/masked.mask", 5, 5);
    f.dialogs.pictures.push_back({f.Picture(L"new/a.png"),
                                  f.folder.WriteFile(L"new/notes.txt", "just words"), masked,
                                  f.Picture(L"new/b.png")});
    Click(f, "addPose");
    WaitForThumbnails(f);

    // Each refusal comes when its check ends, and the checks run side by side.
    QCOMPARE(f.dialogs.shown.size(), std::size_t{2});
    std::set<std::wstring> refusals;
    for (const auto& shown : f.dialogs.shown) {
        QCOMPARE(shown.owner, static_cast<QWidget*>(Page(f)));
        refusals.insert(shown.text);
    }
    QCOMPARE(refusals,
             (std::set<std::wstring>{
                 L"The \"notes.txt\" is not a valid image file, or its format not currently "
                 L"supported.",
                 L"The \"masked.png\" is not a valid image file, or its format not currently "
                 L"supported."}));
    QCOMPARE(PoseFiles(f), (QStringList{"a.png", "b.png"}));
    QCOMPARE(Column(List(f), 2), (QStringList{"a.png", "b.png"}));
    // The two pictures kept are a.png and b.png, and the selection rests on b.png, the last one.
    QCOMPARE(List(f)->SelectedRow(), 1);
    QVERIFY(f.CanGoNext());
}

// Remove needs a selected row. Up needs one with a row above it, and Down needs one with a row
// below it. Add is always enabled.
void PosesPageTests::buttonsFollowTheSelection_data() {
    QTest::addColumn<int>("poses");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::newRow("no poses") << 0 << -1 << false << false << false;
    QTest::newRow("nothing selected") << 3 << -1 << false << false << false;
    QTest::newRow("first") << 3 << 0 << true << false << true;
    QTest::newRow("middle") << 3 << 1 << true << true << true;
    QTest::newRow("last") << 3 << 2 << true << true << false;
    QTest::newRow("the only one") << 1 << 0 << true << false << false;
}

void PosesPageTests::buttonsFollowTheSelection() {
    QFETCH(int, poses);
    QFETCH(int, selected);
    QFETCH(bool, remove);
    QFETCH(bool, up);
    QFETCH(bool, down);
    WizardFixture f;
    GiveCharacter(f, poses);
    StartOnPoses(f);
    Select(List(f), selected);

    QVERIFY(Enabled(f, "addPose"));
    QCOMPARE(Enabled(f, "removePose"), remove);
    QCOMPARE(Enabled(f, "movePoseUp"), up);
    QCOMPARE(Enabled(f, "movePoseDown"), down);
    QVERIFY(f.CanGoBack());
    // Back is always allowed, and Next only once there is a pose.
    QCOMPARE(f.CanGoNext(), poses > 0);
}

// Moves row 2 up, then down twice, checking each time that the files, descriptions and numbers
// follow. The selection must stay on the moved pose, and its thumbnail must be the same image.
void PosesPageTests::moveKeepsTheRowSelectedAndRenumbers() {
    WizardFixture f;
    GiveCharacter(f, 4);
    StartOnPoses(f);
    CPosesList* list = List(f);
    // The same image moves with its row.
    const qint64 third = Page(f)->Thumbnail(2)->cacheKey();
    Select(list, 2);

    Click(f, "movePoseUp");
    QCOMPARE(PoseFiles(f), (QStringList{"p0.png", "p2.png", "p1.png", "p3.png"}));
    QCOMPARE(Column(list, 2), PoseFiles(f));
    QCOMPARE(Column(list, 3), (QStringList{"d0", "d2", "d1", "d3"}));
    QCOMPARE(Column(list, 0), Numbers(4));
    QCOMPARE(list->SelectedRow(), 1);
    QCOMPARE(Page(f)->Thumbnail(1)->cacheKey(), third);

    // Down twice takes the pose from row 1 to row 3, the last, so Move Down then turns off.
    Click(f, "movePoseDown");
    Click(f, "movePoseDown");
    QCOMPARE(PoseFiles(f), (QStringList{"p0.png", "p1.png", "p3.png", "p2.png"}));
    QCOMPARE(Column(list, 2), PoseFiles(f));
    QCOMPARE(Column(list, 0), Numbers(4));
    QCOMPARE(list->SelectedRow(), 3);
    QCOMPARE(Page(f)->Thumbnail(3)->cacheKey(), third);
    QVERIFY(!Enabled(f, "movePoseDown"));
}

// Each row removes the selected pose twice, by the button or by Delete. It gives the files and the
// selection after each removal, with -1 meaning no rows are left.
void PosesPageTests::removeSelectsTheNextRow_data() {
    QTest::addColumn<int>("poses");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("how"); // the button, or the Delete key
    QTest::addColumn<QStringList>("once");
    QTest::addColumn<int>("selectedOnce");
    QTest::addColumn<QStringList>("twice");
    QTest::addColumn<int>("selectedTwice");
    QTest::newRow("the middle one, Remove")
        << 3 << 1 << "button" << QStringList{"p0.png", "p2.png"} << 1 << QStringList{"p0.png"} << 0;
    QTest::newRow("the middle one, Delete")
        << 3 << 1 << "key" << QStringList{"p0.png", "p2.png"} << 1 << QStringList{"p0.png"} << 0;
    QTest::newRow("the first one, Delete")
        << 3 << 0 << "key" << QStringList{"p1.png", "p2.png"} << 0 << QStringList{"p2.png"} << 0;
    QTest::newRow("the last one: the new last")
        << 3 << 2 << "key" << QStringList{"p0.png", "p1.png"} << 1 << QStringList{"p0.png"} << 0;
    QTest::newRow("the only one") << 1 << 0 << "key" << QStringList{} << -1 << QStringList{} << -1;
}

// After a removal the next row, or the new last one, is selected, so that the key or the button
// goes on removing.
void PosesPageTests::removeSelectsTheNextRow() {
    QFETCH(int, poses);
    QFETCH(int, selected);
    QFETCH(QString, how);
    QFETCH(QStringList, once);
    QFETCH(int, selectedOnce);
    QFETCH(QStringList, twice);
    QFETCH(int, selectedTwice);
    WizardFixture f;
    GiveCharacter(f, poses);
    StartOnPoses(f);
    CPosesList* list = List(f);
    // The thumbnail of the row below the one removed, or of the last row when the removed row is
    // the last. For example, with row 1 of 3 selected this is row 2's image, which must end up at
    // row 1.
    const qint64 next = Page(f)->Thumbnail(std::min(selected + 1, poses - 1))->cacheKey();
    Select(list, selected);
    const auto remove = [&] {
        if (how == "button")
            Click(f, "removePose");
        else
            QTest::keyClick(list, Qt::Key_Delete);
    };

    remove();
    QCOMPARE(PoseFiles(f), once);
    QCOMPARE(Column(list, 2), once);
    QCOMPARE(Column(list, 0), Numbers(static_cast<int>(once.size())));
    QCOMPARE(list->SelectedRow(), selectedOnce);
    // Compared only when a row below existed. When the last row goes, the new selection is the row
    // above, whose image was never recorded.
    if (selectedOnce >= 0 && selected + 1 < poses)
        QCOMPARE(Page(f)->Thumbnail(selectedOnce)->cacheKey(), next);
    QCOMPARE(Enabled(f, "removePose"), selectedOnce >= 0);
    QCOMPARE(f.CanGoNext(), !once.isEmpty());

    remove();
    QCOMPARE(PoseFiles(f), twice);
    QCOMPARE(Column(list, 2), twice);
    QCOMPARE(list->SelectedRow(), selectedTwice);
    QCOMPARE(f.CanGoNext(), !twice.isEmpty());
}

// After Back, a pose is appended and pose 1 is given a mask that does not fit. Coming back
// rebuilds every row from the character: the selection is cleared, the list is scrolled to the
// top, there is a new thumbnail for the new pose, and pose 1 is kept with a null thumbnail and an
// unshowable trouble. No message is shown.
void PosesPageTests::activationRebuildsRowsFromTheCharacter() {
    WizardFixture f;
    GiveCharacter(f, 5);
    StartOnPoses(f);
    CPosesList* list = List(f);
    Select(list, 4);
    // Selecting the fifth row scrolls the list, so the value of 0 checked later shows that the
    // scroll was reset.
    QVERIFY(list->verticalScrollBar()->value() > 0);

    QVERIFY(f.Back());
    auto& poses = f.document.record.character.poses;
    poses.push_back({f.Picture(L"art/later.png"), L"later"});
    // A mask that does not fit makes pose 1 impossible to show; it stays, marked.
    testing_support::WritePicture(f.folder, L"art/p1.mask", 5, 5);
    QVERIFY(f.Next());
    WaitForThumbnails(f);

    QCOMPARE(PoseFiles(f),
             (QStringList{"p0.png", "p1.png", "p2.png", "p3.png", "p4.png", "later.png"}));
    QCOMPARE(Column(list, 2), PoseFiles(f));
    QCOMPARE(Column(list, 3), (QStringList{"d0", "d1", "d2", "d3", "d4", "later"}));
    QCOMPARE(Column(list, 0), Numbers(6));
    QCOMPARE(list->SelectedRow(), -1);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QVERIFY(Page(f)->Thumbnail(5) && !Page(f)->Thumbnail(5)->isNull());
    QVERIFY(Page(f)->Thumbnail(1)->isNull());
    QCOMPARE(poses[1].trouble.kind, characters::PictureTrouble::Kind::unshowable);
    // Row 6 is past the last pose, so Thumbnail returns no value at all rather than a null image.
    QVERIFY(!Page(f)->Thumbnail(6));
    QVERIFY(f.dialogs.shown.empty());
}

// Its thumbnail is what finds out; leaving the page before it came must not take the pose on to
// a save that does not know of it.
void PosesPageTests::aMaskThatDoesNotFitIsFoundBeforeThePageIsLeft() {
    // All thumbnails are held back. Next on this thread must wait for pose 1's thumbnail, which
    // finds the bad mask. A second thread opens the gate after 50 ms. The pose must stay, with its
    // unshowable trouble and its cause recorded, and no message is shown.
    WizardFixture f;
    GiveCharacter(f, 3);
    testing_support::WritePicture(f.folder, L"art/p1.mask", 5, 5);
    ThumbnailGate gate;
    gate.HoldBack(Page(f));
    OpenPoses(f);
    QCOMPARE(PoseFiles(f), (QStringList{"p0.png", "p1.png", "p2.png"}));

    // Next waits for the held thumbnail on this thread; the gate opens from another.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.Open();
    });
    const bool left = f.Next();
    // Joined before any check, so a failed check cannot return while the thread still holds a
    // reference to the gate.
    opener.join();
    QVERIFY(left);
    QCOMPARE(PoseFiles(f), (QStringList{"p0.png", "p1.png", "p2.png"}));
    const characters::PictureTrouble& trouble = f.document.record.character.poses[1].trouble;
    QCOMPARE(trouble.kind, characters::PictureTrouble::Kind::unshowable);
    QCOMPARE(QString::fromStdWString(FailureCause(trouble.cause)),
             QString("\"p1.png\": images size must be equal"));
    QVERIFY(f.dialogs.shown.empty());
}

// `action` is a list of steps separated by spaces. A step is either a verb followed by a row, or
// "back" alone. The files are the expected order once all steps are done.
void PosesPageTests::rowsShowAtOnceAndThumbnailsLandOnTheirOwnPoses_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("nothing") << "" << QStringList{"q0.jpg", "q1.png", "q2.png", "q3.png", "q4.png"};
    // Row 3 moves up to row 2.
    QTest::newRow("moved up") << "up 3"
                              << QStringList{"q0.jpg", "q1.png", "q3.png", "q2.png", "q4.png"};
    QTest::newRow("moved down twice")
        << "down 0 down 1" << QStringList{"q1.png", "q2.png", "q0.jpg", "q3.png", "q4.png"};
    QTest::newRow("removed") << "remove 1" << QStringList{"q0.jpg", "q2.png", "q3.png", "q4.png"};
    QTest::newRow("removed, then the next moved")
        << "remove 0 up 1" << QStringList{"q2.png", "q1.png", "q3.png", "q4.png"};
    QTest::newRow("added") << "add 1" << QStringList{"q0.jpg", "q1.png", "n.png",
                                                     "q2.png", "q3.png", "q4.png"};
    QTest::newRow("left and come back")
        << "back" << QStringList{"q0.jpg", "q1.png", "q2.png", "q3.png", "q4.png"};
}

// Every thumbnail is held back while the rows are moved, removed, added or rebuilt. Once released,
// each thumbnail must still land on the pose it was made for, not on the row that pose had when it
// was asked for.
void PosesPageTests::rowsShowAtOnceAndThumbnailsLandOnTheirOwnPoses() {
    QFETCH(QString, action);
    QFETCH(QStringList, files);
    WizardFixture f;
    GiveDistinctPoses(f, 5);
    ThumbnailGate gate;
    gate.HoldBack(Page(f));
    OpenPoses(f);
    CPosesList* list = List(f);

    // Every row is there before any thumbnail.
    QCOMPARE(Column(list, 2), (QStringList{"q0.jpg", "q1.png", "q2.png", "q3.png", "q4.png"}));
    QCOMPARE(Column(list, 3), (QStringList{"d0", "d1", "d2", "d3", "d4"}));
    QVERIFY(Page(f)->ThumbnailsPending());
    for (int row = 0; row < 5; ++row)
        QVERIFY(Page(f)->Thumbnail(row)->isNull());

    const QStringList steps = action.split(' ', Qt::SkipEmptyParts);
    // The step advances by 1 past "back" and by 2 past a verb and its row.
    for (qsizetype i = 0; i < steps.size(); i += steps[i] == "back" ? 1 : 2) {
        if (steps[i] == "back") {
            QVERIFY(f.Back());
            QVERIFY(f.Next());
            continue;
        }
        // Every verb acts on the row named after it, so that row is selected first.
        Select(list, steps[i + 1].toInt());
        if (steps[i] == "up")
            Click(f, "movePoseUp");
        else if (steps[i] == "down")
            Click(f, "movePoseDown");
        else if (steps[i] == "remove")
            Click(f, "removePose");
        else if (steps[i] == "add") {
            f.dialogs.pictures.push_back(
                {testing_support::WritePicture(f.folder, L"new/n.png", 11, 13)});
            Click(f, "addPose");
        }
    }
    QCOMPARE(PoseFiles(f), files);
    QCOMPARE(Column(list, 2), files);
    QCOMPARE(Column(list, 0), Numbers(static_cast<int>(files.size())));

    // Up to now no thumbnail has been made. From here on all of them land after every change.
    gate.Open();
    WaitForThumbnails(f);
    CheckEveryRowShowsItsOwnPose(f);
    QCOMPARE(PoseFiles(f), files);
    QVERIFY(f.dialogs.shown.empty());
}

// A text file is added between pictures while thumbnails are held back, then moved before its
// check ends. When the check fails, exactly one message names it, its row goes wherever it is by
// then, the row above is selected, and the other thumbnails still land on their own poses.
void PosesPageTests::addedFileThatIsNoPictureGetsItsMessageAndItsRowGoes() {
    WizardFixture f;
    GiveDistinctPoses(f, 2);
    ThumbnailGate gate;
    gate.HoldBack(Page(f));
    OpenPoses(f);
    CPosesList* list = List(f);
    Select(list, 0);

    f.dialogs.pictures.push_back({testing_support::WritePicture(f.folder, L"new/a.png", 12, 14),
                                  f.folder.WriteFile(L"new/notes.txt", "just words"),
                                  testing_support::WritePicture(f.folder, L"new/b.png", 15, 16)});
    Click(f, "addPose");
    // The rows come at once, the file that is no picture among them.
    QCOMPARE(Column(list, 2), (QStringList{"q0.jpg", "a.png", "notes.txt", "b.png", "q1.png"}));
    QCOMPARE(PoseFiles(f), Column(list, 2));
    QCOMPARE(list->SelectedRow(), 3);
    // Moved before its verdict: the verdict still finds it.
    Select(list, 2);
    Click(f, "movePoseUp");
    // notes.txt moves from row 2 to row 1.
    QCOMPARE(PoseFiles(f), (QStringList{"q0.jpg", "notes.txt", "a.png", "b.png", "q1.png"}));

    gate.Open();
    // The check runs only once the gate opens, and waiting for the message waits for that verdict.
    QTRY_COMPARE(f.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(f.dialogs.shown[0].text,
             std::wstring(L"The \"notes.txt\" is not a valid image file, or its format not "
                          L"currently supported."));
    QCOMPARE(f.dialogs.shown[0].owner, static_cast<QWidget*>(Page(f)));
    QCOMPARE(PoseFiles(f), (QStringList{"q0.jpg", "a.png", "b.png", "q1.png"}));
    QCOMPARE(Column(list, 2), PoseFiles(f));
    QCOMPARE(Column(list, 0), Numbers(4));
    // The row above the one that went is selected, as if it had never come.
    QCOMPARE(list->SelectedRow(), 0);
    WaitForThumbnails(f);
    CheckEveryRowShowsItsOwnPose(f);
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
}

// The text file's row shows at once and Next is allowed. Next must first wait for the file's
// check, find nothing left, and stay on the page with Next turned off. A later Add of a picture
// and a text file leaves on Next with only the picture.
void PosesPageTests::nextWaitsForTheCheckOfPicturesJustAdded() {
    WizardFixture f;
    GiveCharacter(f, 0);
    StartOnPoses(f);

    f.dialogs.pictures.push_back({f.folder.WriteFile(L"new/notes.txt", "just words")});
    Click(f, "addPose");
    QCOMPARE(Column(List(f), 2), QStringList{"notes.txt"});
    QVERIFY(f.CanGoNext());
    // The verdict comes before the page is left: nothing is left to go on with.
    QVERIFY(!f.Next());
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(List(f)->RowCount(), 0);
    QVERIFY(f.document.record.character.poses.empty());
    QVERIFY(!f.CanGoNext());

    f.dialogs.pictures.push_back(
        {f.Picture(L"new/a.png"), f.folder.WriteFile(L"new/more.txt", "more words")});
    Click(f, "addPose");
    // This time Next succeeds. The text file's message has been shown, making two in all, and only
    // a.png goes on.
    QVERIFY(f.Next());
    QCOMPARE(f.dialogs.shown.size(), std::size_t{2});
    QCOMPARE(PoseFiles(f), QStringList{"a.png"});
}

// Typing goes on in an open editor while every thumbnail lands. The editor must stay on row 3 at
// its computed place, and the text typed before and after the thumbnails joins into the committed
// description.
void PosesPageTests::editingGoesOnWhileThumbnailsLand() {
    WizardFixture f;
    GiveDistinctPoses(f, 5);
    ThumbnailGate gate;
    gate.HoldBack(Page(f));
    OpenPoses(f);
    CPosesList* list = List(f);

    ClickCell(list, 3, 3);
    // Clicking a description selects all its text, so typing "ne" replaces it.
    QTest::keyClicks(Editor(f), "ne");
    gate.Open();
    // Waits until all five thumbnails are made, so each has landed while the editor was open.
    QTRY_COMPARE(gate.Made(), 5);
    WaitForThumbnails(f);
    QCOMPARE(Page(f)->EditingRow(), 3);
    QCOMPARE(EditorGeometry(f), Page(f)->EditorRect(3));
    QTest::keyClicks(Editor(f), "w");
    QTest::keyClick(Editor(f), Qt::Key_Return);
    QCOMPARE(Description(f, 3), QString("new"));
    CheckEveryRowShowsItsOwnPose(f);
}

// The editor is opened below a text file's row while its check is held back. When the check
// removes that row, the editor must move up with q2's row, keeping its text and committing to q2
// alone.
void PosesPageTests::anEditorFollowsItsRowWhenARowAboveGoes() {
    WizardFixture f;
    GiveDistinctPoses(f, 4);
    ThumbnailGate gate;
    gate.HoldBack(Page(f));
    OpenPoses(f);
    CPosesList* list = List(f);
    Select(list, 0);
    f.dialogs.pictures.push_back({f.folder.WriteFile(L"new/notes.txt", "just words")});
    Click(f, "addPose");
    // q0 was selected, so notes.txt goes in at row 1, and q2 moves to row 3.
    QCOMPARE(Column(list, 2), (QStringList{"q0.jpg", "notes.txt", "q1.png", "q2.png", "q3.png"}));

    ClickCell(list, 3, 3);
    QCOMPARE(Page(f)->EditingRow(), 3);
    QTest::keyClicks(Editor(f), "new");
    gate.Open();
    QTRY_COMPARE(f.dialogs.shown.size(), std::size_t{1});

    // The row went from above the editor: the editor still belongs to q2's description.
    QCOMPARE(Page(f)->EditingRow(), 2);
    // The editor's geometry follows its row's new place and does not stay where row 3 was drawn.
    QCOMPARE(EditorGeometry(f), Page(f)->EditorRect(2));
    QCOMPARE(Editor(f)->text(), QString("new"));
    QTest::keyClick(Editor(f), Qt::Key_Return);
    QCOMPARE(PoseFiles(f), (QStringList{"q0.jpg", "q1.png", "q2.png", "q3.png"}));
    QCOMPARE(Description(f, 2), QString("new"));
    QCOMPARE(Description(f, 1), QString("d1"));
    QCOMPARE(Description(f, 3), QString("d3"));
}

// With 20 poses and every worker held, the first thumbnails asked for must be the rows in sight.
// After scrolling to the bottom, the next thumbnails asked for must be the rows now in sight.
void PosesPageTests::rowsInSightGetTheirThumbnailsFirst() {
    WizardFixture f;
    GiveDistinctPoses(f, 20);
    ThumbnailGate gate;
    gate.HoldBack(Page(f));
    OpenPoses(f);
    CPosesList* list = List(f);
    // Every worker holds one of the first rows, the rows in sight.
    const int workers = std::min(QThread::idealThreadCount(), 17);
    QTRY_COMPARE(gate.Entered(), workers);
    // Sorted on both sides, because the workers take their first rows in no fixed order.
    QStringList first = gate.Asked();
    QStringList queuedFirst{"q0.jpg"};
    for (int row = 1; row < workers; ++row)
        queuedFirst.append(QStringLiteral("q%1.png").arg(row));
    first.sort();
    queuedFirst.sort();
    QCOMPARE(first, queuedFirst);

    list->scrollToBottom();
    QCOMPARE(list->indexAt(QPoint(1, 1)).row(), 17);
    // One at a time, so that the order asked in is the order queued.
    for (int next = workers; next < workers + 3; ++next) {
        gate.LetOneThrough();
        QTRY_COMPARE(gate.Entered(), next + 1);
    }
    QCOMPARE(gate.Asked().mid(workers), (QStringList{"q17.png", "q18.png", "q19.png"}));

    gate.Open();
    WaitForThumbnails(f);
    CheckEveryRowShowsItsOwnPose(f);
}

// The gate outlives the fixture. Workers still held when the page is destroyed finish once it
// opens, and what they made must reach nothing that is gone.
void PosesPageTests::thumbnailsLandingAfterThePageWentTouchNothing() {
    ThumbnailGate gate;
    {
        WizardFixture f;
        GiveDistinctPoses(f, 4);
        gate.HoldBack(Page(f));
        OpenPoses(f);
        QTRY_VERIFY(gate.Entered() >= 1);
    }
    // The workers inside the maker when the page went. Each of them must still finish.
    const int busy = gate.Entered();
    gate.Open();
    // The workers busy when the page went finish; what they made goes nowhere.
    QTRY_VERIFY(gate.Made() >= busy);
    // Delivers any results the workers queued, now that no page exists to take them.
    QCoreApplication::processEvents();
}

// `editingAfter` is the row whose editor is open afterwards, or -1 when there is none. Tab and
// Shift+Tab commit and open the next or previous description, but not past either end.
void PosesPageTests::editingCommitsOrCancels_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<int>("editingAfter");
    QTest::newRow("Enter") << 1 << "enter" << true << -1;
    QTest::newRow("Escape") << 1 << "escape" << false << -1;
    QTest::newRow("Tab in the middle") << 1 << "tab" << true << 2;
    QTest::newRow("Tab on the last row") << 4 << "tab" << true << -1;
    QTest::newRow("Shift+Tab in the middle") << 2 << "backtab" << true << 1;
    QTest::newRow("Shift+Tab on the first row") << 0 << "backtab" << true << -1;
    // A click on the description being edited keeps that editor, with the typed text not yet
    // committed.
    QTest::newRow("click on the same description") << 1 << "click 1 3" << false << 1;
    QTest::newRow("click on another description") << 1 << "click 2 3" << true << 2;
    QTest::newRow("click on a file") << 1 << "click 1 2" << true << -1;
    QTest::newRow("click on a picture") << 1 << "click 2 1" << true << -1;
    QTest::newRow("wheel") << 1 << "wheel" << true << -1;
    QTest::newRow("Add") << 1 << "add" << true << -1;
    QTest::newRow("Next") << 1 << "next" << true << -1;
}

// Opens the editor on `row`, types "new", and ends the edit as the data row says. It then checks
// whether the text was committed, whether the list shows it, which editor is open and where, and
// that the page is left only by "next".
void PosesPageTests::editingCommitsOrCancels() {
    QFETCH(int, row);
    QFETCH(QString, action);
    QFETCH(bool, committed);
    QFETCH(int, editingAfter);
    WizardFixture f;
    GiveCharacter(f, 5);
    StartOnPoses(f);
    CPosesList* list = List(f);

    ClickCell(list, row, 3);
    CListEdit* editor = Editor(f);
    QVERIFY(editor);
    QCOMPARE(Page(f)->EditingRow(), row);
    QCOMPARE(list->SelectedRow(), row);
    QCOMPARE(EditorGeometry(f), Page(f)->EditorRect(row));
    const QString before = QStringLiteral("d%1").arg(row);
    // The editor opens with the whole description selected.
    QCOMPARE(editor->selectedText(), before);
    QTest::keyClicks(editor, "new"); // replaces the whole selected text

    if (action == "enter") {
        QTest::keyClick(editor, Qt::Key_Return);
    } else if (action == "escape") {
        QTest::keyClick(editor, Qt::Key_Escape);
    } else if (action == "tab") {
        QTest::keyClick(editor, Qt::Key_Tab);
    } else if (action == "backtab") {
        QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (action.startsWith("click")) {
        const QStringList cell = action.split(' ');
        ClickCell(list, cell[1].toInt(), cell[2].toInt());
    } else if (action == "wheel") {
        const QPointF at(10, 10);
        // One wheel notch downward, sent to the viewport.
        QWheelEvent wheel(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list->viewport(), &wheel);
    } else if (action == "add") {
        Click(f, "addPose"); // the dialog is cancelled
    } else if (action == "next") {
        QVERIFY(f.Next());
    }
    QTest::qWait(20); // the deferred steps

    QCOMPARE(Description(f, row), committed ? QString("new") : before);
    QCOMPARE(Cell(list, row, 3), Description(f, row));
    QCOMPARE(Page(f)->EditingRow(), editingAfter);
    QCOMPARE(Editor(f) != nullptr, editingAfter >= 0);
    // An editor that stays on the same row keeps the uncommitted text. One that moved to another
    // row starts on that row's description, with the text selected and the row selected.
    if (editingAfter == row) {
        QCOMPARE(Editor(f)->text(), QString("new"));
    } else if (editingAfter >= 0) {
        QCOMPARE(Editor(f)->selectedText(), QStringLiteral("d%1").arg(editingAfter));
        QCOMPARE(list->SelectedRow(), editingAfter);
        QCOMPARE(EditorGeometry(f), Page(f)->EditorRect(editingAfter));
    }
    // Neither Enter nor Escape reached the wizard's own buttons.
    QCOMPARE(f.Current(), action == "next" ? page_id::quality : page_id::poses);
    QVERIFY(f.wizard.isVisible());
}

// A description is the user's text, however long: the editor starts from all of it and gives
// all of it back, and the package keeps it; only the row elides it.
void PosesPageTests::longDescriptionsAreKeptWhole() {
    WizardFixture f;
    GiveCharacter(f, 2);
    std::wstring longText;
    for (int i = 0; longText.size() < 3300; ++i)
        longText += L"Pose " + std::to_wstring(i) + L" lifts the l\u00e4ntern high. ";
    longText.resize(3300);
    f.document.record.character.poses[0].description = longText;
    StartOnPoses(f);
    CPosesList* list = List(f);

    // Opened and closed, Enter and a click elsewhere alike: nothing is lost.
    ClickCell(list, 0, 3);
    QCOMPARE(Editor(f)->text().size(), 3300);
    QTest::keyClick(Editor(f), Qt::Key_Return);
    ClickCell(list, 0, 3);
    // Clicking a file cell closes the editor reopened above, which commits unchanged text.
    ClickCell(list, 1, 2);
    QCOMPARE(f.document.record.character.poses[0].description, longText);
    // Closing the editor twice without a change pushed no step.
    QCOMPARE(f.wizard.UndoStack().count(), 0); // nothing changed, nothing to undo

    // Typed onto and kept.
    ClickCell(list, 0, 3);
    QTest::keyClick(Editor(f), Qt::Key_End);
    QTest::keyClicks(Editor(f), "!");
    QTest::keyClick(Editor(f), Qt::Key_Return);
    QCOMPARE(f.document.record.character.poses[0].description, longText + L"!");

    // The row holds it whole too; only drawing elides it.
    QCOMPARE(Cell(list, 0, 3).size(), 3301);

    // Saved and opened again.
    const std::wstring package = f.folder / L"long.vmcharacter";
    // A round trip through the package format. The reopened description must equal the edited one,
    // all 3301 characters.
    WritePackage(package, f.document);
    CCharacterDocument reopened;
    LoadPackageContents(package, reopened);
    QCOMPARE(reopened.record.character.poses.at(0).description, longText + L"!");
}

// The widths and heights for a given list height, header height and header text width. All four
// rows fit an item height of (client − header) / 3, truncated: 204 − 22 = 182 and 182 / 3 = 60.
// The thumbnail height is the item height less 8: 60 gives 52 and 36 gives 28.
void PosesPageTests::rowMeasuresFollowTheListHeight_data() {
    QTest::addColumn<int>("client");
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("headerText");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("thumbnail");
    QTest::addColumn<int>("imageColumn");
    QTest::newRow("200 high, header 20") << 200 << 20 << 28 << 60 << 52 << 44;
    // The same heights as the first row, but header text 40 wide widens the image column from 44
    // to 52.
    QTest::newRow("header text wider than the picture") << 200 << 20 << 40 << 60 << 52 << 52;
    QTest::newRow("truncated thirds") << 204 << 22 << 20 << 60 << 52 << 44;
    QTest::newRow("small") << 131 << 23 << 10 << 36 << 28 << 26;
}

void PosesPageTests::rowMeasuresFollowTheListHeight() {
    QFETCH(int, client);
    QFETCH(int, header);
    QFETCH(int, headerText);
    QFETCH(int, item);
    QFETCH(int, thumbnail);
    QFETCH(int, imageColumn);
    QCOMPARE(PoseItemHeight(client, header), item);
    QCOMPARE(PoseThumbnailHeight(item), thumbnail);
    QCOMPARE(PoseImageColumnWidth(item, headerText), imageColumn);
}

// Thumbnails are made for rows 60 high, which gives a height limit of 52. Pictures taller than
// that are scaled to 52 high, keeping their shape: 400 by 800 becomes 26 by 52, 800 by 100 becomes
// 416 by 52, and 3000 by 4000 becomes 39 by 52. Smaller pictures keep their size.
void PosesPageTests::thumbnailsAreMadeAtRowHeight_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("tall") << "png" << QSize(400, 800) << QSize(26, 52);
    QTest::newRow("tall JPEG, decoded small") << "jpg" << QSize(400, 800) << QSize(26, 52);
    QTest::newRow("small: kept") << "png" << QSize(30, 40) << QSize(30, 40);
    QTest::newRow("exactly as tall as a row") << "jpg" << QSize(90, 52) << QSize(90, 52);
    QTest::newRow("wide") << "png" << QSize(800, 100) << QSize(416, 52);
    QTest::newRow("large JPEG") << "jpg" << QSize(3000, 4000) << QSize(39, 52);
    QTest::newRow("with a mask") << "masked" << QSize(400, 800) << QSize(26, 52);
    // A file that is not a picture gives an empty image, of size 0 by 0. An invalid QSize marks
    // the row that must throw.
    QTest::newRow("not a picture: no thumbnail") << "text" << QSize(30, 40) << QSize(0, 0);
    QTest::newRow("mask of another size: raises") << "bad mask" << QSize(400, 800) << QSize();
}

void PosesPageTests::thumbnailsAreMadeAtRowHeight() {
    QFETCH(QString, kind);
    QFETCH(QSize, picture);
    QFETCH(QSize, thumbnail);
    testing_support::ScratchFolder folder;
    std::wstring path;
    const auto width = static_cast<unsigned>(picture.width());
    const auto height = static_cast<unsigned>(picture.height());
    if (kind == "text") {
        path = folder.WriteFile(L"notes.png", "just words");
    } else if (kind == "png" || kind == "jpg") {
        path = testing_support::WritePicture(folder, L"pose." + kind.toStdWString(), width, height,
                                             kind.toStdString());
    } else {
        // The masked cases use a JPEG with a greyscale PNG mask. An all-0 mask should leave the
        // middle transparent, while an all-255 mask is cut to 5 by 5 so that it does not fit.
        path = testing_support::WritePicture(folder, L"pose.jpg", width, height, "jpg");
        QImage mask(picture, QImage::Format_Grayscale8);
        mask.fill(kind == "masked" ? 0 : 255);
        if (kind == "bad mask")
            mask = mask.copy(0, 0, 5, 5);
        QVERIFY(mask.save(QString::fromStdWString(folder / L"pose.mask"), "PNG"));
    }

    // An invalid expected size stands for the mask that does not fit. MakePoseThumbnail must throw
    // std::runtime_error instead of returning an image.
    if (!thumbnail.isValid()) {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, MakePoseThumbnail(path, 60));
        return;
    }
    const QImage made = MakePoseThumbnail(path, 60);
    QCOMPARE(made.size(), thumbnail);
    // PoseThumbnailSize gives the same size from the picture's size alone, without decoding. It is
    // skipped for text, which has no size to give.
    if (kind != "text")
        QCOMPARE(PoseThumbnailSize(picture, 60), thumbnail);
    // The mask was all 0, so the middle of the thumbnail has alpha 0.
    if (kind == "masked")
        QCOMPARE(qAlpha(made.pixel(made.width() / 2, made.height() / 2)), 0);
}

// The viewport holds three rows, with at most 2 pixels left over after truncation. Every row is
// one item high. The header's columns plus the scroll bar's width fill the list's contents.
void PosesPageTests::threeRowsFillTheListAndTheColumnsItsWidth() {
    WizardFixture f;
    GiveCharacter(f, 4);
    StartOnPoses(f);
    CPosesList* list = List(f);
    const int item = Page(f)->ItemHeight();
    const int rows = list->viewport()->height();
    QVERIFY2(3 * item <= rows && rows < 3 * item + 3, qPrintable(QString::number(item)));
    for (int row = 0; row < 4; ++row)
        QCOMPARE(list->ItemBounds(row).height(), item);

    const QHeaderView* header = list->header();
    QCOMPARE(header->count(), 4);
    // Columns fill the list, less room for the vertical scroll bar.
    QCOMPARE(header->length() +
                 list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list),
             list->contentsRect().width());
    // The number column is wider than two digits.
    QVERIFY(header->sectionSize(0) > list->fontMetrics().horizontalAdvance("00"));
    // The image column holds the thumbnail of a 300 by 400 picture plus 5 pixels. That is the 2 on
    // the left and 3 on the right that the drawing tests take off the cell.
    QVERIFY(header->sectionSize(1) >= PoseThumbnailSize({300, 400}, item).width() + 5);
    // The file and description columns share the rest of the width, within 1 pixel of each other.
    QVERIFY(qAbs(header->sectionSize(2) - header->sectionSize(3)) <= 1);
}

// Row 1 is selected. Around it runs a 1-pixel edge of window colour, then the selection border,
// then a bluish fill. Rows 0 and 2 stay the window colour.
void PosesPageTests::selectedRowShowsTheSelectionPictureInsideItsMargin() {
    WizardFixture f;
    GiveCharacter(f, 3);
    StartOnPoses(f);
    CPosesList* list = List(f);
    Select(list, 1);
    const QRgb window = list->palette().color(QPalette::Base).rgb();

    const QImage shot = Shot(list);
    const QRect file1 = list->SubItemBounds(1, 2);
    // Three quarters of the way across the file cell, away from its text, so only the selection
    // drawing shows there.
    const int x = file1.left() + file1.width() * 3 / 4; // clear of the text
    const QRect selected = list->ItemBounds(1);
    const int y = selected.center().y();
    QCOMPARE(shot.pixel(x, selected.top()), window);
    QCOMPARE(shot.pixel(x, selected.top() + 1), selectionBorder);
    QCOMPARE(shot.pixel(x, selected.bottom()), window);
    QCOMPARE(shot.pixel(x, selected.bottom() - 1), selectionBorder);
    QCOMPARE(shot.pixel(selected.left(), y), window);
    QCOMPARE(shot.pixel(selected.left() + 1, y), selectionBorder);
    QCOMPARE(shot.pixel(selected.right(), y), window);
    QCOMPARE(shot.pixel(selected.right() - 1, y), selectionBorder);
    const QColor inside = shot.pixel(x, y);
    // Checked by ranges, not by one colour, so small differences in how the fill is blended still
    // pass.
    QVERIFY(inside.blue() > 240 && inside.red() < 225 && inside.red() > 185);

    // The rows around it show the window colour only.
    for (int row : {0, 2}) {
        const QRect bounds = list->ItemBounds(row);
        for (int at : {bounds.top(), bounds.top() + 1, bounds.center().y(), bounds.bottom() - 1})
            QCOMPARE(shot.pixel(x, at), window);
    }
}

void PosesPageTests::thumbnailIsDrawnFittedAndCentred_data() {
    QTest::addColumn<QSize>("picture");
    QTest::newRow("small: its own size") << QSize(30, 40);
    QTest::newRow("tall: as tall as the cell") << QSize(400, 800);
    QTest::newRow("wide: as wide as the cell") << QSize(800, 100);
}

// A single solid red pose. Its drawn pixels must lie inside the image cell less 2 on the left, 4
// at the top, 3 on the right and 4 at the bottom. It is drawn at its own size when it fits, and
// scaled down, keeping its shape, when it does not.
void PosesPageTests::thumbnailIsDrawnFittedAndCentred() {
    QFETCH(QSize, picture);
    WizardFixture f;
    GiveCharacter(f, 0);
    f.document.record.character.poses = {{Solid(f, L"art/solid.png", picture), L"Solid"}};
    StartOnPoses(f);
    CPosesList* list = List(f);

    const QImage shot = Shot(list);
    const QRect box = list->SubItemBounds(0, 1).adjusted(2, 4, -3, -4);
    const QRect drawn = Bounds(shot, list->ItemBounds(0), red);
    QVERIFY(box.contains(drawn));
    // The tall picture is 1 by 2, so its drawn width is half its height within 2 pixels. The wide
    // one is 8 by 1, so its height is an eighth of its width within 8.
    if (picture.height() <= box.height() && picture.width() <= box.width()) {
        QCOMPARE(drawn.size(), picture);
    } else if (picture.height() > picture.width()) {
        QCOMPARE(drawn.height(), box.height());
        QVERIFY(qAbs(drawn.width() * 2 - drawn.height()) <= 2);
    } else {
        QCOMPARE(drawn.width(), box.width());
        QVERIFY(qAbs(drawn.height() * 8 - drawn.width()) <= 8);
    }
    // Centred, halves rounding toward the top left.
    const int left = drawn.left() - box.left();
    const int right = box.right() - drawn.right();
    const int top = drawn.top() - box.top();
    const int bottom = box.bottom() - drawn.bottom();
    // Any odd leftover pixel goes to the right and to the bottom, so the left and top gaps are
    // never the larger ones.
    QVERIFY2(left <= right && right - left <= 1, qPrintable(QString("%1 %2").arg(left).arg(right)));
    QVERIFY2(top <= bottom && bottom - top <= 1, qPrintable(QString("%1 %2").arg(top).arg(bottom)));
    // Every pixel inside is the picture's.
    QCOMPARE(Bounds(shot, drawn, red), drawn);
}

// While the thumbnail is held back, an upright card three quarters as wide as the box is high
// stands in its place, centred. A box 52 high, for instance, gets a card 39 wide. Once the
// thumbnail lands, the card is gone and the 30 by 40 picture shows.
void PosesPageTests::placeholderHoldsThePlaceOfAThumbnailToCome() {
    WizardFixture f;
    GiveCharacter(f, 0);
    f.document.record.character.poses = {{Solid(f, L"art/solid.png", {30, 40}), L"Solid"}};
    ThumbnailGate gate;
    gate.HoldBack(Page(f));
    OpenPoses(f);
    CPosesList* list = List(f);
    const QRect box = list->SubItemBounds(0, 1).adjusted(2, 4, -3, -4);
    // The card's fill, looked for by exact colour in the screenshot.
    const QRgb placeholder = qRgb(226, 228, 232);

    // An upright card, as tall as the box, centred in it.
    QImage shot = Shot(list);
    const QRect card = Bounds(shot, list->ItemBounds(0), placeholder);
    QCOMPARE(card.height(), box.height());
    QCOMPARE(card.width(), box.height() * 3 / 4);
    QVERIFY(qAbs(card.center().x() - box.center().x()) <= 1);
    QVERIFY(Bounds(shot, list->ItemBounds(0), red).isEmpty());

    gate.Open();
    WaitForThumbnails(f);
    shot = Shot(list);
    QVERIFY(Bounds(shot, list->ItemBounds(0), placeholder).isEmpty());
    QCOMPARE(Bounds(shot, list->ItemBounds(0), red).size(), QSize(30, 40));
}

// Poses a package brought whose pictures are missing or not read stay in their rows: a mark in
// place of the thumbnail (a cracked picture, a dashed empty frame), and why, for a pointer and a
// screen reader alike. Nothing is decoded for them.
void PosesPageTests::aPictureThatCannotBeShownHasAMarkThatSaysWhy() {
    WizardFixture f;
    GiveCharacter(f, 0);
    auto& poses = f.document.record.character.poses;
    // walk.tif holds raw PPM bytes under a TIFF name, and gone.png is never written. JudgePicture
    // records each one's trouble before the page opens.
    const std::wstring tiff = f.folder.WriteFile(
        L"art/walk.tif", picture_making::Encode(picture_making::MakeFlat(8, 8, 24), FIF_PPMRAW, 0));
    const std::wstring gone = f.folder / L"art/gone.png";
    poses = {{Solid(f, L"art/solid.png", {30, 40}), L"Solid"},
             {tiff, L"Walking", characters::JudgePicture(tiff)},
             {gone, L"Gone", characters::JudgePicture(gone)}};
    ThumbnailGate gate;
    gate.HoldBack(Page(f));
    // The gate is opened at once, so nothing is held up. It only records what is asked for, and
    // only solid.png may be.
    gate.Open();
    StartOnPoses(f);
    CPosesList* list = List(f);

    QCOMPARE(gate.Asked(), QStringList{"solid.png"});
    QCOMPARE(Column(list, 2), (QStringList{"solid.png", "walk.tif", "gone.png"}));
    const QImage shot = Shot(list);
    const QRgb crack = BrokenPictureColour().rgb();
    for (int row : {1, 2}) {
        QVERIFY(Page(f)->Thumbnail(row)->isNull());
        const QString why =
            QString::fromStdWString(TroubleText(poses[static_cast<std::size_t>(row)].trouble));
        QCOMPARE(Cell(list, row, pose_column::image, Qt::ToolTipRole), why);
        QCOMPARE(Cell(list, row, pose_column::image, Qt::AccessibleTextRole), why);
        const QRect cell = list->SubItemBounds(row, pose_column::image);
        // The crack colour is drawn only for the missing picture in row 2. The frame colour shows
        // in both marked rows.
        QCOMPARE(Bounds(shot, cell, crack).isEmpty(), row == 2);
        QVERIFY(!Bounds(shot, cell, qRgb(128, 131, 138)).isEmpty()); // the frame
    }
    QCOMPARE(QString::fromStdWString(TroubleText(poses[2].trouble)),
             QString("Missing picture: \"gone.png\": No such file or directory"));
    QVERIFY(QString::fromStdWString(TroubleText(poses[1].trouble))
                .startsWith("Picture not shown: \"walk.tif\": "));
    QVERIFY(Bounds(shot, list->SubItemBounds(0, pose_column::image), crack).isEmpty());
    QVERIFY(f.dialogs.shown.empty());
    // Poses with a mark still let the page be left.
    QVERIFY(f.Next()); // marked poses go on with the character
}

// The hint frame is found by the hint colour at the middle of each edge of EditorRect. It follows
// the pointer over description cells and nowhere else.
void PosesPageTests::hintFrameFollowsThePointerOverDescriptions() {
    WizardFixture f;
    GiveCharacter(f, 3);
    StartOnPoses(f);
    CPosesList* list = List(f);
    const auto framed = [&](int row) {
        const QRect frame = Page(f)->EditorRect(row);
        const QImage shot = Shot(list);
        return shot.pixel(frame.center().x(), frame.top()) == hint &&
               shot.pixel(frame.left(), frame.center().y()) == hint &&
               shot.pixel(frame.right(), frame.center().y()) == hint &&
               shot.pixel(frame.center().x(), frame.bottom()) == hint;
    };
    QVERIFY(!framed(0));

    MoveTo(list, list->SubItemBounds(0, 3).center());
    QVERIFY(framed(0));
    MoveTo(list, list->SubItemBounds(0, 2).center()); // the file cell of the same row
    QVERIFY(!framed(0));
    MoveTo(list, list->SubItemBounds(1, 3).center());
    QVERIFY(framed(1));
    QVERIFY(!framed(0));
}

void PosesPageTests::listGrowsWithTheWindowAndRowsKeepTheirHeight_data() {
    QTest::addColumn<bool>("beforeArrival");
    QTest::newRow("grown while on the page") << false;
    QTest::newRow("grown before the page is first shown") << true;
}

// The item height and list height are first taken from a wizard of normal size. A second wizard is
// then grown 200 by 300, before reaching the page or after. The list must grow while rows keep
// their height, more rows come into sight, the columns still fill the width, and the buttons stay
// just under the list.
void PosesPageTests::listGrowsWithTheWindowAndRowsKeepTheirHeight() {
    QFETCH(bool, beforeArrival);
    const QSize growth(200, 300);
    int designedItem = 0;
    int designedListHeight = 0;
    {
        WizardFixture normal;
        GiveCharacter(normal, 20);
        StartOnPoses(normal);
        designedItem = Page(normal)->ItemHeight();
        designedListHeight = List(normal)->height();
    }
    WizardFixture f;
    GiveCharacter(f, 20);
    f.wizard.StartOnDetailsPage();
    f.Start();
    const QSize normalSize = f.wizard.size();
    if (beforeArrival)
        f.wizard.resize(normalSize + growth);
    QVERIFY(f.Next());
    WaitForThumbnails(f);
    if (!beforeArrival)
        f.wizard.resize(normalSize + growth);
    CPosesList* list = List(f);
    // The layout takes the new size after the resize is handled, so this waits, allowing 10 pixels
    // for what the rest of the page takes.
    QTRY_VERIFY(list->height() >= designedListHeight + growth.height() - 10);

    QCOMPARE(Page(f)->ItemHeight(), designedItem);
    QCOMPARE(list->ItemBounds(0).height(), designedItem);
    int inSight = 0;
    while (list->ItemBounds(inSight).bottom() < list->viewport()->height())
        ++inSight;
    // The extra height must bring in about one more row per item height. With items 60 high this
    // is at least 3 + 300 / 60 − 1 = 7 rows.
    QVERIFY2(inSight >= 3 + growth.height() / designedItem - 1,
             qPrintable(QString::number(inSight)));
    // The columns still fill the list, less the scroll bar's room.
    QCOMPARE(list->header()->length() +
                 list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list),
             list->contentsRect().width());
    // The buttons stay right under the list, however far away the page's bottom is.
    for (const char* name : {"addPose", "removePose", "movePoseUp", "movePoseDown"}) {
        const QRect button = Button(f, name)->geometry();
        QVERIFY(button.top() > list->geometry().bottom());
        QVERIFY(button.top() - list->geometry().bottom() < designedItem / 2);
    }
}

void PosesPageTests::theListHasTheFocusOnArrival() {
    WizardFixture f;
    GiveCharacter(f, 2);
    StartOnPoses(f);
    // Without an active window, focusWidget reports nothing, so the wizard is made active first.
    QApplication::setActiveWindow(&f.wizard);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(List(f)));
    // Coming back, too, from a click that left the focus on the button.
    QVERIFY(f.Next());
    // Focus is put on Back as a click would leave it. Coming back must still hand the focus to the
    // list.
    f.wizard.button(QWizard::BackButton)->setFocus(Qt::MouseFocusReason);
    QVERIFY(f.Back());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(List(f)));
}

// Keys pressed on the list with a row selected. F2, Return and keypad Enter open the editor on
// that row, Delete removes it, and Ctrl+Up and Ctrl+Down move it. Up alone only moves the
// selection, and F2 or Delete with nothing selected does nothing.
void PosesPageTests::keysOnTheListDescribeRemoveAndMove_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("poses");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<int>("editing");
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const QStringList kept{"p0.png", "p1.png", "p2.png"};
    QTest::newRow("F2 describes") << int(Qt::Key_F2) << none << 1 << kept << 1 << 1;
    QTest::newRow("Return describes") << int(Qt::Key_Return) << none << 2 << kept << 2 << 2;
    QTest::newRow("keypad Enter describes")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << 0 << kept << 0 << 0;
    QTest::newRow("Delete removes")
        << int(Qt::Key_Delete) << none << 1 << QStringList{"p0.png", "p2.png"} << 1 << -1;
    QTest::newRow("Ctrl+Up moves up")
        << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1
        << QStringList{"p1.png", "p0.png", "p2.png"} << 0 << -1;
    QTest::newRow("Ctrl+Down moves down")
        << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::ControlModifier) << 1
        << QStringList{"p0.png", "p2.png", "p1.png"} << 2 << -1;
    QTest::newRow("Ctrl+Up on the first row: nowhere to go")
        << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ControlModifier) << 0 << kept << 0 << -1;
    QTest::newRow("Up alone only selects") << int(Qt::Key_Up) << none << 1 << kept << 0 << -1;
    QTest::newRow("F2 without a selection") << int(Qt::Key_F2) << none << -1 << kept << -1 << -1;
    QTest::newRow("Delete without a selection")
        << int(Qt::Key_Delete) << none << -1 << kept << -1 << -1;
}

void PosesPageTests::keysOnTheListDescribeRemoveAndMove() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, selected);
    QFETCH(QStringList, poses);
    QFETCH(int, selectedAfter);
    QFETCH(int, editing);
    WizardFixture f;
    GiveCharacter(f, 3);
    StartOnPoses(f);
    Select(List(f), selected);

    QTest::keyClick(List(f), static_cast<Qt::Key>(key), modifiers);
    // None of these keys leaves the page, not even Return, which edits instead.
    QCOMPARE(f.Current(), page_id::poses);
    QCOMPARE(PoseFiles(f), poses);
    QCOMPARE(Column(List(f), pose_column::file), poses);
    QCOMPARE(Column(List(f), pose_column::number), Numbers(static_cast<int>(poses.size())));
    QCOMPARE(List(f)->SelectedRow(), selectedAfter);
    QCOMPARE(Page(f)->EditingRow(), editing);
    if (editing >= 0)
        QCOMPARE(Editor(f)->text(), Description(f, editing));
}

// With nothing selected, Return is not taken by the list, and the wizard's Next goes on to the
// quality page.
void PosesPageTests::enterWithoutASelectionGoesOn() {
    WizardFixture f;
    GiveCharacter(f, 1);
    StartOnPoses(f);
    Select(List(f), -1);
    QTest::keyClick(List(f), Qt::Key_Return);
    QVERIFY(f.WaitForWork());
    QCOMPARE(f.Current(), page_id::quality);
}

// `end` is selected first to scroll the list to one end. `selected` is then moved within sight.
// The row that changes places with it may be out of sight, and the list must not scroll to show
// it.
void PosesPageTests::movingARowInSightDoesNotScroll_data() {
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("selectedAfter");
    // The list is first scrolled to one end, then a row there moved within sight.
    // The row under the one taken out is out of sight: the list must not go and look for it.
    QTest::newRow("Move Up on the lowest row in sight") << 0 << 2 << "up button" << 1;
    QTest::newRow("Ctrl+Up on the lowest row in sight") << 0 << 2 << "up key" << 1;
    QTest::newRow("Move Up on the last row") << 5 << 5 << "up button" << 4;
    QTest::newRow("Ctrl+Up on the last row") << 5 << 5 << "up key" << 4;
    QTest::newRow("Move Down on the row before the last") << 5 << 4 << "down button" << 5;
    QTest::newRow("Move Up on the second row") << 0 << 1 << "up button" << 0;
    QTest::newRow("Ctrl+Down on the first row") << 0 << 0 << "down key" << 1;
}

void PosesPageTests::movingARowInSightDoesNotScroll() {
    QFETCH(int, end);
    QFETCH(int, selected);
    QFETCH(QString, how);
    QFETCH(int, selectedAfter);
    WizardFixture f;
    GiveCharacter(f, 6);
    StartOnPoses(f);
    Select(List(f), end);
    Select(List(f), selected);
    // The scroll position after both selections, which the move must keep.
    const int scrolled = List(f)->verticalScrollBar()->value();

    if (how == "up button")
        Click(f, "movePoseUp");
    else if (how == "down button")
        Click(f, "movePoseDown");
    else
        QTest::keyClick(List(f), how == "up key" ? Qt::Key_Up : Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(List(f)->SelectedRow(), selectedAfter);
    QCOMPARE(List(f)->verticalScrollBar()->value(), scrolled);
}

// Dropped files go in before the row they fall on, or at the end when they fall below the last
// row. The last file dropped is selected.
void PosesPageTests::picturesDroppedGoInWhereTheyFall_data() {
    QTest::addColumn<int>("onRow"); // -1: below the last row
    QTest::addColumn<QStringList>("poses");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("on the first row")
        << 0 << QStringList{"a.png", "b.png", "p0.png", "p1.png"} << 1;
    QTest::newRow("on the second row")
        << 1 << QStringList{"p0.png", "a.png", "b.png", "p1.png"} << 2;
    QTest::newRow("below the last row")
        << -1 << QStringList{"p0.png", "p1.png", "a.png", "b.png"} << 3;
}

void PosesPageTests::picturesDroppedGoInWhereTheyFall() {
    QFETCH(int, onRow);
    QFETCH(QStringList, poses);
    QFETCH(int, selectedAfter);
    WizardFixture f;
    GiveCharacter(f, 2);
    StartOnPoses(f);
    CPosesList* list = List(f);
    // 4 pixels under the bottom-left corner of the last row, so the drop falls below every row.
    const QPoint point = onRow >= 0 ? list->ItemBounds(onRow).center()
                                    : list->ItemBounds(1).bottomLeft() + QPoint(20, 4);
    const auto data =
        testing_support::FilesData({QString::fromStdWString(f.Picture(L"new/a.png")),
                                    QString::fromStdWString(f.Picture(L"new/b.png"))});

    QVERIFY(testing_support::DragAndDrop(list->viewport(), point, *data).dropped);
    WaitForThumbnails(f);
    QVERIFY(f.dialogs.shown.empty());
    QCOMPARE(PoseFiles(f), poses);
    QCOMPARE(Column(list, pose_column::file), poses);
    QCOMPARE(Column(list, pose_column::number), Numbers(4));
    QCOMPARE(list->SelectedRow(), selectedAfter);
    CheckEveryRowShowsItsOwnPose(f);
}

// Three files are dropped on row 0, the middle one text. The same message Add would give is shown
// once, owned by the page, and the two pictures go in before p0.
void PosesPageTests::droppedFilesThatAreNoPicturesGetAddsMessage() {
    WizardFixture f;
    GiveCharacter(f, 1);
    StartOnPoses(f);
    const std::wstring notes = f.folder.WriteFile(L"new/notes.txt", "just words");
    const auto data = testing_support::FilesData(
        {QString::fromStdWString(f.Picture(L"new/a.png")), QString::fromStdWString(notes),
         QString::fromStdWString(f.Picture(L"new/b.png"))});

    QVERIFY(
        testing_support::DragAndDrop(List(f)->viewport(), List(f)->ItemBounds(0).center(), *data)
            .dropped);
    WaitForThumbnails(f);
    QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(f.dialogs.shown[0].text, InvalidPictureMessage(notes));
    QCOMPARE(f.dialogs.shown[0].owner, static_cast<QWidget*>(Page(f)));
    QCOMPARE(PoseFiles(f), (QStringList{"a.png", "b.png", "p0.png"}));
    QCOMPARE(Column(List(f), pose_column::file), PoseFiles(f));
}

// Row 0 is dragged from its own list onto the centre of row 3 and goes in before it. It ends at
// row 2 with its description, selection and thumbnail image, and every other row keeps its own
// thumbnail.
void PosesPageTests::rowsDraggedWithinTheListReorderThePoses() {
    WizardFixture f;
    GiveDistinctPoses(f, 4);
    StartOnPoses(f);
    CPosesList* list = List(f);
    const qint64 moving = Page(f)->Thumbnail(0)->cacheKey();
    const std::unique_ptr<QMimeData> data = RowDragData(list, 0);
    // Row 3 is scrolled into view so the drop point lies inside the viewport.
    list->scrollTo(list->model()->index(3, 0));

    QVERIFY(testing_support::DragAndDrop(list->viewport(), list->ItemBounds(3).center(), *data)
                .dropped);
    QCOMPARE(PoseFiles(f), (QStringList{"q1.png", "q2.png", "q0.jpg", "q3.png"}));
    QCOMPARE(Column(list, pose_column::file), PoseFiles(f));
    QCOMPARE(Column(list, pose_column::number), Numbers(4));
    QCOMPARE(Description(f, 2), QString("d0"));
    QCOMPARE(list->SelectedRow(), 2);
    QCOMPARE(Page(f)->Thumbnail(2)->cacheKey(), moving);
    CheckEveryRowShowsItsOwnPose(f);
}

// A press on a description that moves off as a drag takes the row along, Qt's own drag, and
// opens no editor; the drag, which nobody takes here, changes nothing.
void PosesPageTests::aDescriptionPressedAndDraggedOpensNoEditor() {
    WizardFixture f;
    GiveCharacter(f, 3);
    StartOnPoses(f);
    CPosesList* list = List(f);
    QWidget* viewport = list->viewport();
    const QPoint from = list->SubItemBounds(0, pose_column::description).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QPoint at = from;
    // Three moves, each one drag distance further down, with the button held, which is enough for
    // the list to start its drag.
    for (int step = 0; step < 3; ++step) {
        at += QPoint(0, QApplication::startDragDistance());
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);

    QCOMPARE(Page(f)->EditingRow(), -1);
    QCOMPARE(list->SelectedRow(), 0);
    QCOMPARE(PoseFiles(f), (QStringList{"p0.png", "p1.png", "p2.png"}));
    QCOMPARE(f.wizard.UndoStack().count(), 0);
}

// The picture a drag carries is drawn by the delegate a cell at a time, each where it is asked
// for: pieced together, the cells show the row as the list does.
void PosesPageTests::aRowDrawnCellByCellLooksAsTheListShowsIt() {
    WizardFixture f;
    GiveCharacter(f, 3);
    StartOnPoses(f);
    CPosesList* list = List(f);
    Select(list, 1);
    const QRect row = list->ItemBounds(1);
    const QImage shown = Shot(list).copy(row);
    QImage pieced(row.size(), QImage::Format_RGB32);
    // Black shows any pixel that no cell paints.
    pieced.fill(Qt::black);
    {
        QPainter painter(&pieced);
        QStyleOptionViewItem option;
        option.state = QStyle::State_Selected;
        // From the last cell to the first: each is drawn only where it is asked for.
        for (int column = pose_column::count - 1; column >= 0; --column) {
            const QModelIndex index = list->model()->index(1, column);
            // Each cell's rect is made relative to the row, matching the image that is being
            // pieced together.
            option.rect = list->visualRect(index).translated(-row.topLeft());
            list->itemDelegate()->paint(&painter, option, index);
        }
    }
    // The list draws its separators over the rows; the delegate, only the rows.
    QList<int> separators;
    // The right edge of each column but the last, where the list draws its separator.
    for (int column = 0; column + 1 < pose_column::count; ++column)
        separators.append(list->SubItemBounds(1, column).right() - row.left());
    for (int y = 0; y < row.height(); ++y) {
        for (int x = 0; x < row.width(); ++x) {
            if (!separators.contains(x))
                QVERIFY2(pieced.pixel(x, y) == shown.pixel(x, y),
                         qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
    }
}

// A pixel checkerboard exactly the thumbnail's height in device pixels is added. It must come back
// unscaled, at the list's device pixel ratio, and be drawn pixel for pixel where FitAndCentre
// places it.
void PosesPageTests::thumbnailsAreMadeAndDrawnAtDevicePixels() {
    WizardFixture f;
    GiveCharacter(f, 0);
    StartOnPoses(f);
    CPosesList* list = List(f);
    const qreal ratio = list->devicePixelRatioF();
    // Run again with a scale factor, the list must see it.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        QCOMPARE(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    // A checkerboard exactly as tall as a thumbnail in device pixels: any scaling smears it.
    const int height = qRound(PoseThumbnailHeight(Page(f)->ItemHeight()) * ratio);
    // An even width of about three quarters of the height. For example, a height of 52 gives 2 ×
    // (156 / 8) = 2 × 19 = 38.
    const int width = 2 * (height * 3 / 8);
    QImage board(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            board.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    const std::wstring path = f.folder / L"new/board.png";
    boost::filesystem::create_directories(characters::ToPath(path).parent_path());
    QVERIFY(board.save(QString::fromStdWString(path), "PNG"));
    f.dialogs.pictures.push_back({path});
    Click(f, "addPose");
    WaitForThumbnails(f);

    const std::optional<QImage> thumbnail = Page(f)->Thumbnail(0);
    QVERIFY(thumbnail);
    QCOMPARE(thumbnail->size(), board.size());
    QCOMPARE(thumbnail->devicePixelRatio(), ratio);
    // The new pose is selected after Add. Clearing the selection draws its row unselected.
    list->clearSelection();
    const QImage shot = Shot(list);
    QCOMPARE(shot.devicePixelRatio(), ratio);
    const QRect box =
        list->SubItemBounds(0, pose_column::image).marginsRemoved(poseThumbnailMargins);
    // FitAndCentre places the thumbnail in device-independent pixels. Multiplying by the ratio
    // gives its corner in the screenshot's device pixels.
    const QPoint at =
        FitAndCentre(thumbnail->deviceIndependentSize().toSize(), box).topLeft() * ratio;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            QVERIFY2(shot.pixel(at + QPoint(x, y)) == board.pixel(x, y),
                     qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
}

// One change per row, with the files and descriptions after it, the row selected after undo and
// the row selected after redo.
void PosesPageTests::eachChangeIsUndoneAndRedoneWhole_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<int>("selectedUndone");
    QTest::addColumn<int>("selectedRedone");
    // Row 1 is selected, so a and b go in after it. Undo selects row 1 again, and redo selects b
    // at row 3.
    QTest::newRow("two pictures added after row 2")
        << "add" << QStringList{"p0.png", "p1.png", "a.png", "b.png", "p2.png"}
        << QStringList{"d0", "d1", "", "", "d2"} << 1 << 3;
    QTest::newRow("two pictures dropped on the first row")
        << "drop" << QStringList{"a.png", "b.png", "p0.png", "p1.png", "p2.png"}
        << QStringList{"", "", "d0", "d1", "d2"} << 0 << 1;
    QTest::newRow("removed with the button")
        << "remove" << QStringList{"p0.png", "p2.png"} << QStringList{"d0", "d2"} << 1 << 1;
    // Undo selects the restored last row, 2. Redo selects the new last row, 1.
    QTest::newRow("the last removed with Delete")
        << "delete" << QStringList{"p0.png", "p1.png"} << QStringList{"d0", "d1"} << 2 << 1;
    QTest::newRow("moved up with the button") << "up" << QStringList{"p0.png", "p2.png", "p1.png"}
                                              << QStringList{"d0", "d2", "d1"} << 2 << 1;
    QTest::newRow("moved down with Ctrl+Down")
        << "ctrl down" << QStringList{"p1.png", "p0.png", "p2.png"} << QStringList{"d1", "d0", "d2"}
        << 0 << 1;
    // p0 is dragged below the last row, to the end. Undo selects row 0 and redo selects row 2.
    QTest::newRow("dragged below the last row")
        << "drag" << QStringList{"p1.png", "p2.png", "p0.png"} << QStringList{"d1", "d2", "d0"} << 0
        << 2;
    QTest::newRow("described in place") << "describe" << QStringList{"p0.png", "p1.png", "p2.png"}
                                        << QStringList{"d0", "new", "d2"} << 1 << 1;
}

// One user action is one step back and one step forward, with the row it concerns selected.
void PosesPageTests::eachChangeIsUndoneAndRedoneWhole() {
    QFETCH(QString, change);
    QFETCH(QStringList, files);
    QFETCH(QStringList, descriptions);
    QFETCH(int, selectedUndone);
    QFETCH(int, selectedRedone);
    WizardFixture f;
    GiveCharacter(f, 3);
    StartOnPoses(f);
    CPosesList* list = List(f);
    QUndoStack& stack = f.wizard.UndoStack();
    // A copy of the whole character, so undo is checked against all of it, troubles included, not
    // just files and descriptions.
    const characters::CCharacter before = f.document.record.character;
    const auto descriptionsNow = [&f] {
        QStringList texts;
        for (const characters::CPose& pose : f.document.record.character.poses)
            texts.append(QString::fromStdWString(pose.description));
        return texts;
    };

    if (change == "add") {
        Select(list, 1);
        f.dialogs.pictures.push_back({f.Picture(L"new/a.png"), f.Picture(L"new/b.png")});
        Click(f, "addPose");
    } else if (change == "drop") {
        const auto data =
            testing_support::FilesData({QString::fromStdWString(f.Picture(L"new/a.png")),
                                        QString::fromStdWString(f.Picture(L"new/b.png"))});
        QVERIFY(testing_support::DragAndDrop(list->viewport(), list->ItemBounds(0).center(), *data)
                    .dropped);
    } else if (change == "remove") {
        Select(list, 1);
        Click(f, "removePose");
    } else if (change == "delete") {
        Select(list, 2);
        QTest::keyClick(list, Qt::Key_Delete);
    } else if (change == "up") {
        Select(list, 2);
        Click(f, "movePoseUp");
    } else if (change == "ctrl down") {
        Select(list, 0);
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    } else if (change == "drag") {
        const std::unique_ptr<QMimeData> data = RowDragData(list, 0);
        // 5 pixels under row 2's bottom-left corner, so the drop falls below every row.
        QVERIFY(testing_support::DragAndDrop(
                    list->viewport(), list->ItemBounds(2).bottomLeft() + QPoint(10, 5), *data)
                    .dropped);
    } else if (change == "describe") {
        ClickCell(list, 1, 3);
        QTest::keyClicks(Editor(f), "new");
        QTest::keyClick(Editor(f), Qt::Key_Return);
    }
    WaitForThumbnails(f);
    const characters::CCharacter after = f.document.record.character;
    QCOMPARE(PoseFiles(f), files);
    QCOMPARE(descriptionsNow(), descriptions);
    QCOMPARE(stack.count(), 1);

    stack.undo();
    // After undo the character equals its copy from before, and each list column matches it. Then
    // every thumbnail is checked again, since undo may have brought poses back.
    QVERIFY(f.document.record.character == before);
    QCOMPARE(Column(list, pose_column::file), PoseFiles(f));
    QCOMPARE(Column(list, pose_column::description), descriptionsNow());
    QCOMPARE(Column(list, pose_column::number), Numbers(3));
    QCOMPARE(list->SelectedRow(), selectedUndone);
    WaitForThumbnails(f);
    CheckEveryRowShowsItsOwnPose(f);

    stack.redo();
    WaitForThumbnails(f);
    QVERIFY(f.document.record.character == after);
    QCOMPARE(Column(list, pose_column::file), files);
    QCOMPARE(Column(list, pose_column::description), descriptions);
    QCOMPARE(list->SelectedRow(), selectedRedone);
    CheckEveryRowShowsItsOwnPose(f);
    QVERIFY(f.dialogs.shown.empty());
}

// What is known of a picture that cannot be shown comes back with its pose, and nothing is
// decoded for it again.
void PosesPageTests::aPictureTroubleSurvivesUndoAndRedo() {
    // Pose 1's picture is missing. It is moved down with Ctrl+Down and removed with Delete, then
    // both steps are undone and the move is redone. Its trouble and tooltip must follow it each
    // time, with no thumbnail asked for.
    WizardFixture f;
    GiveCharacter(f, 3);
    auto& poses = f.document.record.character.poses;
    poses[1].picture = f.folder / L"art/gone.png";
    poses[1].trouble = characters::JudgePicture(poses[1].picture);
    QCOMPARE(poses[1].trouble.kind, characters::PictureTrouble::Kind::missing);
    StartOnPoses(f);
    CPosesList* list = List(f);
    const QString why = Cell(list, 1, pose_column::image, Qt::ToolTipRole);
    QVERIFY(!why.isEmpty());
    ThumbnailGate gate;
    // The gate goes in after the page has settled and opens at once. It only records, so an empty
    // Asked list shows undo and redo decoded nothing.
    gate.HoldBack(Page(f));
    gate.Open();

    Select(list, 1);
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    // After the move, the missing pose is at row 2 and still selected, so Delete removes it.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(PoseFiles(f), (QStringList{"p0.png", "p2.png"}));
    for (int step = 0; step < 2; ++step)
        f.wizard.UndoStack().undo();
    QCOMPARE(PoseFiles(f), (QStringList{"p0.png", "gone.png", "p2.png"}));
    QCOMPARE(poses[1].trouble.kind, characters::PictureTrouble::Kind::missing);
    QCOMPARE(Cell(list, 1, pose_column::image, Qt::ToolTipRole), why);
    // The mark, and not a thumbnail, is what its image cell shows again.
    QVERIFY(list->model()->index(1, pose_column::image).data(CPosesModel::MarkRole).isValid());
    f.wizard.UndoStack().redo();
    QCOMPARE(poses[2].trouble.kind, characters::PictureTrouble::Kind::missing);
    QCOMPARE(Cell(list, 2, pose_column::image, Qt::ToolTipRole), why);
    QVERIFY(!Page(f)->ThumbnailsPending());
    QVERIFY(gate.Asked().isEmpty());
}

// The stack outlives a save: undone on the last page, the changes come back into the document,
// which then differs from what was saved.
void PosesPageTests::changesComeBackWhenUndoneAfterASave() {
    WizardFixture f;
    GiveCharacter(f, 2);
    // A real destination folder, so going on to the finish page saves the character there.
    const std::wstring out = f.folder / L"out";
    boost::filesystem::create_directories(characters::ToPath(out));
    f.document.record.destinationFolder = out;
    StartOnPoses(f);
    CPosesList* list = List(f);
    ClickCell(list, 0, 3);
    QTest::keyClicks(Editor(f), "Leaping");
    QTest::keyClick(Editor(f), Qt::Key_Return);
    Select(list, 1);
    Click(f, "removePose");
    // Next through every page to the finish, which saves, after which nothing is unkept.
    while (f.Current() != page_id::finish)
        QVERIFY(f.Next());
    QVERIFY(!f.wizard.HasUnkeptChanges());
    const characters::CCharacter saved = f.document.record.character;

    QUndoStack& stack = f.wizard.UndoStack();
    // The first undo brings back the removed pose, so the character now differs from what was
    // saved.
    stack.undo();
    QCOMPARE(PoseFiles(f), (QStringList{"p0.png", "p1.png"}));
    QVERIFY(f.wizard.HasUnkeptChanges());
    stack.undo();
    QCOMPARE(Description(f, 0), QString("d0"));
    stack.redo();
    stack.redo();
    QVERIFY(f.document.record.character == saved);
    QVERIFY(!f.wizard.HasUnkeptChanges());
}

// The list's context menu, after a Delete. It must offer Undo with the step's name and Redo, each
// with the platform's shortcut and Undo alone enabled, and its Undo must bring the pose back.
void PosesPageTests::theContextMenuUndoesAndRedoes() {
    WizardFixture f;
    GiveCharacter(f, 2);
    StartOnPoses(f);
    CPosesList* list = List(f);
    Select(list, 0);
    QTest::keyClick(list, Qt::Key_Delete);
    QStringList shown;
    // The shot fires once events are handled again, which is while the menu is up. It records each
    // action's text, shortcut and enabled state, triggers the first action and closes the menu.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction* undo = nullptr;
        for (QAction* action : menu->actions()) {
            shown.append(action->text() + '\t' + action->shortcut().toString() + '\t' +
                         (action->isEnabled() ? "on" : "off"));
            if (!undo)
                undo = action;
        }
        undo->trigger();
        menu->close();
    });
    const QPoint at = list->ItemBounds(0).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &event);
    QTRY_COMPARE(shown.size(), 2);
    // The shortcuts are the platform's, as the window's own.
    const QString undoKeys = QKeySequence(QKeySequence::Undo).toString();
    // Redo's first binding, the one shown first, since the platform may give it more than one.
    const QString redoKeys = QKeySequence::keyBindings(QKeySequence::Redo).value(0).toString();
    QVERIFY(!undoKeys.isEmpty() && !redoKeys.isEmpty());
    QCOMPARE(shown, (QStringList{"Undo Remove Pose\t" + undoKeys + "\ton",
                                 "Redo\t" + redoKeys + "\toff"}));
    QCOMPARE(PoseFiles(f), (QStringList{"p0.png", "p1.png"}));
    QCOMPARE(list->SelectedRow(), 0);
}

// A window-wide Ctrl+Z, as the wizard's, does not take the key from the open editor.
void PosesPageTests::theEditorKeepsItsOwnUndoWhileOpen() {
    // After a Delete the stack holds one step. In the editor, Ctrl+Z must undo the typed text and
    // leave the stack alone. Once the editor is closed, the same key on the list undoes the
    // removal.
    WizardFixture f;
    GiveCharacter(f, 2);
    StartOnPoses(f);
    QApplication::setActiveWindow(&f.wizard);
    Select(List(f), 1);
    QTest::keyClick(List(f), Qt::Key_Delete);
    QCOMPARE(f.wizard.UndoStack().index(), 1);

    // The editor opens on row 0, since p1 is gone.
    ClickCell(List(f), 0, 3);
    QTRY_VERIFY(Editor(f)->hasFocus());
    QTest::keyClick(Editor(f), Qt::Key_End);
    QTest::keyClicks(Editor(f), "xy");
    QTest::keyClick(Editor(f), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Editor(f)->text(), QString("d0"));
    QCOMPARE(f.wizard.UndoStack().index(), 1);
    QCOMPARE(PoseFiles(f), QStringList{"p0.png"});

    QTest::keyClick(Editor(f), Qt::Key_Escape);
    QTest::keyClick(List(f), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(PoseFiles(f), (QStringList{"p0.png", "p1.png"}));
}

// The list reads to a screen reader as a list named Poses, with one item per row named "file:
// description". An empty description leaves the file name alone. The selected row is the focus
// child, and while the editor is open it is an extra child that has the focus.
void PosesPageTests::theListReadsAsPosesAndTheEditorHasTheFocus() {
    WizardFixture f;
    GiveCharacter(f, 3);
    // An empty description, so row 2 is named by its file alone, without a colon.
    f.document.record.character.poses[2].description.clear();
    StartOnPoses(f);
    QApplication::setActiveWindow(&f.wizard);
    CPosesList* list = List(f);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
    Select(list, 1);

    QAccessibleInterface* poses = QAccessible::queryAccessibleInterface(list);
    QVERIFY(poses);
    QCOMPARE(poses->role(), QAccessible::List);
    QCOMPARE(poses->text(QAccessible::Name), QString("Poses"));
    QCOMPARE(poses->childCount(), 3);
    const QStringList names{"p0.png: d0", "p1.png: d1", "p2.png"};
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface* item = poses->child(row);
        QVERIFY(item);
        QCOMPARE(item->role(), QAccessible::ListItem);
        QCOMPARE(item->text(QAccessible::Name), names[row]);
        QCOMPARE(item->parent(), poses);
        QCOMPARE(poses->indexOfChild(item), row);
        QCOMPARE(item->state().selected, row == 1);
    }
    QCOMPARE(poses->focusChild(), poses->child(1));

    ClickCell(list, 1, 3);
    QTRY_VERIFY(Editor(f)->hasFocus());
    // While open, the editor is a fourth child at index 3, after the rows. Escape removes it, and
    // the focus returns to the selected row.
    QCOMPARE(poses->childCount(), 4);
    QAccessibleInterface* editor = poses->child(3);
    QVERIFY(editor);
    QCOMPARE(editor->object(), static_cast<QObject*>(Editor(f)));
    QCOMPARE(editor->role(), QAccessible::EditableText);
    QCOMPARE(editor->text(QAccessible::Name), QString("Pose description"));
    QCOMPARE(editor->text(QAccessible::Value), QString("d1"));
    QVERIFY(editor->state().focused);
    QCOMPARE(editor->parent(), poses);
    QCOMPARE(poses->indexOfChild(editor), 3);
    QCOMPARE(poses->focusChild(), editor);
    QCOMPARE(QAccessible::queryAccessibleInterface(&f.wizard)->focusChild(), editor);

    QTest::keyClick(Editor(f), Qt::Key_Escape);
    QCOMPARE(poses->childCount(), 3);
    QCOMPARE(poses->focusChild(), poses->child(1));
}

QTEST_MAIN(PosesPageTests)
#include "PosesPageTests.moc"

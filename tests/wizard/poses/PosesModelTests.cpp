// The model of the poses list driven directly: the note of a pose's row (what the save will do to
// its picture beyond storing it, following the quality settings as they change), and the drags
// and drops and moves that come to it from Qt's item views, each one undoable step.
#include "app/CharacterDocument.h"
#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "support/Drops.h"
#include "support/PictureMaking.h"
#include "support/Pictures.h"
#include "support/ScratchFolder.h"
#include "wizard/ChangeCommand.h"
#include "wizard/poses/PoseDrags.h"
#include "wizard/poses/PoseRows.h"
#include "wizard/poses/PosesModel.h"

#include <FreeImage.h>
#include <QMimeData>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>
#include <memory>
#include <string>

using testing_support::ScratchFolder;

namespace {

// A setter in the shape CChangeCommand<bool> takes, so that turning keepOriginal off goes through
// the undo stack as one step and can be undone like any other change.
void SetKeepOriginal(CCharacterDocument& document, const bool& keep) {
    document.exportSettings.keepOriginal = keep;
}

// Reads the file column of `row` for `role`. NoteRole is the default; the same helper reads the
// tooltip, which must carry the same text.
QString Note(const CPosesModel& model, int row, int role = CPosesModel::NoteRole) {
    return model.index(row, pose_column::file).data(role).toString();
}

// The file names of the document's poses, in order.
QStringList PoseFiles(const CCharacterDocument& document) {
    // Keeps only each picture's file name, through ToPath and FromPath, so the lists compare the
    // same whatever scratch folder the pictures sit in.
    QStringList names;
    for (const characters::CPose& pose : document.record.character.poses)
        names.append(QString::fromStdWString(
            characters::FromPath(characters::ToPath(pose.picture).filename())));
    return names;
}

// Poses p0, p1 and p2 of pictures that are there, in a model over them with its undo stack, and
// pictures a.png and b.png beside them to drop; the row each change chooses is recorded.
struct ModelFixture {
    // Three poses p0 to p2, described d0 to d2, with no trouble. a.png and b.png are written but
    // not added, so drops can name files that exist. The thumbnail maker returns a blank 4 by 4
    // image so no picture is decoded. Reload(48, 1.0) builds the rows. Each RowChosen is recorded
    // in `chosen`.
    ModelFixture() {
        for (int i = 0; i < 3; ++i)
            document.record.character.poses.push_back(
                {.picture = Picture(L"p" + std::to_wstring(i)),
                 .description = L"d" + std::to_wstring(i),
                 .trouble = {}});
        (void)Picture(L"a");
        (void)Picture(L"b");
        model.SetThumbnailMaker(
            [](const std::wstring&, int) { return QImage(4, 4, QImage::Format_RGB32); });
        model.Reload(48, 1.0);
        // The lambda captures `this`, so it is only valid while the fixture lives; every test
        // keeps the fixture in scope for its whole body.
        QObject::connect(&model, &CPosesModel::RowChosen, [this](int row) { chosen = row; });
    }
    // Writes a 6 by 8 PNG under art/ and returns its path. The constructor calls it for both the
    // poses and the pictures to drop.
    std::wstring Picture(const std::wstring& name) const {
        return testing_support::WritePicture(folder, L"art/" + name + L".png", 6, 8);
    }
    // The same art/<name>.png path as Picture writes, as a QString for the drop data; nothing is
    // written here.
    QString Path(const QString& name) const {
        return QString::fromStdWString(folder / (L"art/" + name.toStdWString() + L".png"));
    }
    // The cells of row `row`, as the list's selection hands them to a drag.
    QModelIndexList Row(const CPosesModel& of, int row) const {
        QModelIndexList cells;
        for (int column = 0; column < of.columnCount(); ++column)
            cells.append(of.index(row, column));
        return cells;
    }

    // The declaration order matters. The model's initialiser takes document and undoStack by
    // reference, and members are built in declaration order. The constructor body then writes into
    // folder, so all four must exist before it runs.
    ScratchFolder folder;
    CCharacterDocument document;
    QUndoStack undoStack;
    CPosesModel model{document, undoStack};
    // Starts at -2, a value RowChosen is not expected to send. That lets a row of the data table
    // state "no row was chosen" apart from any real row or -1.
    int chosen = -2;
};

} // namespace

class PosesModelTests : public QObject {
    Q_OBJECT

private slots:
    // FreeImage is set up once for the whole run, because the picture_making helpers save and
    // encode through it.
    void initTestCase() { FreeImage_Initialise(TRUE); }
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void noteSaysWhatTheSaveWillDo_data();
    void noteSaysWhatTheSaveWillDo();

    void dropsAreTakenWholeAsOneStep_data();
    void dropsAreTakenWholeAsOneStep();
    void aDragCarriesOneRow();
    void moveRowsIsOneStep_data();
    void moveRowsIsOneStep();
};

// Each file's expected note, first while originals are kept and then once they are re-encoded. An
// empty note means the save stores the picture as it is. The TIFF is re-encoded in both cases, and
// only the reason added to its note changes.
void PosesModelTests::noteSaysWhatTheSaveWillDo_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kept");      // the note while originals are kept
    QTest::addColumn<QString>("optimised"); // and once they are re-encoded
    QTest::newRow("still png") << "still.png"
                               << ""
                               << "";
    QTest::newRow("animated gif") << "dance.gif"
                                  << ""
                                  << "only the first frame is stored";
    QTest::newRow("tiff") << "scan.tif"
                          << "re-encoded as JPEG: this format cannot be kept"
                          << "re-encoded as JPEG";
}

// Builds a one-pose document over a file of the row's kind and checks the note under keepOriginal
// true. It then flips the setting through the undo stack and checks that the note follows, and
// that it returns on undo.
void PosesModelTests::noteSaysWhatTheSaveWillDo() {
    QFETCH(QString, file);
    QFETCH(QString, kept);
    QFETCH(QString, optimised);
    const ScratchFolder folder;
    const std::wstring path = folder / file.toStdWString();
    // The .gif row is written as an animated GIF. The other rows are one flat picture, saved as
    // TIFF for .tif and as PNG otherwise.
    if (file.endsWith(".gif"))
        picture_making::SaveAnimatedGif(3, 8, 6, path);
    else
        picture_making::Save(picture_making::MakeFlat(8, 6, 24),
                             file.endsWith(".tif") ? FIF_TIFF : FIF_PNG, path);
    CCharacterDocument document;
    // Originals start kept, so the `kept` column is the first note checked.
    document.exportSettings.keepOriginal = true;
    document.record.character.poses = {{.picture = path, .description = L"Pose", .trouble = {}}};
    QUndoStack undoStack;
    CPosesModel model(document, undoStack);
    // The note needs no thumbnail of the picture, only its first bytes and its frames.
    model.SetThumbnailMaker(
        [](const std::wstring&, int) { return QImage(4, 4, QImage::Format_RGB32); });
    model.Reload(48, 1.0);
    // Waits for the model's pending work to finish, so the note is read only after the picture has
    // been looked at.
    QTRY_VERIFY(!model.ThumbnailsPending());

    QCOMPARE(Note(model, 0), kept);
    QCOMPARE(Note(model, 0, Qt::ToolTipRole), kept);
    const QString accessible =
        model.index(0, pose_column::number).data(Qt::AccessibleTextRole).toString();
    QCOMPARE(accessible, kept.isEmpty() ? file + ": Pose" : file + ": Pose (" + kept + ")");

    // The spy is made before the push, so the dataChanged emitted by the settings change is
    // caught.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Pushing runs the command's redo at once, so keepOriginal is false before the next
    // comparison.
    undoStack.push(new CChangeCommand<bool>(document, &SetKeepOriginal, true, false));
    QCOMPARE(Note(model, 0), optimised);
    QVERIFY2(!changed.isEmpty(), "the row is drawn again");
    // Undo sets keepOriginal back to true, and the note must return to its kept text without a
    // Reload.
    undoStack.undo();
    QCOMPARE(Note(model, 0), kept);
}

// Each row gives what the drag carries, the drop action, the row and parent the view would pass,
// and whether the drop is taken. It also gives the resulting file order, with an empty list
// meaning unchanged, and the row RowChosen reports, with -2 meaning none.
void PosesModelTests::dropsAreTakenWholeAsOneStep_data() {
    QTest::addColumn<QString>("carried");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("row");   // the row the drop names, -1 for none
    QTest::addColumn<int>("onRow"); // the row it fell onto, -1 for none
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("poses"); // empty: nothing changed
    QTest::addColumn<int>("chosen");
    const int copy = Qt::CopyAction;
    const int move = Qt::MoveAction;
    const QStringList none;
    // The files go in at row 1 in the order carried, so a.png lands at 1 and b.png at 2. The row
    // chosen is 2, the last one dropped.
    QTest::newRow("files between the first rows")
        << "files" << copy << 1 << -1 << true
        << QStringList{"p0.png", "a.png", "b.png", "p1.png", "p2.png"} << 2;
    QTest::newRow("files at the end")
        << "files" << copy << -1 << -1 << true
        << QStringList{"p0.png", "p1.png", "p2.png", "a.png", "b.png"} << 4;
    // A drop onto row 2, with no row named, inserts before that row. a.png and b.png take rows 2
    // and 3, and 3 is chosen.
    QTest::newRow("files onto a row: before it")
        << "files" << copy << -1 << 2 << true
        << QStringList{"p0.png", "p1.png", "a.png", "b.png", "p2.png"} << 3;
    // Files are only copied in, so a drag that offers only a move is refused even though it
    // carries files.
    QTest::newRow("files offered only as a move: refused")
        << "files" << move << 1 << -1 << false << none << -2;
    // One address that is not a local file refuses the whole drop, and the local file it carries
    // is not taken either.
    QTest::newRow("a file and a web address: refused whole")
        << "file and web" << copy << 1 << -1 << false << none << -2;
    QTest::newRow("a web address: refused") << "web" << copy << 1 << -1 << false << none << -2;
    QTest::newRow("plain text: refused") << "text" << copy << 1 << -1 << false << none << -2;
    QTest::newRow("the last row moved up to the top")
        << "row 2" << move << 0 << -1 << true << QStringList{"p2.png", "p0.png", "p1.png"} << 0;
    // Row 0 is named to go before row 2. Once it is taken out, the rows close up and it lands at
    // 1, which is the row chosen.
    QTest::newRow("the first row moved down before the last")
        << "row 0" << move << 2 << -1 << true << QStringList{"p1.png", "p0.png", "p2.png"} << 1;
    QTest::newRow("the first row moved to the end")
        << "row 0" << move << -1 << -1 << true << QStringList{"p1.png", "p2.png", "p0.png"} << 2;
    // A drag of the list's own row dropped by a window system that calls it a copy.
    QTest::newRow("a row of this list moves, whatever the drag calls it")
        << "row 1" << copy << 0 << -1 << true << QStringList{"p1.png", "p0.png", "p2.png"} << 0;
    // Row 1 dropped before row 2 is where it already is. The drop is taken, so the view sees
    // success, but no step is pushed and no row is chosen.
    QTest::newRow("a row dropped just below itself: taken, and stays")
        << "row 1" << move << 2 << -1 << true << none << -2;
    // This carries the right format, but it comes from `other`, a second model over the same
    // poses. It is refused because the source model is not this one.
    QTest::newRow("a row of another list: refused")
        << "row 0 of another list" << move << 2 << -1 << false << none << -2;
    QTest::newRow("a row of another run of the program: refused")
        << "row 0 of another run" << move << 2 << -1 << false << none << -2;
}

// Builds the carried data for the row, offers it to the fixture's model through canDropMimeData
// and dropMimeData, and checks the order, the row count, the chosen row and the undo stack. A
// change must then undo to the order before and redo to the one after.
void PosesModelTests::dropsAreTakenWholeAsOneStep() {
    QFETCH(QString, carried);
    QFETCH(int, action);
    QFETCH(int, row);
    QFETCH(int, onRow);
    QFETCH(bool, taken);
    QFETCH(QStringList, poses);
    QFETCH(int, chosen);
    ModelFixture f;
    // A second model over a copy of the fixture's poses. A row dragged from it has a well-formed
    // payload that names a different model.
    CCharacterDocument otherDocument;
    QUndoStack otherStack;
    CPosesModel other(otherDocument, otherStack);
    otherDocument.record.character.poses = f.document.record.character.poses;
    other.Reload(48, 1.0);
    std::unique_ptr<QMimeData> data;
    if (carried == "files") {
        data = testing_support::FilesData({f.Path("a"), f.Path("b")});
    } else if (carried == "file and web") {
        data = testing_support::FilesData({f.Path("a")}, {QUrl("https://example.org/b.png")});
    } else if (carried == "web") {
        data = testing_support::FilesData({}, {QUrl("https://example.org/b.png")});
    } else if (carried == "text") {
        data = std::make_unique<QMimeData>();
        data->setText(f.Path("a"));
    } else if (carried.endsWith("of another run")) {
        data = std::make_unique<QMimeData>();
        data->setData(poseRowFormat,
                      QByteArray::number(QCoreApplication::applicationPid() + 1) + ':' +
                          QByteArray::number(reinterpret_cast<quintptr>(&f.model)) + ":0");
    } else {
        // The carried text is "row N" or "row N of another list"; the second word gives the row,
        // taken from the fixture's model or from `other`.
        const CPosesModel& from = carried.endsWith("of another list") ? other : f.model;
        data.reset(from.mimeData(f.Row(from, carried.split(' ')[1].toInt())));
    }
    QVERIFY(data);
    const QStringList before = PoseFiles(f.document);
    // When the drop falls onto a row, the view passes that row's file cell as the parent and -1 as
    // the row.
    const QModelIndex parent = onRow >= 0 ? f.model.index(onRow, pose_column::file) : QModelIndex();
    const auto dropAction = static_cast<Qt::DropAction>(action);
    const bool changed = !poses.isEmpty();

    // Both calls must give the same answer. A view that was told the drop can be taken must not
    // then have it refused.
    QCOMPARE(f.model.canDropMimeData(data.get(), dropAction, row, 0, parent), taken);
    QCOMPARE(f.model.dropMimeData(data.get(), dropAction, row, 0, parent), taken);
    // Dropped files are checked in the background. The wait lets those checks end, so the order
    // compared is the one that stays, not one a late check could still change.
    QTRY_VERIFY(!f.model.ThumbnailsPending()); // the pictures dropped are checked, and stay
    QCOMPARE(PoseFiles(f.document), changed ? poses : before);
    // The view's row count must match the document after the drop, whether or not the drop was
    // taken.
    QCOMPARE(f.model.rowCount(), static_cast<int>(f.document.record.character.poses.size()));
    QCOMPARE(f.chosen, chosen);
    // A taken change is exactly one undo step. A refusal, or a drop that changes nothing, pushes
    // none.
    QCOMPARE(f.undoStack.count(), changed ? 1 : 0);
    if (!changed)
        return;
    f.undoStack.undo();
    QCOMPARE(PoseFiles(f.document), before);
    f.undoStack.redo();
    QCOMPARE(PoseFiles(f.document), poses);
}

// The model's drag side: only moves are offered, the payload is one row in the model's own format,
// and flags let every cell start a drag while drops land only between rows.
void PosesModelTests::aDragCarriesOneRow() {
    ModelFixture f;
    QCOMPARE(f.model.supportedDragActions(), Qt::MoveAction);
    QVERIFY(f.model.mimeTypes().contains(poseRowFormat));
    const std::unique_ptr<QMimeData> one(f.model.mimeData(f.Row(f.model, 1)));
    QVERIFY(one && one->hasFormat(poseRowFormat));
    // No URLs, so dropping the row onto another program or a file manager offers it no files.
    QVERIFY(!one->hasUrls()); // nothing that another program would take as files
    // The list selects one row at a time: cells of two rows make no drag.
    QVERIFY(!f.model.mimeData({f.model.index(0, 0), f.model.index(1, 0)}));
    QVERIFY(!f.model.mimeData({}));
    // Every cell of a row drags it; the rows take drops between them, never onto themselves.
    for (int column = 0; column < f.model.columnCount(); ++column)
        QVERIFY(f.model.flags(f.model.index(1, column)) & Qt::ItemIsDragEnabled);
    // Rows refuse drops onto themselves, while the root takes them. The view therefore offers only
    // positions between rows, which dropMimeData receives as a row with an invalid parent.
    QVERIFY(!(f.model.flags(f.model.index(1, 0)) & Qt::ItemIsDropEnabled));
    QVERIFY(f.model.flags(QModelIndex()) & Qt::ItemIsDropEnabled);
}

// `destination` counts rows as they are before the move, as QAbstractItemModel::moveRows does. An
// empty `poses` list means the call returns false and nothing changes.
void PosesModelTests::moveRowsIsOneStep_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("destination");   // the row it goes in before, as the rows are now
    QTest::addColumn<QStringList>("poses"); // empty: refused, nothing changed
    QTest::addColumn<int>("chosen");
    QTest::newRow("up") << 1 << 1 << 0 << QStringList{"p1.png", "p0.png", "p2.png"} << 0;
    // Row 0 is named to go before row 2. After it is taken out it sits at 1, so 1 is chosen.
    QTest::newRow("down") << 0 << 1 << 2 << QStringList{"p1.png", "p0.png", "p2.png"} << 1;
    QTest::newRow("to the end") << 0 << 1 << 3 << QStringList{"p1.png", "p2.png", "p0.png"} << 2;
    // Moving a row before itself, or before the row just below it, leaves the order as it was.
    // Both are refused so that no empty step reaches the stack.
    QTest::newRow("before itself: stays") << 1 << 1 << 1 << QStringList{} << -2;
    QTest::newRow("before the next: stays") << 1 << 1 << 2 << QStringList{} << -2;
    // Only one row moves at a time, so a count of 2 is refused even though the destination is
    // valid.
    QTest::newRow("two rows at once") << 0 << 2 << 3 << QStringList{} << -2;
    QTest::newRow("a row that is not there") << 3 << 1 << 0 << QStringList{} << -2;
    QTest::newRow("past the end") << 0 << 1 << 4 << QStringList{} << -2;
}

// Calls moveRows directly, as a view would, and checks the order, the chosen row and the single
// undo step. It also checks that the row moved as a move, keeping its thumbnail, and that undo
// puts it back and chooses its old row.
void PosesModelTests::moveRowsIsOneStep() {
    QFETCH(int, source);
    QFETCH(int, count);
    QFETCH(int, destination);
    QFETCH(QStringList, poses);
    QFETCH(int, chosen);
    ModelFixture f;
    // The thumbnails must all be in first, so the image recorded for `source` is the one that
    // should travel with it.
    QTRY_VERIFY(!f.model.ThumbnailsPending());
    // value_or covers an empty optional, so a source out of range records a null image instead of
    // failing here.
    const QImage thumbnail = f.model.Thumbnail(source).value_or(QImage());
    const QStringList before = PoseFiles(f.document);
    QSignalSpy moved(&f.model, &QAbstractItemModel::rowsMoved);
    const bool taken = !poses.isEmpty();

    QCOMPARE(f.model.moveRows(QModelIndex(), source, count, QModelIndex(), destination), taken);
    QCOMPARE(PoseFiles(f.document), taken ? poses : before);
    QCOMPARE(f.chosen, chosen);
    QCOMPARE(f.undoStack.count(), taken ? 1 : 0);
    if (!taken)
        return;
    // Moved as a move, the thumbnail with it, not taken out and put back.
    QCOMPARE(moved.size(), 1);
    // The same cacheKey shows that the very same QImage now sits at the new row. It was carried
    // across, not made again.
    QCOMPARE(f.model.Thumbnail(chosen)->cacheKey(), thumbnail.cacheKey());
    f.undoStack.undo();
    QCOMPARE(PoseFiles(f.document), before);
    // Undo reports the row's old position as chosen, so the view can select it where it came back
    // to.
    QCOMPARE(f.chosen, source);
}

QTEST_MAIN(PosesModelTests)
#include "PosesModelTests.moc"

// The note of a pose's row: what the save will do to its picture beyond storing it, following the
// quality settings as they change.
#include "app/CharacterDocument.h"
#include "characters/files/Utf8.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"
#include "wizard/ChangeCommand.h"
#include "wizard/poses/PoseRows.h"
#include "wizard/poses/PosesModel.h"

#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>
#include <string>

using testing_support::ScratchFolder;

namespace {

void SetKeepOriginal(CCharacterDocument& document, const bool& keep) {
    document.exportSettings.keepOriginal = keep;
}

QString Note(const CPosesModel& model, int row, int role = CPosesModel::NoteRole) {
    return model.index(row, pose_column::file).data(role).toString();
}

} // namespace

class PosesModelTests : public QObject {
    Q_OBJECT

private slots:
    void noteSaysWhatTheSaveWillDo_data();
    void noteSaysWhatTheSaveWillDo();
};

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

void PosesModelTests::noteSaysWhatTheSaveWillDo() {
    QFETCH(QString, file);
    QFETCH(QString, kept);
    QFETCH(QString, optimised);
    const ScratchFolder folder;
    const std::wstring path = folder / file.toStdWString();
    if (file.endsWith(".gif"))
        picture_making::SaveAnimatedGif(3, 8, 6, path);
    else
        picture_making::Save(picture_making::MakeFlat(8, 6, 24),
                             file.endsWith(".tif") ? FIF_TIFF : FIF_PNG, path);
    CCharacterDocument document;
    document.exportSettings.keepOriginal = true;
    document.record.character.poses = {{.picture = path, .description = L"Pose", .trouble = {}}};
    QUndoStack undoStack;
    CPosesModel model(document, undoStack);
    // The note needs no thumbnail of the picture, only its first bytes and its frames.
    model.SetThumbnailMaker(
        [](const std::wstring&, int) { return QImage(4, 4, QImage::Format_RGB32); });
    model.Reload(48, 1.0);
    QTRY_VERIFY(!model.ThumbnailsPending());

    QCOMPARE(Note(model, 0), kept);
    QCOMPARE(Note(model, 0, Qt::ToolTipRole), kept);
    const QString accessible =
        model.index(0, pose_column::number).data(Qt::AccessibleTextRole).toString();
    QCOMPARE(accessible, kept.isEmpty() ? file + ": Pose" : file + ": Pose (" + kept + ")");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    undoStack.push(new CChangeCommand<bool>(document, &SetKeepOriginal, true, false));
    QCOMPARE(Note(model, 0), optimised);
    QVERIFY2(!changed.isEmpty(), "the row is drawn again");
    undoStack.undo();
    QCOMPARE(Note(model, 0), kept);
}

QTEST_MAIN(PosesModelTests)
#include "PosesModelTests.moc"

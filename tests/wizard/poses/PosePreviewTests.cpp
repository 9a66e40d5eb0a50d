// The preview beside the poses list: the selected pose as the package will hold it, following
// the selection and the settings for storing pictures, flipped to the original, over a ground
// of the user's choice, and why a picture cannot be stored when it cannot.
#include "app/PackageOpen.h"
#include "app/PackageSave.h"
#include "characters/files/Filesystem.h"
#include "characters/pictures/Masks.h"
#include "controls/PreviewArea.h"
#include "display/PictureForDisplay.h"
#include "support/PictureMaking.h"
#include "support/Pictures.h"
#include "wizard/ChangeCommand.h"
#include "wizard/Mnemonics.h"
#include "wizard/PageIds.h"
#include "wizard/WizardFixture.h"
#include "wizard/poses/PosePreview.h"
#include "wizard/poses/PosesList.h"

#include <FreeImage.h>
#include <QAccessible>
#include <QComboBox>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <boost/filesystem/operations.hpp>
#include <optional>
#include <unzip.h>
#include <utility>

namespace {

// Preparing a photo takes a while on a busy machine.
constexpr int patience = 60000;

// Looks the pane up by object name on the poses page each time, so every call finds the current
// widget.
CPosePreview* Preview(const WizardFixture& f) {
    return f.wizard.page(page_id::poses)->findChild<CPosePreview*>(QStringLiteral("posePreview"));
}

// The picture area inside the preview pane, found by its object name.
CPreviewArea* Area(const WizardFixture& f) {
    return Preview(f)->findChild<CPreviewArea*>(QStringLiteral("previewPicture"));
}

// Text of one named label inside the pane, such as "previewDescription" or "previewSize".
QString LabelText(const WizardFixture& f, const char* name) {
    return Preview(f)->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

// QTRY keeps the event loop running while it polls, so results queued by the preview can arrive;
// the test fails after patience milliseconds.
void WaitForPreview(const WizardFixture& f) {
    QTRY_VERIFY_WITH_TIMEOUT(!Preview(f)->Pending(), patience);
}

// The setter handed to CChangeCommand: it writes one settings value into the document.
void Apply(CCharacterDocument& document, const characters::ExportSettings& settings) {
    document.exportSettings = settings;
}

// A change of the settings as the quality page makes one: onto the undo stack.
void ChangeSettings(WizardFixture& f, const characters::ExportSettings& after) {
    // The document's current settings go in as the value before the change, and after as the new
    // value.
    f.wizard.UndoStack().push(new CChangeCommand<characters::ExportSettings>(
        f.document, Apply, f.document.exportSettings, after));
}

// Default settings; the tests expect them to keep each file as it is ("Kept as it is").
const characters::ExportSettings kept{};
// Settings that re-encode as JPEG at the given quality, fitted into a box × box square. For
// example, Optimised(60, 100) turns a 400 × 300 picture into 100 × 75.
characters::ExportSettings Optimised(int quality, int box) {
    return {.keepOriginal = false,
            .fitIntoDimensions = true,
            .maxWidth = box,
            .maxHeight = box,
            .jpegQuality = quality};
}

// On the poses page with the preview shown, the first pose selected.
void StartWithPreview(WizardFixture& f, const std::vector<std::wstring>& pictures,
                      const characters::ExportSettings& settings) {
    // A name and an avatar are set, and Next must then lead from the details page onto the poses
    // page. Each picture becomes a pose named "pose".
    characters::CCharacter& character = f.document.record.character;
    character.name = L"Robo";
    character.avatar = f.Picture(L"robo.png");
    for (const std::wstring& picture : pictures)
        character.poses.push_back({picture, L"pose"});
    f.document.exportSettings = settings;
    f.wizard.StartOnDetailsPage();
    f.Start();
    QVERIFY(f.Next());
    QCOMPARE(f.Current(), page_id::poses);
    // The pane is shown before row 0 is selected, so the selection is what starts the preview's
    // work.
    f.Control<QPushButton>("showPreview")->click();
    QVERIFY(Preview(f)->isVisible());
    f.Control<CPosesList>("posesList")->SelectRow(0);
}

// Writes a 24-bit noise PNG of the given size into the test folder and returns its path. Random
// noise barely compresses, so the file is large for its dimensions.
std::wstring Noise(const WizardFixture& f, const std::wstring& name, unsigned width,
                   unsigned height) {
    const std::wstring path = f.folder / name;
    picture_making::Save(picture_making::MakeNoise(width, height, 24), FIF_PNG, path);
    return path;
}

// How the archive holds an entry: the bytes it takes there and its method (0 stored, 8
// deflated); nothing for an entry it lacks.
std::optional<std::pair<std::uint64_t, int>> Archived(const std::wstring& archive,
                                                      const std::string& entry) {
    // A package that cannot be opened counts the same as a missing entry.
    unzFile zip = unzOpen64(characters::NativePath(archive).c_str());
    if (zip == nullptr)
        return std::nullopt;
    unz_file_info64 info{};
    // The 1 asks for a case-sensitive name match. Locating the entry makes it current, so its info
    // can then be read.
    const bool found =
        unzLocateFile(zip, entry.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
    (void)unzClose(zip); // only read
    if (!found)
        return std::nullopt;
    // compressed_size is what the entry occupies in the archive, not its unpacked size.
    return std::pair{static_cast<std::uint64_t>(info.compressed_size),
                     static_cast<int>(info.compression_method)};
}

// Formats bytes as the size label is expected to read: a one-decimal, 1024-based size, then the
// exact count in the locale's digits. For example, 1536 gives "1.5 KB (1,536 bytes)" in an English
// locale.
QString SizeText(std::uint64_t bytes) {
    const QLocale locale;
    return QStringLiteral("%1 (%2 bytes)")
        .arg(locale.formattedDataSize(static_cast<qint64>(bytes), 1,
                                      QLocale::DataSizeTraditionalFormat),
             locale.toString(static_cast<qulonglong>(bytes)));
}

} // namespace

class PosePreviewTests : public QObject {
    Q_OBJECT

private slots:
    // FreeImage is set up once for all tests, since the picture-making helpers save through it.
    void initTestCase() { FreeImage_Initialise(TRUE); }
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void showsThePoseAsTheSaveStoresIt_data();
    void showsThePoseAsTheSaveStoresIt();
    void followsTheSelectionAndTheSettings();
    void showsNothingStaleAfterAQuickChange();
    void flipsToTheOriginal_data();
    void flipsToTheOriginal();
    void showsTransparencyOverTheChosenGround_data();
    void showsTransparencyOverTheChosenGround();
    void saysWhyAPictureCannotBeStored_data();
    void saysWhyAPictureCannotBeStored();
    void controlsAreNamedAndReachable();
    void openingThePreviewMakesRoomForIt();
};

// Rows give the kind of picture, whether to optimise (quality 60 into a 100 box) and the
// description expected. The 400 × 300 photo fits as 100 × 75; the 300 × 200 ghost as 100 × 67,
// since 200 × 100 / 300 = 66.7 rounds up.
void PosePreviewTests::showsThePoseAsTheSaveStoresIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("optimise");
    QTest::addColumn<QString>("description");
    // Shrunk into the box and re-encoded.
    QTest::newRow("optimised") << "photo" << true << "Stored as JPEG, quality 60, 100 × 75";
    // Re-encoded, its transparency in a mask entry.
    QTest::newRow("transparency") << "transparent" << true
                                  << "Stored as JPEG with a mask, quality 60, 100 × 67";
    // A small file kept, deflated by the save.
    QTest::newRow("kept, deflated") << "bmp" << false << "Kept as it is";
    // A file larger than a sample, read only while it is written.
    QTest::newRow("kept, large") << "noise" << false << "Kept as it is";
}

// The preview's pixels are those of the package's own entry (and mask), decoded as the program
// decodes an opened package's pictures; its size is what the archive holds them in.
void PosePreviewTests::showsThePoseAsTheSaveStoresIt() {
    QFETCH(QString, kind);
    QFETCH(bool, optimise);
    QFETCH(QString, description);
    WizardFixture f;
    std::wstring picture;
    if (kind == "photo")
        picture = testing_support::WritePicture(f.folder, L"walk.png", 400, 300);
    else if (kind == "transparent")
        picture = testing_support::WritePicture(f.folder, L"ghost.png", 300, 200, "png", true);
    else if (kind == "bmp")
        picture = testing_support::WritePicture(f.folder, L"sit.bmp", 60, 40, "bmp");
    else
        picture = Noise(f, L"noise.png", 260, 260);
    // Only the photo and transparent rows are optimised; the BMP and the noise are kept.
    StartWithPreview(f, {picture}, optimise ? Optimised(60, 100) : kept);
    WaitForPreview(f);
    // Taken before the save, then compared with what the reopened package's entry decodes to.
    const QImage shown = Preview(f)->StoredImage();
    QVERIFY(!shown.isNull());
    QCOMPARE(LabelText(f, "previewDescription"), description);

    const std::wstring package = f.folder / L"robo.vmcharacter";
    // After the package is written and read back into a fresh document, the pose's picture names
    // the package's own entry.
    WritePackage(package, f.document);
    CCharacterDocument reopened;
    LoadPackageContents(package, reopened);
    const std::wstring entry = reopened.record.character.poses.at(0).picture;
    QCOMPARE(shown, LoadPictureForDisplay(entry));

    // The archive is searched by the file names of the entry and of its mask path.
    const std::string name = characters::ToPath(entry).filename().string();
    const std::string mask = characters::ToPath(characters::GetMaskPath(entry)).filename().string();
    const auto archived = Archived(package, name);
    const auto archivedMask = Archived(package, mask);
    QVERIFY(archived);
    // Only the transparent picture gets a mask entry.
    QCOMPARE(archivedMask.has_value(), kind == "transparent");
    // The size shown is the picture entry's stored bytes plus the mask's, if there is one.
    QCOMPARE(LabelText(f, "previewSize"),
             SizeText(archived->first + (archivedMask ? archivedMask->first : 0)));
    // Only the BMP is deflated (8); the JPEGs and the kept noise PNG are stored (0).
    QCOMPARE(archived->second, kind == "bmp" ? 8 : 0);
}

void PosePreviewTests::followsTheSelectionAndTheSettings() {
    WizardFixture f;
    // With kept settings each pose shows at its own size: 120 × 90 for row 0, 80 × 60 for row 1.
    StartWithPreview(f,
                     {testing_support::WritePicture(f.folder, L"a.png", 120, 90),
                      testing_support::WritePicture(f.folder, L"b.png", 80, 60)},
                     kept);
    auto* list = f.Control<CPosesList>("posesList");
    WaitForPreview(f);
    QCOMPARE(Preview(f)->StoredImage().size(), QSize(120, 90));

    list->SelectRow(1);
    WaitForPreview(f);
    QCOMPARE(Preview(f)->StoredImage().size(), QSize(80, 60));
    QCOMPARE(LabelText(f, "previewDescription"), QString("Kept as it is"));

    // A change of the settings, its undo and its redo, while the page is in sight.
    ChangeSettings(f, Optimised(40, 40));
    WaitForPreview(f);
    // Fitting 80 × 60 into a 40 box gives 40 × 30.
    QCOMPARE(LabelText(f, "previewDescription"), QString("Stored as JPEG, quality 40, 40 × 30"));
    QCOMPARE(Preview(f)->StoredImage().size(), QSize(40, 30));
    // Undo brings back the kept settings and redo the optimised ones; the preview redoes its work
    // after each.
    f.wizard.UndoStack().undo();
    WaitForPreview(f);
    QCOMPARE(LabelText(f, "previewDescription"), QString("Kept as it is"));
    f.wizard.UndoStack().redo();
    WaitForPreview(f);
    QCOMPARE(Preview(f)->StoredImage().size(), QSize(40, 30));

    // Changed on the quality page, and back.
    QVERIFY(f.Next());
    // Choosing keepOriginal on the quality page changes the settings. Row 1 is selected again
    // after coming back, before waiting.
    f.Control<QRadioButton>("keepOriginal")->click();
    QVERIFY(f.Back());
    list->SelectRow(1);
    WaitForPreview(f);
    QCOMPARE(LabelText(f, "previewDescription"), QString("Kept as it is"));
    QCOMPARE(Preview(f)->StoredImage().size(), QSize(80, 60));

    // No pose selected: nothing to show.
    list->SelectRow(-1);
    // With no selection, no work is pending and the area shows a prompt instead of a picture.
    QVERIFY(!Preview(f)->Pending());
    QVERIFY(Area(f)->Picture().isNull());
    QCOMPARE(Area(f)->Text(), QString("Select a pose to see it as it will be stored."));
    QCOMPARE(LabelText(f, "previewSize"), QString());
}

// Work for a choice given up is dropped: neither its picture nor its figures ever show.
void PosePreviewTests::showsNothingStaleAfterAQuickChange() {
    WizardFixture f;
    // The large noise pose under slow settings is selected first. The switch to row 1 and the new
    // settings follow straight away, so that earlier work is still running.
    StartWithPreview(f,
                     {Noise(f, L"large.png", 2400, 1800),
                      testing_support::WritePicture(f.folder, L"small.png", 160, 120)},
                     Optimised(30, 1000));
    f.Control<CPosesList>("posesList")->SelectRow(1);
    ChangeSettings(f, Optimised(90, 100));
    // Pending must be true right after the change. While it stays true, each 5 ms poll checks that
    // the area and the description stay empty. The loop itself has no time limit.
    QVERIFY(Preview(f)->Pending());
    while (Preview(f)->Pending()) {
        QVERIFY(Area(f)->Picture().isNull());
        QCOMPARE(LabelText(f, "previewDescription"), QString());
        QTest::qWait(5);
    }
    // 160 × 120 fitted into a 100 box gives 100 × 75.
    QCOMPARE(LabelText(f, "previewDescription"), QString("Stored as JPEG, quality 90, 100 × 75"));
    QCOMPARE(Preview(f)->StoredImage().size(), QSize(100, 75));
}

// Three ways to show the original: the toggle button, Space held on the area, or the left mouse
// button held on it.
void PosePreviewTests::flipsToTheOriginal_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("button") << "button";
    QTest::newRow("Space held on the picture") << "key";
    QTest::newRow("mouse button held on the picture") << "mouse";
}

void PosePreviewTests::flipsToTheOriginal() {
    QFETCH(QString, way);
    WizardFixture f;
    const std::wstring picture = testing_support::WritePicture(f.folder, L"walk.png", 200, 150);
    StartWithPreview(f, {picture}, Optimised(50, 100));
    WaitForPreview(f);
    const QImage stored = Preview(f)->StoredImage();
    QCOMPARE(Area(f)->Picture(), stored);

    auto* button = f.Control<QPushButton>("previewOriginal");
    CPreviewArea* area = Area(f);
    // For the button, `on` is ignored: each click toggles it. For the key and the mouse, the
    // original shows while held and the stored picture returns on release.
    const auto flip = [&](bool on) {
        if (way == "button") {
            button->click();
        } else if (way == "key") {
            if (on)
                QTest::keyPress(area, Qt::Key_Space);
            else
                QTest::keyRelease(area, Qt::Key_Space);
        } else {
            if (on)
                QTest::mousePress(area, Qt::LeftButton);
            else
                QTest::mouseRelease(area, Qt::LeftButton);
        }
    };
    flip(true);
    QVERIFY(Preview(f)->ShowsOriginal());
    // Only the button stays checked; holding a key or a mouse button leaves it unchecked.
    QCOMPARE(button->isChecked(), way == "button");
    // The original is decoded from the file itself. Its size is the file's size on disk, and the
    // area's accessible name and description change with what is shown.
    QCOMPARE(Area(f)->Picture(), LoadPictureForDisplay(picture));
    QCOMPARE(LabelText(f, "previewDescription"), QString("Original file, 200 × 150"));
    QCOMPARE(LabelText(f, "previewSize"),
             SizeText(boost::filesystem::file_size(characters::ToPath(picture))));
    QCOMPARE(QAccessible::queryAccessibleInterface(area)->text(QAccessible::Name),
             QString("Original picture"));
    QVERIFY(QAccessible::queryAccessibleInterface(area)
                ->text(QAccessible::Description)
                .startsWith("Original file, 200 × 150\n"));

    // Flipping back restores the stored picture and its description.
    flip(false);
    QVERIFY(!Preview(f)->ShowsOriginal());
    QCOMPARE(Area(f)->Picture(), stored);
    QCOMPARE(LabelText(f, "previewDescription"), QString("Stored as JPEG, quality 50, 100 × 75"));
}

// Each row gives the index of a ground in the combo box and the colours a transparent pixel may be
// drawn in: the two checkerboard greys, white or dark grey.
void PosePreviewTests::showsTransparencyOverTheChosenGround_data() {
    QTest::addColumn<int>("ground");
    QTest::addColumn<QList<QRgb>>("colours");
    QTest::newRow("checkerboard") << 0 << QList<QRgb>{qRgb(204, 204, 204), qRgb(153, 153, 153)};
    QTest::newRow("light") << 1 << QList<QRgb>{qRgb(255, 255, 255)};
    QTest::newRow("dark") << 2 << QList<QRgb>{qRgb(32, 32, 32)};
}

// Where the stored picture is transparent, the ground shows; where it is opaque, the picture.
void PosePreviewTests::showsTransparencyOverTheChosenGround() {
    QFETCH(int, ground);
    QFETCH(QList<QRgb>, colours);
    WizardFixture f;
    // An 80 × 40 picture: the left half transparent black (x < 40), the right half opaque blue.
    const std::wstring picture = f.folder / L"half.png";
    // Shrunk, so that it is re-encoded however small its file.
    picture_making::Save(picture_making::MakePicture(
                             80, 40, 32,
                             [](unsigned x, unsigned) {
                                 return x < 40
                                            ? picture_making::Rgba{.r = 0, .g = 0, .b = 0, .a = 0}
                                            : picture_making::Rgba{.r = 0, .g = 0, .b = 255};
                             }),
                         FIF_PNG, picture);
    // A 40 box shrinks it to 40 × 20, so it is re-encoded with a mask.
    StartWithPreview(f, {picture}, Optimised(100, 40));
    WaitForPreview(f);
    QCOMPARE(LabelText(f, "previewDescription"),
             QString("Stored as JPEG with a mask, quality 100, 40 × 20"));
    f.Control<QComboBox>("previewGround")->setCurrentIndex(ground);

    CPreviewArea* area = Area(f);
    // A pixel of the picture on a pixel of the screen: 40 device pixels wide at any scale.
    const QImage drawn = area->grab().toImage();
    // If the picture is drawn centred, 10 pixels left of the centre fall in its transparent half
    // and 10 right in its opaque half.
    const QPoint centre(drawn.width() / 2, drawn.height() / 2);
    const QRgb transparent = drawn.pixel(centre - QPoint(10, 0));
    // On failure, the colour found is printed in hexadecimal.
    QVERIFY2(colours.contains(transparent), qPrintable(QString::number(transparent, 16)));
    const QColor opaque = drawn.pixelColor(centre + QPoint(10, 0));
    // JPEG encoding shifts colours slightly, so the blue is checked within a margin rather than
    // exactly.
    QVERIFY(opaque.blue() > 240 && opaque.red() < 16 && opaque.green() < 16);
}

void PosePreviewTests::saysWhyAPictureCannotBeStored_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("optimise");
    QTest::addColumn<QString>("text");
    // Rows give the file, whether to optimise and the text the area must show.
    QTest::newRow("not a picture, optimised")
        << "notes" << true << "Cannot be stored: not a picture";
    QTest::newRow("missing") << "missing" << false << "Cannot be stored: No such file or directory";
    // Kept, it goes in as it is; only showing it fails.
    QTest::newRow("not a picture, kept") << "notes" << false << "Cannot be shown.";
}

void PosePreviewTests::saysWhyAPictureCannotBeStored() {
    QFETCH(QString, file);
    QFETCH(bool, optimise);
    QFETCH(QString, text);
    WizardFixture f;
    // "notes" is a text file named as a PNG; otherwise the path is never written, so the file is
    // missing.
    const std::wstring picture = file == "notes"
                                     ? f.folder.WriteFile(L"notes.png", "no picture at all")
                                     : std::wstring(f.folder / L"gone.png");
    StartWithPreview(f, {picture}, optimise ? Optimised(75, 1000) : kept);
    WaitForPreview(f);
    // With a failure no stored image exists, and the area shows the reason as text.
    QVERIFY(Preview(f)->StoredImage().isNull());
    QCOMPARE(Area(f)->Text(), text);
}

void PosePreviewTests::controlsAreNamedAndReachable() {
    WizardFixture f;
    StartWithPreview(f, {testing_support::WritePicture(f.folder, L"walk.png", 60, 40)}, kept);
    // The wizard is made the active window before the mnemonic check; an empty result means no
    // trouble was found.
    QApplication::setActiveWindow(&f.wizard);
    const QString trouble = mnemonic_testing::MnemonicTrouble(f.wizard);
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));

    // Object names paired with the accessible names they must report.
    const std::vector<std::pair<const char*, QString>> names{
        {"showPreview", "Preview"},
        {"previewPicture", "Pose as stored"},
        {"previewOriginal", "Show original"},
    };
    for (const auto& [control, name] : names) {
        QWidget* widget = f.Control<QWidget>(control);
        QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
    }
    // The picture area must present itself as a graphic.
    QCOMPARE(int(QAccessible::queryAccessibleInterface(Area(f))->role()),
             int(QAccessible::Graphic));
    // A combo box reads out its item; its label is told as its label.
    auto* ground = f.Control<QComboBox>("previewGround");
    const auto labels =
        QAccessible::queryAccessibleInterface(ground)->relations(QAccessible::Label);
    // Exactly one label relation, whose name is the label's visible text.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().first->text(QAccessible::Name), QString("Background:"));

    // From the page's last button on into the pane, in order.
    auto* showPreview = f.Control<QPushButton>("showPreview");
    showPreview->setFocus();
    // Each Tab press from the focused widget must land on the next control in this order.
    for (const char* next : {"previewPicture", "previewGround", "previewOriginal"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString(next));
    }

    // Hidden again, the pane takes no room and no work.
    showPreview->click();
    QVERIFY(!Preview(f)->isVisible());
    QVERIFY(!Preview(f)->Pending());
}

// The list keeps its width beside the pane, and the window its size once the pane closes again.
void PosePreviewTests::openingThePreviewMakesRoomForIt() {
    // Poses are set directly, and the preview starts hidden; the window size and list width are
    // noted before it opens.
    WizardFixture f;
    f.document.record.character.name = L"Robo";
    f.document.record.character.avatar = f.Picture(L"robo.png");
    f.document.record.character.poses = {{f.Picture(L"walk.png"), L"walk"}};
    f.wizard.StartOnDetailsPage();
    f.Start();
    QVERIFY(f.Next());
    auto* list = f.Control<CPosesList>("posesList");
    auto* showPreview = f.Control<QPushButton>("showPreview");
    const QSize window = f.wizard.size();
    const int listWidth = list->width();

    // Opening widens the window. The list width may settle after a later layout pass, hence QTRY.
    showPreview->click();
    QVERIFY(f.wizard.width() > window.width());
    QTRY_COMPARE(list->width(), listWidth);
    QVERIFY(Preview(f)->width() > 0);

    // Closing the pane must give back the exact window size noted before.
    showPreview->click();
    QTRY_COMPARE(f.wizard.size(), window);
    QTRY_COMPARE(list->width(), listWidth);
}

QTEST_MAIN(PosePreviewTests)
#include "PosePreviewTests.moc"

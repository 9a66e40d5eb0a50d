/*
 * Tests loading a character description into the wizard's document through
 * CDocumentOperation::LoadDescription and LoadDescriptionFile. The fixture fills the document with
 * earlier values and writes two pictures under pictures/, so each test can tell what a load
 * replaced, kept or left alone on failure. RecordingDialogs catches what the user would see: one
 * error on failure, one warning list for parts left out or for an encoding guess, and nothing on a
 * clean load. Each picture a description names passes a gate that looks at its content, not its
 * extension.
 */
#include "app/CharacterDocument.h"
#include "app/DescriptionLoad.h"
#include "app/DocumentOperation.h"
#include "app/MessageText.h"
#include "characters/files/Utf8.h"
#include "characters/work/Cancelled.h"
#include "support/GateVerdict.h"
#include "support/PictureMaking.h"
#include "support/Pictures.h"
#include "support/ProgressRecorder.h"
#include "support/RecordingDialogs.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

using testing_support::GateVerdict;
using testing_support::RecordingDialogs;
using testing_support::ScratchFolder;
using testing_support::WritePicture;

namespace {

// This is the fixed first line of every failed load's error; the cause follows on its own line.
const std::wstring loadError = L"An error occurred with this Character description file.";

class DescriptionLoad : public ::testing::Test {
protected:
    // Every field set here differs from what the descriptions below yield, so a successful load
    // shows as a change and a failed one as none. The 3 x 3 avatar and 2 x 2 pose are the pictures
    // the descriptions name.
    DescriptionLoad() {
        WritePicture(folder, L"pictures/avatar.png", 3, 3);
        WritePicture(folder, L"pictures/p.png", 2, 2);
        document.record.character.name = L"Previous";
        document.record.character.poses.push_back({L"/somewhere/p.png", L"kept"});
        document.record.descriptionPath = L"/old/description.txt";
        document.record.destinationFolder = L"/old";
        document.record.packageName = L"Previous";
        document.record.packagePath = L"/old/Previous.vmcharacter";
        // Export settings lie outside the record; the first test checks that a load leaves this
        // width as it was.
        document.exportSettings.maxWidth = 321;
    }

    ScratchFolder folder;
    CCharacterDocument document;
    RecordingDialogs dialogs;
};

// Snapshot of the record fields a load replaces, with poses kept only as a count.
struct Fields {
    std::wstring name, id, description, destination, packageName, packagePath;
    std::size_t poses;
};

Fields FieldsOf(const CCharacterDocument& document) {
    const CCharacterRecord& r = document.record;
    return {.name = r.character.name,
            .id = r.character.id,
            .description = r.descriptionPath,
            .destination = r.destinationFolder,
            .packageName = r.packageName,
            .packagePath = r.packagePath,
            .poses = r.character.poses.size()};
}

// Compares field by field so a failure names the field that differs.
void ExpectSame(const Fields& a, const Fields& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.destination, b.destination);
    EXPECT_EQ(a.packageName, b.packageName);
    EXPECT_EQ(a.packagePath, b.packagePath);
    EXPECT_EQ(a.poses, b.poses);
}

} // namespace

// A description in pictures/ with no Id and no package: the id equals the name, the destination
// becomes the description's own folder, and the package fields are emptied. The avatar path is
// resolved against that folder.
TEST_F(DescriptionLoad, ReplacesTheWholeRecord) {
    const std::wstring path = folder.WriteFile(
        L"pictures/ann.txt", "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\np.png=hi\n");
    // Taken before the load so the later check shows the load does not move the working folder.
    const std::wstring workingFolder = GetWorkingFolder(document);

    ASSERT_TRUE(CDocumentOperation::LoadDescription(path, document).Perform(nullptr));

    const std::wstring pictures = folder.WidePath() + L"/pictures";
    ExpectSame(FieldsOf(document), {.name = L"Ann",
                                    .id = L"Ann",
                                    .description = path,
                                    .destination = pictures,
                                    .packageName = L"",
                                    .packagePath = L"",
                                    .poses = 1});
    EXPECT_EQ(document.record.character.avatar, pictures + L"/avatar.png");
    EXPECT_EQ(document.exportSettings.maxWidth, 321);
    EXPECT_EQ(document.workingFolder, workingFolder);
    EXPECT_TRUE(dialogs.shown.empty());
}

// The fixed message, and under it the file and why it failed.
struct DescriptionFault {
    const char* label;
    const char* content; // empty: the file is missing
    // Expected second line of the error: the quoted file name alone, without its folder, then the
    // reason.
    std::wstring cause;
};

class DescriptionLoadFails : public DescriptionLoad,
                             public ::testing::WithParamInterface<DescriptionFault> {};

TEST_P(DescriptionLoadFails, WithOneMessageAndNoChange) {
    // An empty content means no file is written, so the load meets a path that does not exist.
    const std::wstring path = *GetParam().content ? folder.WriteFile(L"bad.txt", GetParam().content)
                                                  : folder / L"missing.txt";
    const Fields before = FieldsOf(document);
    // This pointer is only compared with the owner the dialog records, so the error must be shown
    // over the window passed to Perform.
    auto* const owner = reinterpret_cast<QWidget*>(0x1234);

    EXPECT_FALSE(CDocumentOperation::LoadDescription(path, document).Perform(owner));

    // A failed load leaves every field untouched, the old pose count included.
    ExpectSame(FieldsOf(document), before);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, RecordingDialogs::Shown::Kind::Error);
    EXPECT_EQ(dialogs.shown[0].text, loadError + L"\n" + GetParam().cause);
    EXPECT_EQ(dialogs.shown[0].owner, owner);
}

// The cases fail at different stages: opening the file, checking the name, and recognising the
// section header, which is case-sensitive. The last one names a pose file twice. Each label
// becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, DescriptionLoadFails,
    ::testing::Values(
        DescriptionFault{"Missing", "", L"\"missing.txt\": No such file or directory"},
        DescriptionFault{"EmptyName", "[Character]\nName=\n", L"\"bad.txt\": empty character name"},
        DescriptionFault{"BrokenSection", "[Character\nName=A\n",
                         L"\"bad.txt\": not a character description"},
        DescriptionFault{"LowerCaseSection", "[character]\nName=A\n",
                         L"\"bad.txt\": not a character description"},
        DescriptionFault{"RepeatedPose", "[Character]\nName=A\n[Poses]\np.png=1\np.png=2\n",
                         L"\"bad.txt\": not a character description"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Builds a 4 x 3, 24-bit flat picture in the given FreeImage format, for cases where acceptance
// hangs on the format rather than the extension.
std::string Encoded(FREE_IMAGE_FORMAT format) {
    return picture_making::Encode(picture_making::MakeFlat(4, 3, 24), format, 0);
}

// A description may name any file; only pictures the wizard's Add would take become the avatar
// or a pose, wherever they lie. What is left out is said, once, a line for each, with the gate's
// reason.
struct NamedFile {
    const char* label;
    std::string name; // as the description in pictures/ names it
    // Creates whatever the name should point to, under the scratch folder.
    void (*make)(const ScratchFolder& folder);
    bool taken;
    std::wstring reason{}; // why it is left out, when the gate does not say
};

// Lets gtest print a case by its label instead of its bytes.
std::ostream& operator<<(std::ostream& out, const NamedFile& file) {
    return out << file.label;
}

class DescriptionPictures : public DescriptionLoad,
                            public ::testing::WithParamInterface<NamedFile> {};

TEST_P(DescriptionPictures, TakeOnlyPicturesOfTheOfferedFormats) {
    GetParam().make(folder);
    // The same name is both the avatar and a second pose after p.png. p.png stays either way, so a
    // pose count of 2 or 1 shows whether the named file was taken.
    const std::wstring path = folder.WriteFile(
        L"pictures/ann.txt", "[Character]\nName=Ann\nAvatar=" + GetParam().name +
                                 "\n[Poses]\np.png=first\n" + GetParam().name + "=named\n");

    ASSERT_TRUE(CDocumentOperation::LoadDescription(path, document).Perform(nullptr));

    const characters::CCharacter& loaded = document.record.character;
    // The expected path joins the description's folder and the name as written, without
    // normalising, so ../elsewhere/x.jpg stays as pictures/../elsewhere/x.jpg.
    const std::wstring named =
        folder.WidePath() + L"/pictures/" + characters::FromUtf8(GetParam().name);
    EXPECT_EQ(loaded.avatar, GetParam().taken ? named : L"");
    ASSERT_EQ(loaded.poses.size(), GetParam().taken ? 2u : 1u);
    EXPECT_EQ(loaded.poses.back().description, GetParam().taken ? L"named" : L"first");

    if (GetParam().taken) {
        EXPECT_TRUE(dialogs.shown.empty());
        return;
    }
    // Most cases expect the gate's own verdict for the path; a case with its own reason expects
    // that text after the quoted file name.
    const std::wstring reason = GetParam().reason.empty()
                                    ? GateVerdict(named)
                                    : QuotedFileName(named) + L": " + GetParam().reason;
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // Left-out pictures do not fail the load: they arrive as one warning list afterwards, one line
    // per use of the file.
    EXPECT_EQ(dialogs.shown[0].kind, RecordingDialogs::Shown::Kind::Warnings);
    EXPECT_EQ(dialogs.shown[0].text,
              L"The description was loaded, but not all of it could be taken:");
    EXPECT_EQ(dialogs.shown[0].items,
              std::vector<std::wstring>(2, reason + L"; left out")); // the avatar, the pose
}

// Content decides acceptance. A GIF named .txt is taken and text named .png is not. A PPM named
// .tif is refused, while a real TIFF and WebP are taken. A picture outside the description's
// folder is taken, but a non-picture there is not. An oversized header, a folder, a missing file
// and a name cut short by a NUL are each left out.
INSTANTIATE_TEST_SUITE_P(
    Files, DescriptionPictures,
    ::testing::Values(
        NamedFile{.label = "PictureBeside",
                  .name = "x.png",
                  .make = [](const ScratchFolder& f) { WritePicture(f, L"pictures/x.png", 4, 3); },
                  .taken = true},
        NamedFile{
            .label = "PictureElsewhere",
            .name = "../elsewhere/x.jpg",
            .make =
                [](const ScratchFolder& f) { WritePicture(f, L"elsewhere/x.jpg", 4, 3, "jpg"); },
            .taken = true},
        NamedFile{
            .label = "GifNamedAsText",
            .name = "x.txt",
            .make = [](const ScratchFolder& f) { WritePicture(f, L"pictures/x.txt", 4, 3, "gif"); },
            .taken = true},
        NamedFile{
            .label = "PrivateFileElsewhere",
            .name = "../secret/passwd",
            .make =
                [](const ScratchFolder& f) { f.WriteFile(L"secret/passwd", "root:x:0:0::/root"); },
            .taken = false},
        NamedFile{
            .label = "TextNamedAsPicture",
            .name = "x.png",
            .make = [](const ScratchFolder& f) { f.WriteFile(L"pictures/x.png", "just words"); },
            .taken = false},
        NamedFile{
            .label = "FormatNotOffered",
            .name = "x.tif",
            .make =
                [](const ScratchFolder& f) { f.WriteFile(L"pictures/x.tif", Encoded(FIF_PPMRAW)); },
            .taken = false},
        NamedFile{
            .label = "WebP",
            .name = "x.webp",
            .make =
                [](const ScratchFolder& f) { f.WriteFile(L"pictures/x.webp", Encoded(FIF_WEBP)); },
            .taken = true},
        NamedFile{
            .label = "Tiff",
            .name = "x.tif",
            .make =
                [](const ScratchFolder& f) { f.WriteFile(L"pictures/x.tif", Encoded(FIF_TIFF)); },
            .taken = true},
        NamedFile{.label = "BeyondThePixelLimit",
                  .name = "huge.bmp",
                  .make =
                      [](const ScratchFolder& f) {
                          // The header alone of a 30000 x 30000 BMP.
                          f.WriteFile(L"pictures/huge.bmp",
                                      std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"
                                                  "\x30\x75\0\0\x30\x75\0\0\x01\0\x18\0",
                                                  30));
                      },
                  .taken = false},
        NamedFile{.label = "FolderNamedAsPicture",
                  .name = "x.png",
                  .make =
                      [](const ScratchFolder& f) {
                          // A directory, not a file, stands at the picture's path.
                          boost::filesystem::create_directories(f.Path() / "pictures/x.png");
                      },
                  .taken = false},
        NamedFile{.label = "Missing",
                  .name = "x.png",
                  .make = [](const ScratchFolder&) {},
                  .taken = false},
        // The system would read the name only up to the NUL: that is another file.
        NamedFile{.label = "NameHoldingANul",
                  .name = std::string("x.png\0y", 7),
                  .make = [](const ScratchFolder& f) { WritePicture(f, L"pictures/x.png", 4, 3); },
                  .taken = false,
                  .reason = L"the name holds a NUL character"}),
    [](const ::testing::TestParamInfo<NamedFile>& test) { return std::string(test.param.label); });

// One step per picture checked, a missing one too; a cancel at any of them leaves the document as
// it was.
TEST_F(DescriptionLoad, ReportsEachPictureCheckedAndCancelsBetweenThem) {
    // The avatar, then each pose in order, missing.png included, is one step: three in all.
    const std::wstring path = folder.WriteFile(
        L"pictures/ann.txt",
        "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\np.png=hi\nmissing.png=gone\n");
    testing_support::ProgressRecorder progress;
    // Called directly rather than through Perform, so a cancel arrives as a thrown CCancelled.
    LoadDescriptionFile(path, document, {.progress = &progress});
    progress.ExpectWellFormed();
    using Step = testing_support::ProgressRecorder::Step;
    // Each step holds the count done, the total and the file about to be checked; a last step with
    // an empty name closes the run.
    EXPECT_EQ(progress.steps,
              (std::vector<Step>{
                  {0, 3, L"avatar.png"}, {1, 3, L"p.png"}, {2, 3, L"missing.png"}, {3, 3, L""}}));

    // Taken after the first, uncancelled load, so it holds the values this description yields.
    const Fields before = FieldsOf(document);
    // Cancelling at each of the four steps, the closing one included, must throw and leave the
    // record as it was.
    for (std::size_t step = 0; step <= 3; ++step) {
        testing_support::ProgressRecorder cancelling;
        cancelling.cancelAt = step;
        EXPECT_THROW(LoadDescriptionFile(path, document,
                                         {.cancel = &cancelling.flag, .progress = &cancelling}),
                     characters::CCancelled)
            << step;
        ExpectSame(FieldsOf(document), before);
    }
}

// A description written by an older tool in Windows-1252 keeps its letters, and the user hears
// how it was read.
TEST_F(DescriptionLoad, ADescriptionThatIsNoUtf8IsReadAsWindows1252AndSaidSo) {
    // CRLF line ends, plus single high bytes that are not valid UTF-8 in the name and in a pose
    // description.
    const std::wstring path = folder.WriteFile(
        L"pictures/old.txt", "[Character]\r\nName=D\xE9j\xE0 vu\r\nAvatar=avatar.png\r\n"
                             "[Poses]\r\np.png=Caf\xE9\r\n");

    ASSERT_TRUE(CDocumentOperation::LoadDescription(path, document).Perform(nullptr));

    EXPECT_EQ(document.record.character.name, L"D\u00E9j\u00E0 vu");
    EXPECT_EQ(document.record.character.poses.at(0).description, L"Caf\u00E9");
    // The load still succeeds, and the encoding is reported as the single item of one dialog.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].items,
              std::vector<std::wstring>{L"\"old.txt\": not UTF-8; read as Windows-1252"});
}

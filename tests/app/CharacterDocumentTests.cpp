/*
 * Tests the character document's lifecycle. It covers new records and their identifiers,
 * ResetCharacter, the private working folder that each document creates on demand and removes with
 * itself, the sweep of folders left behind by killed processes, and HasChanges against the
 * baseline that MarkUnchanged records. A global gtest environment points TMPDIR at a scratch
 * folder before any test runs, so every working folder lands there and its removal can be checked.
 * Edits that should count as changes, and edits that should not, run through one parameterized
 * test.
 */
#include "app/CharacterDocument.h"
#include "characters/files/Filesystem.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipReader.h"
#include "characters/zip/ZipWriter.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace fs = boost::filesystem;
using testing_support::ScratchFolder;

namespace {

// Working folders of this test process go to a private temporary folder, never the machine's.
class PrivateTempFolder : public ::testing::Environment {
public:
    // An overwrite flag of 1 replaces any TMPDIR inherited from the shell. The scratch folder has
    // to outlive every test, so the environment owns it and drops it only in TearDown.
    void SetUp() override {
        folder_ = std::make_unique<ScratchFolder>();
        ::setenv("TMPDIR", folder_->Path().c_str(), 1);
    }
    void TearDown() override { folder_.reset(); }
    static std::wstring Path() { return folder_->WidePath(); }

private:
    // Static so that tests can read the path through Path() without holding the environment
    // object. Path() is only usable between SetUp and TearDown.
    static inline std::unique_ptr<ScratchFolder> folder_;
};

// Registering during static initialisation puts the environment in place before the tests start.
// gtest takes ownership of the object.
const auto* const privateTemp = ::testing::AddGlobalTestEnvironment(new PrivateTempFolder);

} // namespace

TEST(CharacterRecord, EveryNewRecordHasItsOwnIdentifier) {
    const CCharacterRecord first;
    const CCharacterRecord second;
    // Two records made one after the other must differ, and the identifier is 38 characters long.
    EXPECT_EQ(first.character.id.size(), 38u);
    EXPECT_NE(first.character.id, second.character.id);
    EXPECT_TRUE(first.character.name.empty() && first.character.poses.empty());
}

TEST(CharacterDocument, ResetGivesANewCharacterAndKeepsSettingsAndFolder) {
    CCharacterDocument document;
    document.exportSettings.keepOriginal = false;
    document.exportSettings.jpegQuality = 40;
    document.record.character.name = L"Ann";
    document.record.packagePath = L"/x/Ann.vmcharacter";
    // Asking for the folder before the reset makes it exist, so the test can check that the reset
    // keeps that same folder on disk.
    const std::wstring folder = GetWorkingFolder(document);
    const std::wstring oldId = document.record.character.id;

    ResetCharacter(document);

    EXPECT_TRUE(document.record.character.name.empty());
    EXPECT_TRUE(document.record.packagePath.empty());
    EXPECT_NE(document.record.character.id, oldId);
    EXPECT_EQ(document.exportSettings.jpegQuality, 40);
    EXPECT_FALSE(document.exportSettings.keepOriginal);
    // The settings and the folder survive, while the name, the package path and the identifier are
    // new.
    EXPECT_EQ(document.workingFolder, folder);
    EXPECT_TRUE(fs::is_directory(characters::ToPath(folder)));
}

TEST(CharacterDocument, WorkingFolderIsPrivateUnderTmpdirAndGoesWithTheDocument) {
    std::wstring folder;
    {
        CCharacterDocument untouched;
        // A document that never asked for its folder has none, because GetWorkingFolder creates it
        // lazily.
        EXPECT_TRUE(untouched.workingFolder.empty());
    }
    {
        CCharacterDocument document;
        folder = GetWorkingFolder(document);
        EXPECT_EQ(GetWorkingFolder(document), folder) << "one folder for the document's life";
        const std::wstring product = PrivateTempFolder::Path() + L"/Velmora/";
        // rfind from position 0 only matches the prefix at the very start. The streamed size is
        // extra output shown on failure.
        ASSERT_EQ(folder.rfind(product + L"CharacterWizard", 0), 0u) << folder.size();

        struct stat info {};
        ASSERT_EQ(::stat(characters::NativePath(folder).c_str(), &info), 0);
        // Only the owner may read, write or enter the folder. The mask drops the file-type bits
        // from st_mode.
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        // Read-only content must not survive the document.
        const fs::path root = characters::ToPath(folder);
        fs::create_directories(root / "poses" / "deep");
        { fs::ofstream(root / "poses" / "deep" / "a.png") << "x"; }
        { fs::ofstream(root / "description.txt") << "x"; }
        // The files are made read-only, and the two folders lose write permission, so their
        // entries cannot be deleted until write permission is restored. Destroying the document
        // still has to remove everything.
        fs::permissions(root / "description.txt", fs::owner_read);
        fs::permissions(root / "poses" / "deep" / "a.png", fs::owner_read);
        fs::permissions(root / "poses" / "deep", fs::owner_read | fs::owner_exe);
        fs::permissions(root / "poses", fs::owner_read | fs::owner_exe);

        CCharacterDocument second;
        // A second document alive at the same time must not share the first document's folder.
        EXPECT_NE(GetWorkingFolder(second), folder) << "each document gets a folder of its own";
    }
    // Both documents are destroyed by this point. Once the last one goes, the product folder under
    // TMPDIR must be gone too.
    EXPECT_FALSE(fs::exists(characters::ToPath(folder)));
    EXPECT_FALSE(fs::exists(characters::ToPath(PrivateTempFolder::Path() + L"/Velmora")))
        << "the last document leaves no empty product folder behind";
}

// The folders of processes that were killed are swept at the next start; the folder of a
// document that lives is held and stays. A sweep that leaves the product folder empty takes it
// away too.
TEST(CharacterDocument, AbandonedWorkingFoldersAreSweptAndLiveOnesStay) {
    fs::path product;
    // Builds the leftover of a killed process: a CharacterWizard folder holding a nested file.
    // create_directories recreates the product folder when needed.
    const auto abandon = [&product] {
        const fs::path abandoned = product / "CharacterWizard42";
        fs::create_directories(abandoned / "package");
        fs::ofstream(abandoned / "package" / "a.png") << "left by a killed process";
        return abandoned;
    };
    {
        CCharacterDocument living;
        const fs::path own = characters::ToPath(GetWorkingFolder(living));
        // The product folder is found as the parent of a live document's folder, not rebuilt from
        // TMPDIR.
        product = own.parent_path();
        const fs::path abandoned = abandon();

        // Runs while `living` still holds its folder, so the sweep must tell the held folder apart
        // from the abandoned one.
        RemoveAbandonedWorkingFolders();

        EXPECT_FALSE(fs::exists(abandoned));
        EXPECT_TRUE(fs::is_directory(own));
    }
    // With no document alive, the abandoned folder is the only content. Sweeping it leaves the
    // product folder empty, and the sweep must then remove that as well.
    abandon();
    RemoveAbandonedWorkingFolders();
    EXPECT_FALSE(fs::exists(product));
}

// Names outside ASCII must survive the whole way under the C locale: into an archive, out into
// the working folder, and away again with the document.
TEST(CharacterDocument, UnpacksAndRemovesNonAsciiNames) {
    const ScratchFolder scratch;
    // Mixes an accented Latin letter, CJK characters and a character beyond U+FFFF.
    const std::wstring name = L"Zo\u00E9 \u65E5\u672C \U0001F600";
    const std::wstring picture = scratch.WriteFile(name + L".png", "picture bytes");
    const std::wstring archive = scratch / (name + L".vmcharacter");
    {
        characters::CZipWriter writer;
        writer.Open(archive);
        // The entry puts the picture inside a folder with the same name, so extraction has to
        // create a non-ASCII folder as well as a non-ASCII file.
        characters::AddEntryFromFile(writer, picture, name + L"/" + name + L".png");
        writer.Close();
    }

    std::wstring folder;
    {
        CCharacterDocument document;
        folder = GetWorkingFolder(document);
        characters::CZipReader reader;
        reader.Open(archive);
        characters::ExtractAll(reader, folder);
        reader.Close();
        EXPECT_EQ(testing_support::ReadFileBytes(
                      characters::ToPath(folder + L"/" + name + L"/" + name + L".png")),
                  "picture bytes");
    }
    // Removing the document must also delete the non-ASCII folder and file that the extraction
    // created.
    EXPECT_FALSE(fs::exists(characters::ToPath(folder)));
}

namespace {

// `label` becomes the test name, and `changes` is what HasChanges must report after `edit` runs.
struct EditCase {
    const char* label;
    std::function<void(CCharacterDocument&)> edit;
    bool changes;
};

// A document holding a character with two described poses, taken for unchanged.
void GiveUnchangedCharacter(CCharacterDocument& document) {
    characters::CCharacter& character = document.record.character;
    character.name = L"Ann";
    character.avatar = L"/art/ann.png";
    character.keywords = L"brave";
    character.poses = {{L"/art/wave.png", L"Waving"}, {L"/art/sit.png", L"Sitting"}};
    // MarkUnchanged records the current content as the baseline that HasChanges compares against.
    MarkUnchanged(document);
}

class CharacterDocumentChanges : public ::testing::TestWithParam<EditCase> {};

} // namespace

TEST_P(CharacterDocumentChanges, CountWhatThePackageWouldHold) {
    CCharacterDocument document;
    GiveUnchangedCharacter(document);
    // Guards the baseline. If the freshly marked document already reported changes, the edit's
    // result would prove nothing.
    ASSERT_FALSE(HasChanges(document));

    GetParam().edit(document);

    EXPECT_EQ(HasChanges(document), GetParam().changes);
    // Marking again after the edit makes the edited state the new baseline.
    MarkUnchanged(document);
    EXPECT_FALSE(HasChanges(document));
}

// Changes to the character's name, avatar, keywords or poses, and to the export settings, count.
// Record fields outside these, such as the destination folder and the package name, do not.
INSTANTIATE_TEST_SUITE_P(
    Edits, CharacterDocumentChanges,
    ::testing::Values(
        EditCase{"Name", [](CCharacterDocument& d) { d.record.character.name = L"Bea"; }, true},
        EditCase{"Avatar", [](CCharacterDocument& d) { d.record.character.avatar.clear(); }, true},
        EditCase{"Keywords", [](CCharacterDocument& d) { d.record.character.keywords += L"!"; },
                 true},
        EditCase{"PoseAdded",
                 [](CCharacterDocument& d) {
                     d.record.character.poses.push_back({L"/art/run.png", L""});
                 },
                 true},
        EditCase{"PoseDescription",
                 [](CCharacterDocument& d) { d.record.character.poses[1].description = L"Sat"; },
                 true},
        EditCase{"PosesSwapped",
                 [](CCharacterDocument& d) {
                     // The same poses in a different order count as a change, so pose order is
                     // part of the comparison.
                     std::swap(d.record.character.poses[0], d.record.character.poses[1]);
                 },
                 true},
        EditCase{"ExportSettings", [](CCharacterDocument& d) { d.exportSettings.jpegQuality = 40; },
                 true},
        EditCase{"EditedBackAsItWas",
                 [](CCharacterDocument& d) {
                     // The comparison is by content, not by whether anything was written: setting
                     // the name away and back again leaves no change.
                     d.record.character.name = L"Bea";
                     d.record.character.name = L"Ann";
                 },
                 false},
        EditCase{"DestinationFolder",
                 [](CCharacterDocument& d) { d.record.destinationFolder = L"/out"; }, false},
        EditCase{"PackageName", [](CCharacterDocument& d) { d.record.packageName = L"ann2"; },
                 false},
        // Finding out that a picture cannot be shown tells about the file, not about the
        // character: nothing would be lost on closing.
        EditCase{"PictureFoundUnshowable",
                 [](CCharacterDocument& d) {
                     // The trouble is set on a pose and copied to the avatar, so both kinds of
                     // trouble field are shown to be left out of the comparison.
                     d.record.character.poses[0].trouble =
                         characters::UnshowablePicture(L"/art/wave.png", nullptr);
                     d.record.character.avatarTrouble = d.record.character.poses[0].trouble;
                 },
                 false}),
    [](const ::testing::TestParamInfo<EditCase>& test) { return std::string(test.param.label); });

TEST(CharacterDocument, NewAndResetCharactersAreUnchanged) {
    CCharacterDocument document;
    // A brand-new document starts out equal to its own baseline.
    EXPECT_FALSE(HasChanges(document));
    GiveUnchangedCharacter(document);
    document.record.character.name = L"Bea";
    // Both the character and the export settings now differ from the baseline.
    document.exportSettings.keepOriginal = false;
    ASSERT_TRUE(HasChanges(document));

    // The reset keeps the export settings, yet no changes are reported afterwards. So the reset
    // state, settings included, becomes the new baseline.
    ResetCharacter(document);

    EXPECT_FALSE(HasChanges(document));
    // The new baseline still notices later edits.
    document.record.character.keywords = L"calm";
    EXPECT_TRUE(HasChanges(document));
}

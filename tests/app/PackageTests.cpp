/*
 * Exercises saving and opening character packages end to end. A fixture builds a document with an
 * avatar and three poses in scratch folders, saves it through CDocumentOperation or WritePackage,
 * and reads the zip back. Helpers replace system calls while they live: fsync through
 * SyncRecorder, unnamed temporary files through WithoutUnnamedFiles, and file size through
 * FileSizeLimit. This lets tests provoke faults, kills and cancels, and Contents and Names
 * snapshot folders to prove nothing changed. RecordingDialogs hands out queued answers in order
 * and records every message, so a test queues answers before the save that asks.
 */
#include "app/CharacterDocument.h"
#include "app/DocumentOperation.h"
#include "app/PackageOpen.h"
#include "app/PackageSave.h"
#include "characters/export/QualitySearch.h"
#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "characters/pictures/Masks.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"
#include "characters/work/Progress.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipWriter.h"
#include "support/Command.h"
#include "support/GateVerdict.h"
#include "support/OpenFiles.h"
#include "support/PictureMaking.h"
#include "support/Pictures.h"
#include "support/ProgressRecorder.h"
#include "support/PythonZip.h"
#include "support/RawArchive.h"
#include "support/RecordingDialogs.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <atomic>
#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = boost::filesystem;
using testing_support::GateVerdict;
using testing_support::ListEntries;
using testing_support::Quoted;
using testing_support::ReadEntry;
using testing_support::ReadFileBytes;
using testing_support::RecordingDialogs;
using testing_support::ScratchFolder;
using testing_support::WritePicture;
using Strings = std::vector<std::string>;

namespace {

// The first line of every save failure message; the cause follows on a second line after a
// newline.
const std::wstring unableToSave = L"Unable to save file.";
// The first line of every refused open; as with save failures, the cause follows after a newline.
const std::wstring notAPackage = L"This is not a Velmora Character package.";

// Everything below a folder, so a test can tell that a failure left nothing behind.
std::map<std::string, std::string> Contents(const fs::path& root) {
    // Keys are paths relative to root, so two snapshots of one folder compare equal only if every
    // name and every byte matches; a directory maps to the marker "dir" instead of bytes.
    std::map<std::string, std::string> entries;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it)
        entries[it->path().lexically_relative(root).string()] =
            fs::is_directory(it->status()) ? "dir" : ReadFileBytes(it->path());
    return entries;
}

// Builds a zip with the program's own writer, holding exactly the given entries in the given
// order, so open tests can shape packages a save would never make; returns the path so calls can
// be nested.
std::wstring WriteArchive(const std::wstring& path,
                          const std::vector<std::pair<std::wstring, std::string>>& entries) {
    characters::CZipWriter writer;
    writer.Open(path);
    for (const auto& [name, bytes] : entries) {
        writer.OpenNewFile(name);
        writer.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
        writer.CloseFile();
    }
    writer.Close();
    return path;
}

// Fixture with a 300 × 400 avatar and three poses. Two of the poses share the file name a.png in
// different folders, which makes the save call the second one "a (2).png". art holds the source
// pictures and output receives packages.
class Package : public ::testing::Test {
protected:
    Package() {
        auto& character = document.record.character;
        character.name = L"Ann";
        character.keywords = L"brave, tall";
        character.avatar = WritePicture(art, L"avatar.png", 300, 400);
        // b.gif is made with the same last argument that UseEveryKindOfPicture passes for its
        // transparent pictures; sub/a.png is the duplicate name.
        character.poses = {{WritePicture(art, L"a.png", 40, 30), L"one"},
                           {WritePicture(art, L"b.gif", 20, 20, "gif", true), L"two"},
                           {WritePicture(art, L"sub/a.png", 10, 10), L"three"}};
    }

    // Joins a name onto the output folder as a wide path, the form the save and open operations
    // take.
    std::wstring Output(const std::wstring& name) const { return output / name; }

    // Members are destroyed in reverse order, so art outlives the document whose pictures point
    // into it.
    ScratchFolder art;
    ScratchFolder output;
    CCharacterDocument document;
    // A test fills answers before a save that will ask, and reads shown or Texts() afterward.
    RecordingDialogs dialogs;
};

// Stands in for fsync while it lives: records what a save flushes and what the package path
// held at that moment, and fails with the error a test sets.
class SyncRecorder {
public:
    // One flush: whether the descriptor was a folder, the path it resolves to, and the package's
    // bytes at that instant, which tells whether the rename had happened yet.
    struct Call {
        bool folder;
        std::string path;
        std::string packageThen; // empty when there was none
    };

    // Resets the shared statics, since they outlive each recorder, then installs Sync. Only one
    // recorder may live at a time: a second would reinstall over the first, and either destructor
    // clears the hook with nullptr.
    explicit SyncRecorder(fs::path package) {
        package_ = std::move(package);
        fileError_ = folderError_ = 0;
        calls_.clear();
        SetSyncForTesting(&Sync);
    }
    ~SyncRecorder() { SetSyncForTesting(nullptr); }
    SyncRecorder(const SyncRecorder&) = delete;
    SyncRecorder& operator=(const SyncRecorder&) = delete;

    const std::vector<Call>& Calls() const { return calls_; }
    // An error of 0 lets flushes through to the real fsync; any other value makes every file flush
    // fail with that errno, and FailFolders does the same for folders.
    void FailFiles(int error) { fileError_ = error; }
    void FailFolders(int error) { folderError_ = error; }

private:
    // Classifies the descriptor with fstat and resolves its path through the Linux /proc/self/fd
    // link; an error there leaves the path empty. It then snapshots the package and either fails
    // with the configured errno or really flushes.
    static int Sync(int fd) {
        struct stat info {};
        ::fstat(fd, &info);
        const bool folder = S_ISDIR(info.st_mode);
        boost::system::error_code error;
        calls_.push_back({folder,
                          fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string(),
                          fs::exists(package_) ? ReadFileBytes(package_) : ""});
        // A zero error falls through to the real fsync, so a recorder with no failures set changes
        // only what is observed.
        if (const int fail = folder ? folderError_ : fileError_) {
            errno = fail;
            return -1;
        }
        return ::fsync(fd);
    }

    // fsync stand-ins are plain functions, so what they see lives here.
    static inline fs::path package_;
    static inline int fileError_ = 0;
    static inline int folderError_ = 0;
    static inline std::vector<Call> calls_;
};

// While it lives, saving finds no unnamed files, as on a file system without them: the package
// is written into a named temporary file beside its path.
class WithoutUnnamedFiles {
public:
    // Installs Unsupported as the opener of unnamed files, so the save takes its named temporary
    // file beside the package; the destructor removes the hook with nullptr.
    WithoutUnnamedFiles() { SetUnnamedOpenForTesting(&Unsupported); }
    ~WithoutUnnamedFiles() { SetUnnamedOpenForTesting(nullptr); }
    WithoutUnnamedFiles(const WithoutUnnamedFiles&) = delete;
    WithoutUnnamedFiles& operator=(const WithoutUnnamedFiles&) = delete;

private:
    // Answers every unnamed open as a file system without such files does: EOPNOTSUPP in errno and
    // -1 as the result.
    static int Unsupported(const char*, int, mode_t) {
        errno = EOPNOTSUPP;
        return -1;
    }
};

} // namespace

// A fresh document goes in with the avatar first, the poses in the document's order and
// description.txt last. The description keys each pose by its written entry name.
TEST_F(Package, HoldsThePicturesInOrderAndTheDescriptionLast) {
    const CCharacterRecord before = document.record;
    const std::wstring path = Output(L"Ann.vmcharacter");
    // Perform returns whether the operation succeeded; every test here passes it nullptr.
    ASSERT_TRUE(CDocumentOperation::Save(path, document).Perform(nullptr));

    // sub/a.png collides with a.png, so it goes in as "a (2).png"; the description follows the
    // written names, not the source paths.
    EXPECT_EQ(ListEntries(path),
              (Strings{"avatar.jpg", "a.png", "b.gif", "a (2).png", "description.txt"}));
    // CRLF text with a [Character] section (Name, Avatar, Keywords, Id) and then [Poses]. The Id
    // is whatever the document already had, read from the copy taken before saving.
    EXPECT_EQ(ReadEntry(path, "description.txt"),
              "\xEF\xBB\xBF[Character]\r\nName=Ann\r\nAvatar=avatar.jpg\r\nKeywords=brave, "
              "tall\r\nId=" +
                  characters::ToUtf8(before.character.id) +
                  "\r\n[Poses]\r\na.png=one\r\nb.gif=two\r\na (2).png=three\r\n");
    EXPECT_EQ(ReadEntry(path, "b.gif"), ReadFileBytes(characters::ToPath(art / L"b.gif")));
    EXPECT_EQ(ReadEntry(path, "a (2).png"), ReadFileBytes(characters::ToPath(art / L"sub/a.png")));

    // The avatar is always shrunk into 192 x 192.
    const ScratchFolder unpacked;
    // Extracted to a file because ReadPictureSize reads files, not bytes. The 300 × 400 source
    // scales by 192 / 400 = 0.48 to 144 × 192, keeping its aspect ratio.
    unpacked.WriteFile(L"avatar.jpg", ReadEntry(path, "avatar.jpg"));
    EXPECT_EQ(testing_support::ReadPictureSize(unpacked / L"avatar.jpg"),
              (testing_support::PictureSize{144, 192}));

    EXPECT_EQ(document.record.character, before.character) << "saving never changes the document";
    EXPECT_TRUE(dialogs.shown.empty());
    // Exactly one name, the package; a temporary file left beside it would make two.
    EXPECT_EQ(Contents(output.Path()).size(), 1u) << "no temporary file is left beside it";
}

// A saved package reopens into a document that points at its own unpacked copies, and saving it
// back over itself rebuilds it from those copies.
TEST_F(Package, OpensAgainAsTheSameCharacterAndResavesItsPicturesUnchanged) {
    const std::wstring path = Output(L"My.Friend.vmcharacter");
    ASSERT_TRUE(CDocumentOperation::Save(path, document).Perform(nullptr));

    CCharacterDocument opened;
    ASSERT_TRUE(CDocumentOperation::Open(path, opened).Perform(nullptr));
    const CCharacterRecord& record = opened.record;
    EXPECT_EQ(record.packagePath, path);
    // Only the last extension goes, so the dot inside My.Friend stays.
    EXPECT_EQ(record.packageName, L"My.Friend");
    EXPECT_EQ(record.destinationFolder, output.WidePath());
    // A package opened from disk has no separate description path.
    EXPECT_TRUE(record.descriptionPath.empty());
    const auto& character = record.character;
    EXPECT_EQ(character.name, L"Ann");
    EXPECT_EQ(character.keywords, L"brave, tall");
    EXPECT_EQ(character.id, document.record.character.id);
    ASSERT_EQ(character.poses.size(), 3u);
    EXPECT_EQ(character.poses[2].description, L"three");
    // rfind(prefix, 0) == 0 is a prefix test: every pose picture lies inside the opened document's
    // working folder, not in art.
    for (const auto& pose : character.poses)
        EXPECT_EQ(pose.picture.rfind(opened.workingFolder + L"/", 0), 0u);

    // Saved under its own name, the package asks first and is rebuilt from the unpacked files.
    dialogs.answers = {true};
    // Read before the resave, so the check below compares against the first save's avatar bytes.
    const std::string avatar = ReadEntry(path, "avatar.jpg");
    ASSERT_TRUE(CDocumentOperation::Save(path, opened).Perform(nullptr));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(ListEntries(path),
              (Strings{"avatar.jpg", "a.png", "b.gif", "a (2).png", "description.txt"}));
    // A JPEG avatar that fits its box is not encoded again, so saves lose nothing of it.
    EXPECT_EQ(ReadEntry(path, "avatar.jpg"), avatar);
    EXPECT_EQ(ReadEntry(path, "a (2).png"),
              ReadFileBytes(characters::ToPath(character.poses[2].picture)));
    // The unpacked copies stay in place after the resave, since the opened document still points
    // at them.
    EXPECT_TRUE(fs::exists(characters::ToPath(character.poses[0].picture)));
}

// A file already at the path is replaced only after a Yes; No, the default, leaves its bytes as
// they were.
TEST_F(Package, AsksBeforeReplacingAndNoKeepsTheFile) {
    // The name holds an ampersand and quotes so the question shows how names are escaped: the
    // expected text doubles the ampersand and puts one before each quote.
    const std::wstring path = output.WriteFile(L"A&B \"x\".vmcharacter", "old package");

    // No answer is queued, so the question gets No, as the unchanged bytes below confirm.
    EXPECT_FALSE(CDocumentOperation::Save(path, document).Perform(nullptr));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, RecordingDialogs::Shown::Kind::Question);
    EXPECT_EQ(dialogs.shown[0].text,
              L"File \"A&&B &\"x&\".vmcharacter\" already exists.\nDo you want to replace it?");
    EXPECT_EQ(dialogs.shown[0].caption, L"Confirm Save As");
    EXPECT_EQ(dialogs.shown[0].byDefault, DefaultAnswer::No) << "Enter alone keeps the file";
    EXPECT_EQ(ReadFileBytes(characters::ToPath(path)), "old package");

    dialogs.answers = {true};
    EXPECT_TRUE(CDocumentOperation::Save(path, document).Perform(nullptr));
    // The description as the last entry shows a full package replaced the old bytes.
    EXPECT_EQ(ListEntries(path).back(), "description.txt");
}

// Whatever goes wrong, the user hears one message and finds the folder exactly as before: no
// half-written package, no temporary file, and an earlier package at the path untouched.
struct SaveFault {
    // label names the case. inject alters the document or its source pictures, targetExists puts
    // an old package at the path first, and fileSyncError fails file flushes.
    const char* label;
    void (*inject)(CCharacterDocument&, const ScratchFolder& art);
    bool targetExists;
    // 0 leaves file flushes alone; otherwise every file flush fails with this errno.
    int fileSyncError = 0;
    std::wstring cause;       // the line under the message: which file, and why
    rlim_t fileSizeLimit = 0; // the most bytes the process may write into a file; 0: no limit
};

// While it lives, the system refuses to write more than `bytes` into any file of the process,
// as a full disk does, with a failure (EFBIG) instead of a signal.
class FileSizeLimit {
public:
    // Ignores SIGXFSZ first, so a write past the limit returns EFBIG instead of killing the
    // process. Only the soft limit is lowered; the hard limit stays so the destructor may raise
    // the soft one back.
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &previousAction_), 0);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &previousLimit_), 0);
        const struct rlimit limit { .rlim_cur = bytes, .rlim_max = previousLimit_.rlim_max };
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // Restores the limit before the signal action, so SIGXFSZ stays ignored for as long as the
    // lowered limit stands.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
        ::sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct sigaction previousAction_ {};
    struct rlimit previousLimit_ {};
};

// Runs the Package fixture once for each SaveFault below.
class PackageSaveFails : public Package, public ::testing::WithParamInterface<SaveFault> {};

// Each fault must fail the save with one message and leave the output folder's names and bytes
// exactly as snapshotted.
TEST_P(PackageSaveFails, LeavesTheFolderAsItWas) {
    const std::wstring path = Output(L"Ann.vmcharacter");
    if (GetParam().targetExists)
        output.WriteFile(L"Ann.vmcharacter", "old package");
    // Faults are injected before the snapshot: files written into art never appear in it, and the
    // old package is part of it.
    GetParam().inject(document, art);
    // Installed for every case; only NotFlushedToTheDisk sets an error, and the other cases flush
    // for real through the recorder.
    SyncRecorder sync(output.Path() / "Ann.vmcharacter");
    sync.FailFiles(GetParam().fileSyncError);
    // Taken after the old package exists and before the save, so any leftover or change shows up
    // as a difference.
    const auto before = Contents(output.Path());
    // Yes to the replace question, so cases with an old package get past it and reach the fault
    // itself.
    dialogs.answers = {true};

    {
        // Scoped to the save alone; the limit is lifted as soon as the save returns.
        std::optional<FileSizeLimit> limit;
        if (GetParam().fileSizeLimit != 0)
            limit.emplace(GetParam().fileSizeLimit);
        EXPECT_FALSE(CDocumentOperation::Save(path, document).Perform(nullptr));
    }

    // Checks the last text, which follows any question asked earlier in the same save.
    EXPECT_EQ(dialogs.Texts().back(), unableToSave + L"\n" + GetParam().cause);
    EXPECT_EQ(Contents(output.Path()), before);
}

// Each case's label becomes its test name through the last lambda. WriteRefused caps files at 4096
// bytes, too few for the package, and NotFlushedToTheDisk fails the file flush with EIO.
INSTANTIATE_TEST_SUITE_P(
    Faults, PackageSaveFails,
    ::testing::Values(SaveFault{.label = "NoAvatar",
                                .inject =
                                    [](CCharacterDocument& d, const ScratchFolder&) {
                                        // An empty avatar path: the save needs an avatar and fails
                                        // before writing anything.
                                        d.record.character.avatar.clear();
                                    },
                                .targetExists = false,
                                .cause = L"no picture given"},
                      SaveFault{.label = "AvatarNotAPicture",
                                .inject =
                                    [](CCharacterDocument& d, const ScratchFolder& art) {
                                        // A text file named as the avatar is refused as not a
                                        // picture; the cause gives only its file name.
                                        d.record.character.avatar =
                                            art.WriteFile(L"avatar.txt", "not a picture");
                                    },
                                .targetExists = true,
                                .cause = L"\"avatar.txt\": not a picture"},
                      SaveFault{.label = "PoseVanished",
                                .inject =
                                    [](CCharacterDocument&, const ScratchFolder& art) {
                                        // Removes the third pose's source after the fixture made
                                        // it. The cause names it by file name, a.png, without the
                                        // sub folder.
                                        fs::remove(characters::ToPath(art / L"sub/a.png"));
                                    },
                                .targetExists = true,
                                .cause = L"\"a.png\": No such file or directory"},
                      SaveFault{.label = "PoseVanishedWhileOptimizing",
                                .inject =
                                    [](CCharacterDocument& d, const ScratchFolder& art) {
                                        // keepOriginal false makes the save re-encode pictures, so
                                        // the missing file is met on the optimizing path rather
                                        // than the copying one.
                                        d.exportSettings.keepOriginal = false;
                                        fs::remove(characters::ToPath(art / L"b.gif"));
                                    },
                                .targetExists = true,
                                .cause = L"\"b.gif\": No such file or directory"},
                      SaveFault{.label = "PoseDamaged",
                                .inject =
                                    [](CCharacterDocument& d, const ScratchFolder& art) {
                                        // Keeps the first half of a.png, so the file still begins
                                        // as a PNG but its data runs out, and re-encoding must
                                        // decode it.
                                        d.exportSettings.keepOriginal = false;
                                        const std::string whole =
                                            ReadFileBytes(characters::ToPath(art / L"a.png"));
                                        art.WriteFile(L"a.png", whole.substr(0, whole.size() / 2));
                                    },
                                .targetExists = true,
                                .cause = L"\"a.png\": damaged picture (it ends early)"},
                      SaveFault{.label = "NotFlushedToTheDisk",
                                .inject = [](CCharacterDocument&, const ScratchFolder&) {},
                                .targetExists = true,
                                .fileSyncError = EIO,
                                .cause = L"\"Ann.vmcharacter\": Input/output error"},
                      // The zip library only says a write failed; the system says why.
                      SaveFault{.label = "WriteRefused",
                                .inject = [](CCharacterDocument&, const ScratchFolder&) {},
                                .targetExists = true,
                                .cause = L"\"Ann.vmcharacter\": File too large",
                                .fileSizeLimit = 4096}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// The names below a folder, links included and not followed.
std::set<std::string> Names(const fs::path& root) {
    // Reads no file, so dangling links and link loops can be listed as well.
    std::set<std::string> names;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it)
        names.insert(it->path().lexically_relative(root).string());
    return names;
}

// Replacing a package through whatever the user's path is: the new package takes the old one's
// permissions and group, and links stay links to it.
struct Replacement {
    // label names the case; links are created in order, so a later link may sit in a folder an
    // earlier one points into.
    const char* label;
    // Links in the output folder, each a name and what it holds; a target starting with '/'
    // is made absolute below the output folder. The save goes to the first name, or to the
    // package itself when there is no link.
    std::vector<std::pair<std::string, std::string>> links;
    std::string package; // where the content ends up
    mode_t mode;         // of the package before the save; 0: there is none
};

class PackageReplaced : public Package, public ::testing::WithParamInterface<Replacement> {};

// Creates the old package (when mode is set) with that mode and, where allowed, another group, and
// lays the links. It then saves through the first name and checks content, names, links, mode and
// group.
TEST_P(PackageReplaced, KeepsPermissionsGroupAndLinks) {
    const Replacement& replacement = GetParam();
    const fs::path package = output.Path() / replacement.package;
    // The package's folder is made first, which the dangling-link case needs: a save into a
    // missing folder fails, as a later test shows.
    fs::create_directories(package.parent_path());
    // Any group other than the current one. chown to it succeeds only where the user may use that
    // group, so groupGiven records whether the group check below applies.
    const gid_t otherGroup = ::getegid() + 1;
    bool groupGiven = false;
    if (replacement.mode != 0) {
        output.WriteFile(characters::FromUtf8(replacement.package), "old package");
        ASSERT_EQ(::chmod(package.c_str(), replacement.mode), 0);
        // A uid of -1 leaves the owner as it is and changes only the group.
        groupGiven = ::chown(package.c_str(), static_cast<uid_t>(-1), otherGroup) == 0;
    }
    // A target starting with '/' gets the output folder prefixed, so "/store/real.vmcharacter"
    // becomes an absolute path inside the scratch output folder.
    const auto linkText = [this](const std::string& target) {
        return target[0] == '/' ? output.Path().string() + target : target;
    };
    for (const auto& [name, target] : replacement.links) {
        fs::create_directories((output.Path() / name).parent_path());
        fs::create_symlink(linkText(target), output.Path() / name);
    }
    // The names before the save plus the package, which is new in the New and dangling cases; any
    // other name afterwards would be a temporary file or a replaced link.
    std::set<std::string> expectedNames = Names(output.Path());
    expectedNames.insert(replacement.package);
    // Saves through the first link when there are links, otherwise straight to the package path.
    const std::string saved =
        replacement.links.empty() ? replacement.package : replacement.links[0].first;
    dialogs.answers = {true};

    ASSERT_TRUE(
        CDocumentOperation::Save(Output(characters::FromUtf8(saved)), document).Perform(nullptr));

    EXPECT_EQ(ListEntries(characters::FromPath(package)),
              (Strings{"avatar.jpg", "a.png", "b.gif", "a (2).png", "description.txt"}));
    EXPECT_EQ(Names(output.Path()), expectedNames) << "no temporary file, no link replaced";
    for (const auto& [name, target] : replacement.links) {
        // Each link still holds its original text, so the save wrote through the links instead of
        // replacing them with a file.
        EXPECT_EQ(fs::read_symlink(output.Path() / name).string(), linkText(target)) << name;
    }
    struct stat info {};
    ASSERT_EQ(::stat(package.c_str(), &info), 0);
    // umask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // 07777 keeps the permission bits plus setuid, setgid and sticky. A new package gets the
    // default mode under the umask: with 022, 0666 & ~022 = 0644. A replaced package keeps its old
    // mode, read-only 0444 included.
    EXPECT_EQ(info.st_mode & 07777, replacement.mode != 0 ? replacement.mode : 0666 & ~mask);
    if (groupGiven) {
        EXPECT_EQ(info.st_gid, otherGroup);
    }
}

// Modes cover private, group-writable and read-only packages and a new one (mode 0). The link
// cases put the package elsewhere: beside the link, or in store/ for absolute, chained and
// dangling links.
INSTANTIATE_TEST_SUITE_P(
    Targets, PackageReplaced,
    ::testing::Values(
        Replacement{.label = "Private", .links = {}, .package = "Ann.vmcharacter", .mode = 0600},
        Replacement{
            .label = "GroupWritable", .links = {}, .package = "Ann.vmcharacter", .mode = 0660},
        Replacement{.label = "ReadOnly", .links = {}, .package = "Ann.vmcharacter", .mode = 0444},
        Replacement{.label = "New", .links = {}, .package = "Ann.vmcharacter", .mode = 0},
        Replacement{.label = "Link",
                    .links = {{"Ann.vmcharacter", "real.vmcharacter"}},
                    .package = "real.vmcharacter",
                    .mode = 0600},
        Replacement{.label = "AbsoluteLink",
                    .links = {{"Ann.vmcharacter", "/store/real.vmcharacter"}},
                    .package = "store/real.vmcharacter",
                    .mode = 0640},
        // Each relative link is read from its own folder: from the first link's folder the
        // second would lead outside the output folder.
        Replacement{.label = "RelativeChain",
                    .links = {{"Ann.vmcharacter", "sub/middle"}, {"sub/middle", "../store/real"}},
                    .package = "store/real",
                    .mode = 0600},
        Replacement{.label = "DanglingLinkCreatesItsTarget",
                    .links = {{"Ann.vmcharacter", "store/new.vmcharacter"}},
                    .package = "store/new.vmcharacter",
                    .mode = 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A chain of links that never ends fails the save instead of following it forever.
TEST_F(Package, ALinkLoopFailsAndChangesNothing) {
    // a and b point at each other, so following either never reaches a file.
    fs::create_symlink("b", output.Path() / "a");
    fs::create_symlink("a", output.Path() / "b");
    const auto before = Names(output.Path());
    // WritePackage reports failure by throwing, not through a dialog.
    EXPECT_THROW(WritePackage(Output(L"a"), document), std::exception);
    EXPECT_EQ(Names(output.Path()), before);
}

// A file name may have 255 bytes; the temporary file beside it must fit as well, and be cut
// between characters however many bytes they take. An unnamed file gets such a name too, just
// before it replaces the package.
struct LongName {
    const char* label;
    std::wstring name; // 255 bytes in UTF-8
};

class PackageLongName : public Package, public ::testing::WithParamInterface<LongName> {};

// First saves with unnamed files, which leaves only the package. Then, without them, it records
// the flushes and reads the temporary file's name from the path of the first one.
TEST_P(PackageLongName, IsSavedThroughATemporaryNameThatFits) {
    const std::string name = characters::ToUtf8(GetParam().name);
    // 243 + 12 ASCII bytes, 127 × 2 + 1, 85 × 3 and 63 × 4 + 3 all make 255, the most a name may
    // have, so the temporary name cannot simply extend it.
    ASSERT_EQ(name.size(), 255u);
    ASSERT_TRUE(CDocumentOperation::Save(Output(GetParam().name), document).Perform(nullptr));
    EXPECT_EQ(Names(output.Path()), std::set<std::string>{name});
    // Removed so the second save writes a new package and asks no question; no answer is queued.
    fs::remove(output.Path() / name);

    const WithoutUnnamedFiles named;
    // The first flush is of the temporary file before the rename, so its resolved path carries the
    // temporary name.
    const SyncRecorder sync(output.Path() / name);
    ASSERT_TRUE(CDocumentOperation::Save(Output(GetParam().name), document).Perform(nullptr));
    EXPECT_EQ(Names(output.Path()), std::set<std::string>{name});

    ASSERT_FALSE(sync.Calls().empty());
    const std::string temporary = fs::path(sync.Calls()[0].path).filename().string();
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_EQ(characters::ToUtf8(characters::FromUtf8(temporary)), temporary)
        << "cut inside a character";
    // A leading dot plus the 14-byte suffix ".XXXXXX.saving" leaves 255 − 15 = 240 bytes for the
    // start of the package name; a total above 240 means at least 226 of those bytes were kept.
    EXPECT_GT(temporary.size(), 240u) << "no shorter than it needs to be";
    const std::string suffix = ".XXXXXX.saving";
    ASSERT_EQ(temporary.substr(temporary.size() - 7), ".saving") << temporary;
    // Drops the leading dot and the suffix, and checks that what remains begins the package name.
    EXPECT_EQ(name.rfind(temporary.substr(1, temporary.size() - 1 - suffix.size()), 0), 0u)
        << temporary;
}

// Each name is built from characters of one, two, three or four UTF-8 bytes, so any cut must fall
// on a boundary of that width.
INSTANTIATE_TEST_SUITE_P(
    Names, PackageLongName,
    ::testing::Values(LongName{"Ascii", std::wstring(243, L'a') + L".vmcharacter"},
                      LongName{"TwoBytes", std::wstring(127, L'\u00EB') + L"a"},
                      LongName{"ThreeBytes", std::wstring(85, L'\u20AC')},
                      LongName{"FourBytes", std::wstring(63, L'\U0001F600') + L"abc"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

namespace {

// Ends the process outright, as kill -9 does, once the save reaches a step.
class KillingProgress : public characters::IProgress {
public:
    explicit KillingProgress(std::size_t step) : step_(step) {}
    // Kills the process as soon as the count of finished items equals step. SIGKILL cannot be
    // caught, so no destructor or clean-up of the save runs.
    void Advance(std::size_t done, std::size_t, const std::wstring&) override {
        if (done == step_)
            ::raise(SIGKILL);
    }

private:
    std::size_t step_;
};

struct KilledSave {
    const char* label;
    bool unnamedFiles; // whether the file system has them
};

class PackageSaveKilled : public Package, public ::testing::WithParamInterface<KilledSave> {};

} // namespace

// Nothing can catch kill -9. An unnamed temporary file goes with the process; a named one stays,
// recognisably a save's, until the next save in the folder.
TEST_P(PackageSaveKilled, LeavesNothingThatOutlivesTheNextSave) {
    // An old package is present so the killed save would have replaced it; afterwards it must
    // still hold its old bytes.
    const std::wstring path = output.WriteFile(L"Ann.vmcharacter", "old package");
    std::optional<WithoutUnnamedFiles> named;
    // Set before the fork, so the child inherits the hook and writes a named temporary file.
    if (!GetParam().unnamedFiles)
        named.emplace();
    // The save runs in a child because the kill ends the whole process; the parent then inspects
    // the folder.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // done reaches 2 as the third item, b.gif, begins, by the progress steps checked at the
        // end of this file, so the kill lands mid-save.
        KillingProgress progress(2);
        // Any exception is swallowed and the child leaves with _exit, skipping gtest's teardown.
        // Reaching that exit means the kill never came, which the status check rejects.
        try {
            WritePackage(path, document, {.progress = &progress});
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    std::set<std::string> left = Names(output.Path());
    // erase returns how many names it removed, so 1 proves the package is still there.
    EXPECT_EQ(left.erase("Ann.vmcharacter"), 1u);
    if (GetParam().unnamedFiles) {
        // gtest evaluates the streamed message only when the check fails, that is, when left is
        // not empty.
        EXPECT_TRUE(left.empty()) << *left.begin();
    } else {
        ASSERT_EQ(left.size(), 1u);
        // The leftover is the named temporary file: a dot, the package name, a dot, then a random
        // part ending in .saving.
        EXPECT_EQ(left.begin()->rfind(".Ann.vmcharacter.", 0), 0u) << *left.begin();
        EXPECT_TRUE(left.begin()->ends_with(".saving")) << *left.begin();
    }
    EXPECT_EQ(ReadFileBytes(characters::ToPath(path)), "old package");

    // A save of another package in the same folder clears the leftover, so only the two packages
    // remain.
    WritePackage(Output(L"Bob.vmcharacter"), document);
    EXPECT_EQ(Names(output.Path()), (std::set<std::string>{"Ann.vmcharacter", "Bob.vmcharacter"}));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PackageSaveKilled,
                         ::testing::Values(KilledSave{"WithUnnamedFiles", true},
                                           KilledSave{"WithoutUnnamedFiles", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A save removes the files killed saves left in its folder, and nothing else: not the file of a
// save still running (it holds a lock on it), not a file that only looks like one.
TEST_F(Package, ASaveRemovesOnlyLeftoversNobodyWrites) {
    // Leftovers for this package and for another name: both go, so the clean-up matches a pattern,
    // not one package.
    for (const wchar_t* left :
         {L".Ann.vmcharacter.a1B2c3.saving", L".Zoe.vmcharacter.Zz9Yy8.saving"})
        output.WriteFile(left, "left by a killed save");
    // Each of these misses the leftover pattern in one way: no leading dot, a five-character or
    // hyphenated random part, no .saving suffix, or an unrelated name. Bob's matches but stays
    // locked.
    std::set<std::string> kept = {".Bob.vmcharacter.abcdef.saving", // still being written
                                  "Ann.vmcharacter.abcdef.saving",
                                  ".Ann.vmcharacter.abcde.saving",
                                  ".Ann.vmcharacter.ab-def.saving",
                                  ".Ann.vmcharacter.abcdef",
                                  "notes.saving",
                                  "target.txt"};
    for (const std::string& name : kept)
        output.WriteFile(characters::FromUtf8(name), "the user's");
    // A directory and a link that match the pattern are kept as well; only regular files count as
    // leftovers.
    for (const char* name : {".Dir.vmcharacter.abcdef.saving", ".Link.vmcharacter.abcdef.saving"})
        kept.insert(name);
    fs::create_directory(output.Path() / ".Dir.vmcharacter.abcdef.saving");
    fs::create_symlink("target.txt", output.Path() / ".Link.vmcharacter.abcdef.saving");
    // O_CLOEXEC keeps the descriptor out of child processes. The exclusive flock stands for a save
    // still writing, and the save under test must leave a file it cannot lock.
    const int running =
        ::open((output.Path() / ".Bob.vmcharacter.abcdef.saving").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_EX), 0);

    WritePackage(Output(L"Ann.vmcharacter"), document);
    kept.insert("Ann.vmcharacter");
    EXPECT_EQ(Names(output.Path()), kept);

    ::close(running); // that save has ended without removing its file
    // With the lock gone, the same file counts as a leftover and this save removes it.
    WritePackage(Output(L"Ann.vmcharacter"), document);
    kept.erase(".Bob.vmcharacter.abcdef.saving");
    EXPECT_EQ(Names(output.Path()), kept);
}

// A crash right after a save must find the old package or the whole new one: the new file
// reaches the disk before the rename, and the rename itself after it.
TEST_F(Package, FlushesThePackageBeforeTheRenameAndItsFolderAfter) {
    // An existing package lets the recorder show its bytes at each flush: old at the file flush,
    // new at the folder flush.
    const std::wstring path = output.WriteFile(L"Ann.vmcharacter", "old package");
    const SyncRecorder sync(characters::ToPath(path));
    dialogs.answers = {true};
    ASSERT_TRUE(CDocumentOperation::Save(path, document).Perform(nullptr));

    const auto& calls = sync.Calls();
    // Exactly two flushes: the temporary file, then the folder after the rename.
    ASSERT_EQ(calls.size(), 2u);
    // canonical resolves links in the scratch path, since /proc/self/fd reports resolved paths.
    const fs::path folder = fs::canonical(output.Path());
    EXPECT_FALSE(calls[0].folder);
    // Only the folder of the first flush is checked, not the temporary file's own name.
    EXPECT_EQ(fs::path(calls[0].path).parent_path(), folder);
    EXPECT_EQ(calls[0].packageThen, "old package");
    EXPECT_TRUE(calls[1].folder);
    EXPECT_EQ(calls[1].path, folder.string());
    EXPECT_EQ(calls[1].packageThen, ReadFileBytes(characters::ToPath(path)));
}

// The rename has happened when the folder fails to flush: the user hears that the save may not
// last, unless the file system cannot flush folders at all.
TEST_F(Package, AFolderThatFailsToFlushFailsTheSave) {
    // EIO is a real flush failure and fails the save. EINVAL is taken as a file system that cannot
    // flush folders, and the save succeeds.
    for (const auto& [error, saved] : {std::pair{EIO, false}, std::pair{EINVAL, true}}) {
        dialogs.shown.clear();
        // A fresh recorder each round; the previous one was destroyed at the end of the loop body.
        SyncRecorder sync(output.Path() / "Ann.vmcharacter");
        sync.FailFolders(error);
        EXPECT_EQ(CDocumentOperation::Save(Output(L"Ann.vmcharacter"), document).Perform(nullptr),
                  saved)
            << error;
        EXPECT_EQ(dialogs.Texts(),
                  saved ? std::vector<std::wstring>{}
                        : std::vector<std::wstring>{unableToSave +
                                                    L"\n\"Ann.vmcharacter\": Input/output error"});
        // Removes the package so the next round asks no replace question; no answers are queued.
        fs::remove(output.Path() / "Ann.vmcharacter");
    }
}

// A missing parent folder fails without being created, and a folder standing at the package path
// fails with the text for a directory.
TEST_F(Package, SaveIntoAMissingFolderOrOverAFolderFails) {
    EXPECT_FALSE(
        CDocumentOperation::Save(Output(L"missing/Ann.vmcharacter"), document).Perform(nullptr));
    EXPECT_FALSE(fs::exists(characters::ToPath(Output(L"missing"))));

    fs::create_directory(characters::ToPath(Output(L"Ann.vmcharacter")));
    EXPECT_FALSE(CDocumentOperation::Save(Output(L"Ann.vmcharacter"), document).Perform(nullptr));
    EXPECT_EQ(dialogs.Texts(),
              (std::vector<std::wstring>{unableToSave +
                                             L"\n\"Ann.vmcharacter\": No such file or directory",
                                         unableToSave + L"\n\"Ann.vmcharacter\": Is a directory"}));
    // One name is left, the folder made at the package path; there is no temporary file.
    EXPECT_EQ(Contents(output.Path()).size(), 1u);
}

// Saves and reopens three names and compares the package name the open derives from each.
TEST_F(Package, PackageNameIsTheFileNameWithoutItsLastExtension) {
    // ".vmcharacter" alone gives an empty name, a name without an extension stays whole, and only
    // the last of two extensions goes.
    for (const auto& [file, name] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L".vmcharacter", L""}, {L"Bob", L"Bob"}, {L"Bob.zip.vmcharacter", L"Bob.zip"}}) {
        ASSERT_TRUE(CDocumentOperation::Save(Output(file), document).Perform(nullptr));
        CCharacterDocument opened;
        ASSERT_TRUE(CDocumentOperation::Open(Output(file), opened).Perform(nullptr));
        EXPECT_EQ(opened.record.packageName, name);
    }
}

// Fixture for opening. The document starts with a character named Previous, copied into previous,
// so each refused open can be checked against it.
class PackageOpen : public ::testing::Test {
protected:
    PackageOpen() {
        document.record.character.name = L"Previous";
        previous = document.record;
    }

    // The document still holds the character it had, with the files that character uses.
    void ExpectUnchanged() const {
        EXPECT_EQ(document.record.character, previous.character);
        EXPECT_EQ(document.record.packagePath, previous.packagePath);
    }

    ScratchFolder scratch;
    CCharacterDocument document;
    CCharacterRecord previous;
    RecordingDialogs dialogs;
};

// Four kinds of non-package are refused, each with one message, in the order tried.
TEST_F(PackageOpen, RefusesWhatIsNotAPackageWithoutTouchingTheDocument) {
    const std::wstring notZip = scratch.WriteFile(L"Bob.vmcharacter", "just text");
    EXPECT_FALSE(CDocumentOperation::Open(notZip, document).Perform(nullptr));
    EXPECT_FALSE(
        CDocumentOperation::Open(scratch / L"missing.vmcharacter", document).Perform(nullptr));
    EXPECT_TRUE(document.workingFolder.empty()) << "nothing unpacked, no working folder";

    // A zip with a picture but no description, and one whose description has a section header and
    // nothing else.
    const std::wstring noDescription =
        WriteArchive(scratch / L"NoDescription.vmcharacter", {{L"a.png", "a"}});
    const std::wstring badDescription = WriteArchive(
        scratch / L"Bad.vmcharacter", {{L"a.png", "a"}, {L"description.txt", "[Character]\r\n"}});
    EXPECT_FALSE(CDocumentOperation::Open(noDescription, document).Perform(nullptr));
    EXPECT_FALSE(CDocumentOperation::Open(badDescription, document).Perform(nullptr));

    ExpectUnchanged();
    EXPECT_EQ(dialogs.Texts(),
              (std::vector<std::wstring>{
                  notAPackage + L"\n\"Bob.vmcharacter\": not a zip archive",
                  notAPackage + L"\n\"missing.vmcharacter\": No such file or directory",
                  notAPackage + L"\n\"NoDescription.vmcharacter\": no description.txt in it",
                  notAPackage + L"\n\"description.txt\": not a character description"}));
    EXPECT_TRUE(Contents(characters::ToPath(document.workingFolder)).empty())
        << "a failed open leaves nothing of its package behind";
}

namespace {

// A file that is no package, and the line that says why under the message.
struct NotAPackage {
    // label names the case; make builds the file in the scratch folder and returns its path; cause
    // is the expected second line.
    const char* label;
    std::wstring (*make)(const ScratchFolder& scratch);
    std::wstring cause;
};

class PackageOpenRefuses : public PackageOpen, public ::testing::WithParamInterface<NotAPackage> {};

} // namespace

// Each file is refused with one message, the document keeps its character, and the working folder
// holds nothing of it.
TEST_P(PackageOpenRefuses, SayingWhyAndTouchingNothing) {
    EXPECT_FALSE(CDocumentOperation::Open(GetParam().make(scratch), document).Perform(nullptr));
    ExpectUnchanged();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::wstring>{notAPackage + L"\n" + GetParam().cause});
    EXPECT_TRUE(Contents(characters::ToPath(GetWorkingFolder(document))).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, PackageOpenRefuses,
    ::testing::Values(
        NotAPackage{.label = "AFolder",
                    .make =
                        [](const ScratchFolder& scratch) {
                            // A folder named like a package.
                            fs::create_directory(scratch.Path() / "Folder.vmcharacter");
                            return scratch / L"Folder.vmcharacter";
                        },
                    .cause = L"\"Folder.vmcharacter\": Is a directory"},
        NotAPackage{.label = "DescriptionIsAFolder",
                    .make =
                        [](const ScratchFolder& scratch) {
                            // An entry below description.txt/ makes description.txt a folder in
                            // the archive; the cause is the same as for no description at all.
                            return WriteArchive(scratch / L"Odd.vmcharacter",
                                                {{L"description.txt/a.png", "a"}});
                        },
                    .cause = L"\"Odd.vmcharacter\": no description.txt in it"},
        NotAPackage{.label = "EntryLeadingOut",
                    .make =
                        [](const ScratchFolder& scratch) {
                            // A second entry whose name climbs out with ../ beside a valid
                            // description; the whole package is refused.
                            return WriteArchive(scratch / L"Evil.vmcharacter",
                                                {{L"description.txt", "[Character]\r\nName=E\r\n"},
                                                 {L"../evil.png", "evil"}});
                        },
                    .cause = L"\"Evil.vmcharacter\": an entry's name leads out of the package"},
        NotAPackage{.label = "TooManyEntries",
                    .make =
                        [](const ScratchFolder& scratch) {
                            // Past what the writer makes itself.
                            characters::CZipWriter writer(
                                {.totalBytes = characters::maxExtractedBytes,
                                 .entries = characters::maxExtractedEntries + 1});
                            // The writer is given limits one entry past the maximum so it will
                            // write the archive. The loop runs from 0 to maxExtractedEntries
                            // inclusive, one entry more than a package may hold, each an empty
                            // entry named by its index.
                            writer.Open(scratch / L"Many.vmcharacter");
                            for (std::uint64_t i = 0; i <= characters::maxExtractedEntries; ++i) {
                                writer.OpenNewFile(std::to_wstring(i));
                                writer.CloseFile();
                            }
                            writer.Close();
                            return scratch / L"Many.vmcharacter";
                        },
                    .cause = L"\"Many.vmcharacter\": more than 65,536 entries, the most a "
                             L"package may hold"},
        // Entries other readers would read otherwise, or not at all.
        NotAPackage{
            .label = "LocalHeaderNamesAnotherEntry",
            .make =
                [](const ScratchFolder& scratch) {
                    // RawArchive writes the headers directly: a.png's central name differs from
                    // the localName ../a.png in its local header.
                    return scratch.WriteFile(
                        L"Two.vmcharacter",
                        zip_testing::RawArchive(
                            {{.name = "description.txt", .data = "[Character]\r\nName=T\r\n"},
                             {.name = "a.png", .data = "a", .localName = "../a.png"}}));
                },
            .cause = L"\"Two.vmcharacter\": an entry's headers disagree, so other "
                     L"programs would read it otherwise"},
        NotAPackage{
            .label = "Bzip2Entry",
            .make =
                [](const ScratchFolder& scratch) {
                    // A method number on a.png other than stored or deflated.
                    return scratch.WriteFile(
                        L"Packed.vmcharacter",
                        zip_testing::RawArchive(
                            {{.name = "description.txt", .data = "[Character]\r\nName=P\r\n"},
                             {.name = "a.png", .data = "a", .method = 12}}));
                },
            .cause = L"\"Packed.vmcharacter\": an entry is packed by a method other "
                     L"than stored or deflated"},
        NotAPackage{
            .label = "EncryptedEntry",
            .make =
                [](const ScratchFolder& scratch) {
                    // The flag set on a.png's headers is the one the cause calls encrypted.
                    return scratch.WriteFile(
                        L"Secret.vmcharacter",
                        zip_testing::RawArchive(
                            {{.name = "description.txt", .data = "[Character]\r\nName=S\r\n"},
                             {.name = "a.png", .data = "a", .flags = 0x0001}}));
                },
            .cause = L"\"Secret.vmcharacter\": an entry is encrypted"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A package is somebody else's file: its description may only name files it holds itself, or
// the next save would copy one of the user's own files into a package they share.
TEST_F(PackageOpen, NamesOutsideThePackageCountAsMissing) {
    // Obtained before the archive is made, so a file can be planted in the working folder itself,
    // outside any unpacked package.
    const std::wstring workingFolder = GetWorkingFolder(document);
    const ScratchFolder home;
    const std::wstring secret = home.WriteFile(L"secret.png", "private key");
    // outside.png sits in the working folder, where names that climb out of the unpacked package
    // would reach it.
    fs::ofstream(characters::ToPath(workingFolder + L"/outside.png")) << "outside";
    // Twelve ../ steps and then the absolute path of a file in another scratch folder, so the
    // avatar name would lead to that file if followed.
    const std::string climb = "../../../../../../../../../../../.." + characters::ToUtf8(secret);
    // Four poses: two climbing to outside.png, the secret's absolute path, and one that climbs and
    // comes back into in/.
    const std::wstring path = WriteArchive(
        scratch / L"Hostile.vmcharacter",
        {{L"in/a.png", "a"},
         {L"description.txt", "[Character]\r\nName=Eve\r\nAvatar=" + climb +
                                  "\r\n[Poses]\r\n../outside.png=1\r\nin/../../outside.png=2\r\n" +
                                  characters::ToUtf8(secret) + "=3\r\nin/../in/a.png=4\r\n"}});

    ASSERT_TRUE(CDocumentOperation::Open(path, document).Perform(nullptr));
    const auto& character = document.record.character;
    EXPECT_TRUE(character.avatar.empty());
    // An absolute name is read inside the package, which does not hold it.
    ASSERT_EQ(character.poses.size(), 2u);
    // Pose 3 stays as missing, its absolute name read inside the package; pose 4 stays because
    // in/../in/a.png never leaves it.
    EXPECT_EQ(character.poses[0].description, L"3");
    EXPECT_EQ(character.poses[0].trouble.kind, characters::PictureTrouble::Kind::missing);
    EXPECT_EQ(character.poses[0].picture.rfind(workingFolder + L"/", 0), 0u);
    EXPECT_EQ(character.poses[1].description, L"4");

    // Saved, it holds nothing of the user's.
    dialogs.answers = {true};
    const std::wstring saved = scratch / L"Saved.vmcharacter";
    // A new avatar, since the climbing one was dropped and a save needs one.
    document.record.character.avatar = WritePicture(scratch, L"face.png", 4, 4);
    ASSERT_TRUE(CDocumentOperation::Save(saved, document).Perform(nullptr));
    // The missing pose 3 is left out after the queued Yes, and nothing from home went in.
    EXPECT_EQ(ListEntries(saved), (Strings{"face.png", "a.png", "description.txt"}));
}

// Opening a second package into the same document reuses the working folder but clears the first
// package's files; a failed open after that keeps the second's.
TEST_F(PackageOpen, ASecondPackageSeesNoFileOfTheFirst) {
    const std::wstring first = WriteArchive(
        scratch / L"First.vmcharacter",
        {{L"wave.png", "first"},
         {L"wave.mask", "first mask"},
         {L"description.txt", "[Character]\r\nName=First\r\n[Poses]\r\nwave.png=\r\n"}});
    const std::wstring second = WriteArchive(
        scratch / L"Second.vmcharacter",
        {{L"wave.png", "second"},
         {L"description.txt", "[Character]\r\nName=Second\r\n[Poses]\r\nwave.png=\r\n"}});
    // Begins like a zip but is cut short.
    const std::wstring damaged = scratch.WriteFile(L"Damaged.vmcharacter", "PK\x03\x04 broken");

    ASSERT_TRUE(CDocumentOperation::Open(first, document).Perform(nullptr));
    const std::wstring workingFolder = document.workingFolder;
    ASSERT_TRUE(CDocumentOperation::Open(second, document).Perform(nullptr));
    // The same working folder, so files left by First would be visible in it.
    EXPECT_EQ(document.workingFolder, workingFolder);
    const std::wstring picture = document.record.character.poses.at(0).picture;
    EXPECT_EQ(ReadFileBytes(characters::ToPath(picture)), "second");
    // The picture's path with ".png" swapped for ".mask": where the first package's mask would
    // sit.
    EXPECT_FALSE(fs::exists(characters::ToPath(picture.substr(0, picture.size() - 4) + L".mask")))
        << "a mask of the first package would be taken for the second's";

    // Re-snapshot, since previous still holds the fixture's character.
    previous = document.record;
    EXPECT_FALSE(CDocumentOperation::Open(damaged, document).Perform(nullptr));
    ExpectUnchanged();
    EXPECT_EQ(ReadFileBytes(characters::ToPath(picture)), "second");
}

// Every entry's unpacked size, as both of its headers claim it, set to `declared`.
std::string WithDeclaredSizes(std::string archive, std::uint32_t declared) {
    // Overwrites the four bytes at offset after every occurrence of a signature, least significant
    // first: declared 1000 (0x3E8) writes E8 03 00 00.
    const auto patch = [&](const std::string& signature, std::size_t offset) {
        for (std::size_t at = archive.find(signature); at != std::string::npos;
             at = archive.find(signature, at + 1))
            for (int i = 0; i < 4; ++i)
                archive[at + offset + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
    };
    // In zip's local file header the uncompressed size is 22 bytes after the signature, and in the
    // central directory header 24 bytes after; both are patched so the two headers agree.
    patch(std::string("PK\x03\x04", 4), 22);
    patch(std::string("PK\x01\x02", 4), 24);
    return archive;
}

// A package that would fill the disk is refused as a damaged one is, before or while unpacking,
// and whatever was unpacked of it goes again: the working folder keeps only the open package.
TEST_F(PackageOpen, ABombIsRefusedAndLeavesNothingBehind) {
    // A first open sets up the working folder and its contents, which the refused bombs must leave
    // untouched.
    const std::wstring good =
        WriteArchive(scratch / L"Good.vmcharacter",
                     {{L"a.png", "a"},
                      {L"description.txt", "[Character]\r\nName=Good\r\n[Poses]\r\na.png=\r\n"}});
    ASSERT_TRUE(CDocumentOperation::Open(good, document).Perform(nullptr));
    dialogs.shown.clear(); // "a.png" is no picture
    previous = document.record;
    const auto before = Contents(characters::ToPath(document.workingFolder));

    // 300,000 zero bytes deflate to very little, so small declared sizes are overrun by far. The
    // real archive is read back as bytes to patch.
    const std::string zeros = ReadFileBytes(characters::ToPath(
        WriteArchive(scratch / L"zeros.zip", {{L"zeros.png", std::string(300000, '\0')},
                                              {L"description.txt", "[Character]\r\n"},
                                              {L"more.png", "more"}})));
    for (const auto& [name, bytes] : {
             // Inflates past what it declares: stopped at the declared size, mid-way through.
             std::pair{L"past.vmcharacter", WithDeclaredSizes(zeros, 1000)},
             // Three entries that claim 4 GiB each: refused before a byte is written.
             std::pair{L"huge.vmcharacter", WithDeclaredSizes(zeros, 0xFFFFFFFF)},
         }) {
        EXPECT_FALSE(
            CDocumentOperation::Open(scratch.WriteFile(name, bytes), document).Perform(nullptr))
            << characters::ToUtf8(name);
    }
    ExpectUnchanged();
    // Past what any package may hold, whatever room the temporary folder has.
    ASSERT_EQ(dialogs.Texts().size(), 2u);
    EXPECT_EQ(dialogs.Texts()[0], notAPackage + L"\n\"past.vmcharacter\": damaged zip archive");
    EXPECT_EQ(dialogs.Texts()[1],
              notAPackage + L"\n\"huge.vmcharacter\": more than 4 GiB unpacked, the most a "
                            L"package may hold");
    EXPECT_EQ(Contents(characters::ToPath(document.workingFolder)), before);
}

// Entry names become keys of the package's description; names that the description cannot
// carry as they are must still come back as poses when the package is opened.
TEST_F(Package, PictureNamesTheDescriptionCannotCarryComeBackAsPoses) {
    auto& poses = document.record.character.poses;
    poses.clear();
    // Names with characters a description of keys and sections treats specially: =, a leading ; or
    // #, brackets, spaces at the ends and a line break. Each description is "pose N", N being the
    // count so far.
    for (const wchar_t* name : {L"a=b.png", L";comment.png", L"#hash.png", L"[section].png",
                                L" spaced .png", L"line\nbreak.png"})
        poses.push_back({WritePicture(art, name, 8, 8), L"pose " + std::to_wstring(poses.size())});
    const std::wstring path = Output(L"Names.vmcharacter");
    ASSERT_TRUE(CDocumentOperation::Save(path, document).Perform(nullptr));

    CCharacterDocument opened;
    ASSERT_TRUE(CDocumentOperation::Open(path, opened).Perform(nullptr));
    ASSERT_EQ(opened.record.character.poses.size(), poses.size());
    // Matched by position and bytes, since entry names may be rewritten to fit the description.
    for (std::size_t i = 0; i < poses.size(); ++i) {
        EXPECT_EQ(opened.record.character.poses[i].description, poses[i].description);
        EXPECT_EQ(ReadFileBytes(characters::ToPath(opened.record.character.poses[i].picture)),
                  ReadFileBytes(characters::ToPath(poses[i].picture)));
    }
}

// With optimizing, a transparent PNG becomes a JPEG followed by a mask entry, while the opaque one
// gets no mask.
TEST_F(Package, AnOptimizedTransparentPoseIsFollowedByItsMask) {
    document.exportSettings.keepOriginal = false;
    document.record.character.poses = {
        {WritePicture(art, L"ghost.png", 1600, 1200, "png", true), L"see-through"},
        {WritePicture(art, L"solid.png", 1200, 900), L"opaque"}};
    const std::wstring path = Output(L"Ghost.vmcharacter");
    ASSERT_TRUE(CDocumentOperation::Save(path, document).Perform(nullptr));
    EXPECT_EQ(ListEntries(path),
              (Strings{"avatar.jpg", "ghost.jpg", "ghost.mask", "solid.jpg", "description.txt"}));
    // The description keys the pose by its JPEG's name.
    EXPECT_NE(ReadEntry(path, "description.txt").find("\r\nghost.jpg=see-through\r\n"),
              std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// What a package holds that the program cannot show

namespace {

using Kind = characters::PictureTrouble::Kind;

// Icons are square.
std::string Encoded(FREE_IMAGE_FORMAT format) {
    // A 16 × 16 flat picture, 24 bits per pixel, encoded in the given format with a last argument
    // of 0.
    return picture_making::Encode(picture_making::MakeFlat(16, 16, 24), format, 0);
}

// Built once at static initialisation and shared by the package cases.
const std::string png = Encoded(FIF_PNG);

// A 16 x 16 RGB picture in Photoshop's format, made by hand: the codec's own writer of it leaks.
std::string Psd() {
    // The header is followed by 3 × 16 × 16 = 768 bytes of one value, one per channel and pixel.
    std::string header("8BPS\0\1\0\0\0\0\0\0"
                       "\0\3\0\0\0\x10\0\0\0\x10\0\x08\0\3"
                       "\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
                       40);
    return header + std::string(3 * 16 * 16, '\x80');
}

std::wstring FileName(const std::wstring& path) {
    // Only the file name of a path, for comparing pose pictures wherever they were unpacked.
    return characters::FromPath(characters::ToPath(path).filename());
}

// A line of the notice: the gate's verdict on the package's file, and what became of it. Without
// a fate, the line of a description read as Windows-1252.
struct Said {
    std::wstring file;
    const wchar_t* fate;
};

// label names the case; avatarTrouble and each pose's Kind are what the open must report; said
// lists the expected warning lines in order.
struct PackageContent {
    const char* label;
    std::vector<std::pair<std::wstring, std::string>> entries; // the description last
    std::wstring avatar;                                       // its file name; empty for none
    Kind avatarTrouble;
    std::vector<std::pair<std::wstring, Kind>> poses; // file name and trouble of each pose kept
    std::vector<Said> said;
};

// Lets gtest print a case by its label instead of its bytes.
std::ostream& operator<<(std::ostream& out, const PackageContent& content) {
    return out << content.label;
}

class PackageKeeps : public PackageOpen, public ::testing::WithParamInterface<PackageContent> {};

// The fate added after the verdict for every file the open keeps but cannot show.
const wchar_t* const keptUnshown = L"kept as it is, not shown";

} // namespace

// Every picture the package holds stays, whatever the program can make of it, and a pose whose
// picture the package lacks stays too, shown as missing. Only names that lead out of the package
// and an avatar it lacks are left out. Whatever is not as it was is said once, a line each.
TEST_P(PackageKeeps, WhatItCannotShowAndSaysSo) {
    const std::wstring path = WriteArchive(scratch / L"Ann.vmcharacter", GetParam().entries);

    ASSERT_TRUE(CDocumentOperation::Open(path, document).Perform(nullptr));

    const characters::CCharacter& character = document.record.character;
    // A left-out avatar has an empty path, whose file name matches the case's empty avatar.
    EXPECT_EQ(FileName(character.avatar), GetParam().avatar);
    EXPECT_EQ(character.avatarTrouble.kind, GetParam().avatarTrouble);
    std::vector<std::pair<std::wstring, Kind>> poses;
    for (const characters::CPose& pose : character.poses)
        poses.emplace_back(FileName(pose.picture), pose.trouble.kind);
    EXPECT_EQ(poses, GetParam().poses);

    // The first name in the working folder is taken as the unpacked package folder, and
    // GateVerdict gets paths inside it.
    const std::wstring unpacked = characters::FromPath(
        fs::directory_iterator(characters::ToPath(document.workingFolder))->path());
    std::vector<std::wstring> lines;
    // Each line is the gate's verdict on the unpacked file, "; ", and its fate; a null fate
    // selects the fixed line about a description not in UTF-8.
    for (const Said& said : GetParam().said)
        lines.push_back(said.fate ? GateVerdict(unpacked + L"/" + said.file) + L"; " + said.fate
                                  : L"\"description.txt\": not UTF-8; read as Windows-1252");
    // When no line is expected there must be no notice at all, not an empty one.
    if (lines.empty()) {
        EXPECT_TRUE(dialogs.shown.empty());
        return;
    }
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, RecordingDialogs::Shown::Kind::Warnings);
    EXPECT_EQ(dialogs.shown[0].text, L"The package was opened, but not all of it can be shown:");
    EXPECT_EQ(dialogs.shown[0].items, lines);
}

// A pose whose picture is absent stays as missing, and formats not read are kept as unshowable. A
// mask that is no picture makes its pose unshowable and is named itself. An absent avatar and a
// climbing pose name are left out, and a description that is not UTF-8 is read as Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Packages, PackageKeeps,
    ::testing::Values(
        PackageContent{.label = "EverythingShows",
                       .entries = {{L"face.png", png},
                                   {L"a.png", png},
                                   {L"description.txt",
                                    "[Character]\r\nName=Ann\r\nAvatar=face.png\r\n[Poses]\r\n"
                                    "a.png=\r\n"}},
                       .avatar = L"face.png",
                       .avatarTrouble = Kind::none,
                       .poses = {{L"a.png", Kind::none}},
                       .said = {}},
        PackageContent{.label = "PoseTheArchiveLacks",
                       .entries = {{L"face.png", png},
                                   {L"a.png", png},
                                   {L"description.txt",
                                    "[Character]\r\nName=Ann\r\nAvatar=face.png\r\n[Poses]\r\n"
                                    "run.png=x\r\na.png=y\r\n"}},
                       .avatar = L"face.png",
                       .avatarTrouble = Kind::none,
                       .poses = {{L"run.png", Kind::missing}, {L"a.png", Kind::none}},
                       .said = {{L"run.png", L"shown as missing"}}},
        PackageContent{.label = "AvatarInAFormatNotRead",
                       .entries = {{L"face.tif", Encoded(FIF_PPMRAW)},
                                   {L"a.png", png},
                                   {L"description.txt",
                                    "[Character]\r\nName=Ann\r\nAvatar=face.tif\r\n[Poses]\r\n"
                                    "a.png=\r\n"}},
                       .avatar = L"face.tif",
                       .avatarTrouble = Kind::unshowable,
                       .poses = {{L"a.png", Kind::none}},
                       .said = {{L"face.tif", keptUnshown}}},
        PackageContent{
            .label = "PosesInFormatsNotRead",
            .entries = {{L"face.png", png},
                        {L"walk.tif", Encoded(FIF_PPMRAW)},
                        {L"jump.webp", Encoded(FIF_ICO)},
                        {L"sit.psd", Psd()},
                        {L"run.ppm", Encoded(FIF_PPMRAW)},
                        {L"wave.ico", Encoded(FIF_ICO)},
                        {L"a.png", png},
                        {L"description.txt",
                         "[Character]\r\nName=Ann\r\nAvatar=face.png\r\n[Poses]\r\nwalk.tif=\r\n"
                         "jump.webp=\r\nsit.psd=\r\nrun.ppm=\r\nwave.ico=\r\na.png=\r\n"}},
            .avatar = L"face.png",
            .avatarTrouble = Kind::none,
            .poses = {{L"walk.tif", Kind::unshowable},
                      {L"jump.webp", Kind::unshowable},
                      {L"sit.psd", Kind::unshowable},
                      {L"run.ppm", Kind::unshowable},
                      {L"wave.ico", Kind::unshowable},
                      {L"a.png", Kind::none}},
            .said = {{L"walk.tif", keptUnshown},
                     {L"jump.webp", keptUnshown},
                     {L"sit.psd", keptUnshown},
                     {L"run.ppm", keptUnshown},
                     {L"wave.ico", keptUnshown}}},
        PackageContent{.label = "AMaskThatIsNoPicture",
                       .entries = {{L"face.png", png},
                                   {L"ghost.png", png},
                                   {L"ghost.mask", "just words"},
                                   {L"description.txt",
                                    "[Character]\r\nName=Ann\r\nAvatar=face.png\r\n[Poses]\r\n"
                                    "ghost.png=\r\n"}},
                       .avatar = L"face.png",
                       .avatarTrouble = Kind::none,
                       .poses = {{L"ghost.png", Kind::unshowable}},
                       .said = {{L"ghost.mask", keptUnshown}}},
        PackageContent{.label = "AvatarTheArchiveLacksAndANameOutside",
                       .entries = {{L"a.png", png},
                                   {L"description.txt",
                                    "[Character]\r\nName=Ann\r\nAvatar=gone.png\r\n[Poses]\r\n"
                                    "../outside.png=\r\na.png=\r\n"}},
                       .avatar = L"",
                       .avatarTrouble = Kind::none,
                       .poses = {{L"a.png", Kind::none}},
                       .said = {{L"gone.png", L"left out"}, {L"../outside.png", L"left out"}}},
        PackageContent{.label = "DescriptionInWindows1252",
                       .entries = {{L"face.png", png},
                                   {L"a.png", png},
                                   {L"description.txt",
                                    "[Character]\r\nName=D\xE9j\xE0 vu\r\nAvatar=face.png\r\n"
                                    "[Poses]\r\na.png=\r\n"}},
                       .avatar = L"face.png",
                       .avatarTrouble = Kind::none,
                       .poses = {{L"a.png", Kind::none}},
                       .said = {{L"description.txt", nullptr}}}),
    [](const auto& test) { return std::string(test.param.label); });

// A save that keeps originals carries over byte for byte what it cannot show, the avatar too:
// it cannot be shrunk, so it goes in as it came. (A picture of a format that packages never keep
// is the exception: see PackageLeavesOut.)
TEST_F(PackageOpen, AResaveKeepsWhatItCannotShowByteForByte) {
    // The avatar is an icon the program cannot show or shrink, so it goes in unchanged too.
    const std::string ico = Encoded(FIF_ICO);
    const std::string psd = Psd();
    const std::wstring path = WriteArchive(
        scratch / L"Ann.vmcharacter",
        {{L"face.ico", ico},
         {L"walk.ico", ico},
         {L"sit.psd", psd},
         {L"a.png", png},
         {L"description.txt", "[Character]\r\nName=Ann\r\nAvatar=face.ico\r\n[Poses]\r\n"
                              "walk.ico=Walking\r\nsit.psd=Sitting\r\na.png=\r\n"}});
    ASSERT_TRUE(CDocumentOperation::Open(path, document).Perform(nullptr));
    // Clears the notice the open showed about the files it cannot show.
    dialogs.shown.clear();

    const std::wstring saved = scratch / L"Saved.vmcharacter";
    ASSERT_TRUE(CDocumentOperation::Save(saved, document).Perform(nullptr));
    EXPECT_TRUE(dialogs.shown.empty()) << "nothing to ask, nothing failed";
    EXPECT_EQ(ListEntries(saved),
              (Strings{"face.ico", "walk.ico", "sit.psd", "a.png", "description.txt"}));
    EXPECT_EQ(ReadEntry(saved, "face.ico"), ico);
    EXPECT_EQ(ReadEntry(saved, "walk.ico"), ico);
    EXPECT_EQ(ReadEntry(saved, "sit.psd"), psd);
    // Descriptions of unshowable poses survive as well, in their order.
    EXPECT_NE(ReadEntry(saved, "description.txt").find("walk.ico=Walking\r\nsit.psd=Sitting"),
              std::string::npos);
}

// A save that cannot take a pose asks once, naming each; No saves nothing, Yes saves the rest.
// A missing picture can never go in; one that no decoder reads cannot be re-encoded, and a TIFF
// (here a damaged one) cannot be kept either, since packages never keep that format.
struct LeavingOut {
    // label names the case; optimise turns keepOriginal off; answer is the reply to the one
    // question; entries are checked only after a Yes.
    const char* label;
    bool optimise;
    bool answer;
    // Each pose named, by its file name, and what is added to the gate's verdict on it.
    std::vector<std::pair<std::wstring, std::wstring>> named;
    Strings entries; // of the package written, if any
};

class PackageLeavesOut : public PackageOpen, public ::testing::WithParamInterface<LeavingOut> {};

TEST_P(PackageLeavesOut, OnlyAfterOneQuestion) {
    // run.png is named in the description but absent, walk.tif is a damaged TIFF, and face.png and
    // a.png are good PNGs.
    const std::wstring path = WriteArchive(
        scratch / L"Ann.vmcharacter",
        {{L"face.png", png},
         {L"walk.tif", std::string("II*\0\x08\0\0\0", 8) + "and then no TIFF"},
         {L"a.png", png},
         {L"description.txt", "[Character]\r\nName=Ann\r\nAvatar=face.png\r\n[Poses]\r\n"
                              "run.png=Running\r\nwalk.tif=Walking\r\na.png=Standing\r\n"}});
    ASSERT_TRUE(CDocumentOperation::Open(path, document).Perform(nullptr));
    dialogs.shown.clear();
    document.exportSettings.keepOriginal = !GetParam().optimise;
    // A copy to prove the document keeps every pose, whatever the answer.
    const characters::CCharacter before = document.record.character;
    dialogs.answers = {GetParam().answer};

    const std::wstring saved = scratch / L"Saved.vmcharacter";
    EXPECT_EQ(CDocumentOperation::Save(saved, document).Perform(nullptr), GetParam().answer);

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, RecordingDialogs::Shown::Kind::Question);
    EXPECT_EQ(dialogs.shown[0].caption, L"Leave Out Poses");
    EXPECT_EQ(dialogs.shown[0].byDefault, DefaultAnswer::No) << "Enter alone keeps the poses";
    // The question is rebuilt from the poses' current paths, so it matches text produced from the
    // same unpacked files.
    std::wstring question = L"These poses cannot go into the package:\n";
    for (const auto& named : GetParam().named) {
        const auto pose =
            std::find_if(before.poses.begin(), before.poses.end(),
                         [&](const auto& p) { return FileName(p.picture) == named.first; });
        ASSERT_NE(pose, before.poses.end());
        // run.png adds nothing to its verdict, while walk.tif adds "; cannot be re-encoded" in
        // both modes.
        question += GateVerdict(pose->picture) + named.second + L"\n";
    }
    EXPECT_EQ(dialogs.shown[0].text, question + L"Save the package without them?");
    EXPECT_EQ(document.record.character, before) << "the document keeps its poses";
    if (!GetParam().answer) {
        EXPECT_FALSE(fs::exists(characters::ToPath(saved)));
        return;
    }
    EXPECT_EQ(ListEntries(saved), GetParam().entries);
    // Running was run.png's description; its absence shows the pose went out of the description
    // too.
    EXPECT_EQ(ReadEntry(saved, "description.txt").find("Running"), std::string::npos);
}

// The same two poses are named whether the save keeps originals or optimizes; only the answer
// decides whether a package is written.
INSTANTIATE_TEST_SUITE_P(
    Saves, PackageLeavesOut,
    ::testing::Values(
        LeavingOut{.label = "KeptNo",
                   .optimise = false,
                   .answer = false,
                   .named = {{L"run.png", L""}, {L"walk.tif", L"; cannot be re-encoded"}},
                   .entries = {}},
        LeavingOut{.label = "KeptYes",
                   .optimise = false,
                   .answer = true,
                   .named = {{L"run.png", L""}, {L"walk.tif", L"; cannot be re-encoded"}},
                   .entries = {"face.png", "a.png", "description.txt"}},
        LeavingOut{.label = "OptimisedNo",
                   .optimise = true,
                   .answer = false,
                   .named = {{L"run.png", L""}, {L"walk.tif", L"; cannot be re-encoded"}},
                   .entries = {}},
        LeavingOut{.label = "OptimisedYes",
                   .optimise = true,
                   .answer = true,
                   .named = {{L"run.png", L""}, {L"walk.tif", L"; cannot be re-encoded"}},
                   .entries = {"face.png", "a.png", "description.txt"}}),
    [](const auto& test) { return std::string(test.param.label); });

// ---------------------------------------------------------------------------------------------
// Threads, cancelling and progress

namespace {

// Every way a picture goes into a package: shrunk and re-encoded, kept because re-encoding
// saves nothing, transparent (gets a mask), and unpacked with its mask file beside it.
void UseEveryKindOfPicture(CCharacterDocument& document, const ScratchFolder& art) {
    // masked.png gets a mask file beside it, split from the alpha of a 32-bit noise picture of the
    // same size, so the save finds an existing mask.
    const std::wstring masked = WritePicture(art, L"masked.png", 900, 700);
    picture_making::Save(characters::SplitAlpha(picture_making::MakeNoise(900, 700, 32)).mask,
                         FIF_PNG, art / L"masked.mask");
    // photo.jpg and photo.png share a stem, so the second becomes "photo (2).jpg" once both are
    // JPEGs.
    document.record.character.poses = {
        {WritePicture(art, L"photo.jpg", 1300, 900, "jpg"), L"shrunk"},
        {WritePicture(art, L"ghost.png", 1100, 800, "png", true), L"transparent"},
        {masked, L"with its mask"},
        {WritePicture(art, L"tiny.gif", 30, 20, "gif", true), L"kept"},
        {WritePicture(art, L"photo.png", 500, 400), L"same stem"},
        {WritePicture(art, L"wide.bmp", 1200, 300, "bmp"), L"wide"}};
    // A 400 × 400 box: 1300 × 900 shrinks to about 400 × 277 and 1200 × 300 to 400 × 100, while 30
    // × 20 already fits.
    document.exportSettings.maxWidth = 400;
    document.exportSettings.maxHeight = 400;
}

// Returns the package's bytes so two saves can be compared exactly.
std::string SaveWith(const CCharacterDocument& document, const std::wstring& path,
                     const characters::WorkControl& control) {
    WritePackage(path, document, control);
    return ReadFileBytes(characters::ToPath(path));
}

// workers 0 is the case labelled one per core.
struct ParallelCase {
    const char* label;
    bool keepOriginal;
    unsigned workers;
};

class PackageInParallel : public Package, public ::testing::WithParamInterface<ParallelCase> {};

} // namespace

TEST_P(PackageInParallel, IsByteForByteThePackageOfOneThread) {
    UseEveryKindOfPicture(document, art);
    document.exportSettings.keepOriginal = GetParam().keepOriginal;
    // One worker is the reference, and any other count must give identical bytes, so entry order
    // and compression may not depend on scheduling.
    const std::string alone = SaveWith(document, Output(L"alone.vmcharacter"), {.workers = 1});
    const std::string shared =
        SaveWith(document, Output(L"shared.vmcharacter"), {.workers = GetParam().workers});
    // Compared inside EXPECT_TRUE so a failure prints no large byte strings.
    EXPECT_TRUE(alone == shared) << "the packages differ";
    if (!GetParam().keepOriginal) {
        EXPECT_EQ(ListEntries(Output(L"shared.vmcharacter")),
                  (Strings{"avatar.jpg", "photo.jpg", "ghost.jpg", "ghost.mask", "masked.jpg",
                           "masked.mask", "tiny.jpg", "tiny.mask", "photo (2).jpg", "wide.jpg",
                           "description.txt"}));
        // The JPEGs the save encodes go in stored, without a deflate tried on them.
        const std::map<std::string, int> methods =
            testing_support::EntryMethods(Output(L"shared.vmcharacter"));
        // Method 0 in a zip header is stored.
        for (const char* entry : {"photo.jpg", "ghost.jpg", "masked.jpg", "wide.jpg"})
            EXPECT_EQ(methods.at(entry), 0) << entry;
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, PackageInParallel,
                         ::testing::Values(ParallelCase{"KeptTwo", true, 2},
                                           ParallelCase{"KeptFour", true, 4},
                                           ParallelCase{"OptimizedTwo", false, 2},
                                           ParallelCase{"OptimizedFour", false, 4},
                                           ParallelCase{"OptimizedOnePerCore", false, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// ---------------------------------------------------------------------------------------------
// A size limit

namespace {

// Sets the limit in bytes, so no unit conversion is involved.
void LimitTo(CCharacterDocument& document, std::uint64_t bytes) {
    document.exportSettings.limitSize = true;
    document.exportSettings.sizeLimit = static_cast<std::int64_t>(bytes);
    document.exportSettings.sizeLimitUnit = characters::SizeUnit::bytes;
}

std::uint64_t SizeOf(const std::wstring& path) {
    return fs::file_size(characters::ToPath(path));
}

// A count of bytes as messages show it: digits in groups of three.
std::wstring Grouped(std::uint64_t bytes) {
    // For 1234567: inserting at 4 gives 1234,567 and at 1 gives 1,234,567; three digits or fewer
    // stay as they are.
    std::wstring digits = std::to_wstring(bytes);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, L",");
    return digits;
}

} // namespace

// Over its limit, the package is saved again with lower qualities: within the limit, with the
// same entries, the avatar and what is kept as they were, and byte for byte the same package
// however many threads prepare it.
TEST_F(Package, WithinASizeLimitIsTheSameBytesWithAnyNumberOfWorkers) {
    UseEveryKindOfPicture(document, art);
    document.exportSettings.keepOriginal = false;
    const std::wstring unlimited = Output(L"unlimited.vmcharacter");
    // WritePackage returns one quality per picture, the avatar first and 0 for a kept picture;
    // without a limit these are the ceilings.
    const std::vector<int> ceilings = WritePackage(unlimited, document, {.workers = 1});
    // A save at the lowest budget quality gives about the smallest the package can get; the
    // quality is then set to 75.
    document.exportSettings.jpegQuality = characters::lowestBudgetQuality;
    const std::wstring low = Output(L"low.vmcharacter");
    WritePackage(low, document, {.workers = 1});
    document.exportSettings.jpegQuality = 75;
    // A quarter of the way down from the ceiling to about the floor.
    const std::uint64_t limit = SizeOf(unlimited) - (SizeOf(unlimited) - SizeOf(low)) / 4;
    LimitTo(document, limit);

    std::optional<std::string> first;
    for (const unsigned workers : {1u, 2u, 4u}) {
        const std::wstring path = Output(L"limited" + std::to_wstring(workers) + L".vmcharacter");
        const std::vector<int> qualities = WritePackage(path, document, {.workers = workers});
        EXPECT_LE(SizeOf(path), limit);
        ASSERT_EQ(qualities.size(), ceilings.size());
        EXPECT_EQ(qualities[0], ceilings[0]) << "the avatar has its own quality";
        for (std::size_t i = 1; i < qualities.size(); ++i) {
            if (ceilings[i] == 0) {
                EXPECT_EQ(qualities[i], 0) << "kept: " << i;
                continue;
            }
            EXPECT_GE(qualities[i], characters::lowestBudgetQuality) << i;
            EXPECT_LE(qualities[i], ceilings[i]) << i;
        }
        // At least one picture had to go below its ceiling to meet the limit.
        EXPECT_NE(qualities, ceilings);
        EXPECT_EQ(ListEntries(path), ListEntries(unlimited));
        const std::string bytes = ReadFileBytes(characters::ToPath(path));
        if (!first)
            first = bytes;
        EXPECT_TRUE(bytes == *first) << workers << " workers made other bytes";
    }
}

// A limit the package keeps at the quality asked changes nothing; one it cannot keep even with
// every re-encoded picture at the floor fails, says how close it came, and leaves the package
// that was there as it was. Kept files count byte for byte, zip headers and all.
struct LimitCase {
    // label names the case; keepOriginal chooses copying or re-encoding; fits says whether the
    // save must succeed.
    const char* label;
    bool keepOriginal;
    // The limit: this part of the size of the package saved without one, and some bytes more.
    double part;
    std::int64_t more;
    bool fits;
};

class PackageSizeLimit : public Package, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(PackageSizeLimit, ChangesNothingWhereItHoldsAndFailsWhereItCannot) {
    UseEveryKindOfPicture(document, art);
    document.exportSettings.keepOriginal = GetParam().keepOriginal;
    const std::wstring unlimited = Output(L"unlimited.vmcharacter");
    const std::vector<int> ceilings = WritePackage(unlimited, document);
    const std::uint64_t size = SizeOf(unlimited);
    // At part 0.1 a 500,000-byte package gives a limit of 50,000; part 1.0 with more −1 gives one
    // byte under the package's own size.
    const auto limit = static_cast<std::uint64_t>(
        static_cast<std::int64_t>(static_cast<double>(size) * GetParam().part) + GetParam().more);
    LimitTo(document, limit);
    const std::wstring path = Output(L"Ann.vmcharacter");
    // An old package at the path, which must stay as it was when the limit cannot be met.
    output.WriteFile(L"Ann.vmcharacter", "old package");
    const auto before = Contents(output.Path());
    dialogs.answers = {true};

    const bool saved = CDocumentOperation::Save(path, document).Perform(nullptr);
    if (GetParam().fits) {
        ASSERT_TRUE(saved);
        // A limit the package already meets changes nothing: the bytes match the unlimited save.
        EXPECT_TRUE(ReadFileBytes(characters::ToPath(path)) ==
                    ReadFileBytes(characters::ToPath(unlimited)));
        // Saving again reports the ceilings, so no quality was lowered.
        EXPECT_EQ(WritePackage(path, document), ceilings);
        return;
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(Contents(output.Path()), before);
    const std::wstring said = dialogs.Texts().back();
    const std::wstring why = L"\"Ann.vmcharacter\": the package takes ";
    // With originals kept nothing is re-encoded, so the message gives exact sizes. Optimized, the
    // size reached at the floor is unknown here, so only the message's start and end are checked.
    if (GetParam().keepOriginal) {
        EXPECT_EQ(said, unableToSave + L"\n" + why + Grouped(size) +
                            L" bytes, more than the limit of " + Grouped(limit) +
                            L" bytes, and re-encodes no picture whose quality could be lowered");
    } else {
        EXPECT_TRUE(said.starts_with(unableToSave + L"\n" + why)) << characters::ToUtf8(said);
        EXPECT_TRUE(said.ends_with(L" bytes even with the pictures it re-encodes at JPEG quality " +
                                   std::to_wstring(characters::lowestBudgetQuality) +
                                   L", more than the limit of " + Grouped(limit) + L" bytes"))
            << characters::ToUtf8(said);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, PackageSizeLimit,
                         ::testing::Values(LimitCase{.label = "OptimizedAtItsSize",
                                                     .keepOriginal = false,
                                                     .part = 1.0,
                                                     .more = 0,
                                                     .fits = true},
                                           LimitCase{.label = "OptimizedFarBelowTheFloor",
                                                     .keepOriginal = false,
                                                     .part = 0.1,
                                                     .more = 0,
                                                     .fits = false},
                                           LimitCase{.label = "KeptAtItsSize",
                                                     .keepOriginal = true,
                                                     .part = 1.0,
                                                     .more = 0,
                                                     .fits = true},
                                           LimitCase{.label = "KeptOneByteOver",
                                                     .keepOriginal = true,
                                                     .part = 1.0,
                                                     .more = -1,
                                                     .fits = false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A package holds stored entries (pictures that deflate would not shrink, one large enough to
// be read while it is written) beside deflated ones (the description, a BMP deflated in pieces
// on several threads) and a name with accents: our own open and every zip reader a user may
// have take it, byte for byte and name for name, and list every entry as a regular file
// -rw-r--r-- of 1980-01-01 00:00. The readers run in a UTF-8 locale, as on a desktop.
TEST_F(Package, WithStoredAndDeflatedEntriesReadsAlikeInEveryZipReader) {
    auto& poses = document.record.character.poses;
    const std::wstring noise = art / L"noise.png";
    // 24-bit noise of 700 × 500 barely deflates, so it goes in stored.
    picture_making::Save(picture_making::MakeNoise(700, 500, 24), FIF_PNG, noise);
    poses.push_back({noise, L"stored"});
    poses.push_back({WritePicture(art, L"wide.bmp", 1400, 900, "bmp"), L"deflated in pieces"});
    poses.push_back({WritePicture(art, L"\u00E9tonn\u00E9e.png", 40, 30, "png"), L"accents"});
    const std::wstring path = Output(L"Ann.vmcharacter");
    // Three workers let the BMP be deflated in pieces on several threads.
    WritePackage(path, document, {.workers = 3});

    // The methods in the headers: 0 stored, 8 deflated.
    const std::map<std::string, int> methods = testing_support::EntryMethods(path);
    EXPECT_EQ(methods.at("noise.png"), 0);
    EXPECT_EQ(methods.at("wide.bmp"), 8);
    EXPECT_EQ(methods.at("description.txt"), 8);

    CCharacterDocument opened;
    ASSERT_TRUE(CDocumentOperation::Open(path, opened).Perform(nullptr));
    ASSERT_EQ(opened.record.character.poses.size(), poses.size());
    for (std::size_t i = 0; i < poses.size(); ++i) {
        EXPECT_TRUE(ReadFileBytes(characters::ToPath(opened.record.character.poses[i].picture)) ==
                    ReadFileBytes(characters::ToPath(poses[i].picture)))
            << "pose " << i;
    }
    // What our open unpacked, beside the pictures: the other readers must unpack the same.
    const auto unpacked =
        Contents(characters::ToPath(opened.record.character.poses[0].picture).parent_path());

    // The accented name must unpack as its UTF-8 bytes, the form the other readers are compared
    // against.
    ASSERT_EQ(unpacked.count("\xC3\xA9tonn\xC3\xA9"
                             "e.png"),
              1u);

    const std::string archive = characters::ToUtf8(path);
    // Every command runs in a UTF-8 locale, so each reader writes the names the same way.
    const std::string locale = "LC_ALL=C.UTF-8 ";
    const struct {
        const char* reader;
        std::string command; // unpacks into the folder that follows it
    } readers[] = {{"Info-ZIP", "unzip -q " + Quoted(archive) + " -d "},
                   {"libarchive", "bsdtar -xf " + Quoted(archive) + " -C "},
                   {"p7zip", "7z x -y -bd " + Quoted(archive) + " -o"},
                   {"Python", "python3 -m zipfile -e " + Quoted(archive) + " "}};
    // Each reader unpacks into a fresh folder that must match our own unpacked folder name for
    // name and byte for byte.
    for (const auto& [reader, command] : readers) {
        const ScratchFolder folder;
        const testing_support::CommandResult result =
            testing_support::RunCommand(locale + command + Quoted(folder.Path().string()));
        EXPECT_EQ(result.exitCode, 0) << reader << ": " << result.output;
        EXPECT_TRUE(Contents(folder.Path()) == unpacked) << reader << " unpacks other bytes";
    }

    // A short script that prints each entry's Unix mode from the upper 16 bits of external_attr,
    // then its timestamp and its name.
    const std::string pythonListing =
        "python3 -c 'import sys, zipfile\n"
        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
        "    print(oct(i.external_attr >> 16), \"%04d-%02d-%02d %02d:%02d:%02d\" % i.date_time, "
        "i.filename)' ";
    const struct {
        const char* reader;
        std::string command;
        Strings fields; // in the line of every entry
    } listings[] = {
        {"Info-ZIP", "unzip -Z " + Quoted(archive), {"-rw-r--r--", " unx ", "80-Jan-01 00:00"}},
        {"libarchive", "bsdtar -tvf " + Quoted(archive), {"-rw-r--r--", " Jan  1  1980"}},
        {"p7zip", "7z l " + Quoted(archive), {"1980-01-01 00:00:00"}},
        {"Python", pythonListing + Quoted(archive), {"0o100644 1980-01-01 00:00:00"}}};
    const Strings entries = ListEntries(path);
    ASSERT_EQ(entries.size(), unpacked.size());
    for (const auto& [reader, command, fields] : listings) {
        const testing_support::CommandResult result = testing_support::RunCommand(locale + command);
        EXPECT_EQ(result.exitCode, 0) << reader << ": " << result.output;
        for (const std::string& entry : entries) {
            // Finds the entry's line by a space, the name and a newline, then looks back to where
            // that line starts.
            const std::size_t at = result.output.find(" " + entry + "\n");
            ASSERT_NE(at, std::string::npos) << reader << " does not list " << entry << ":\n"
                                             << result.output;
            // For the first line rfind gives npos, and npos + 1 wraps to 0, the start of the
            // output.
            const std::size_t start = result.output.rfind('\n', at) + 1;
            const std::string line = result.output.substr(start, at - start);
            for (const std::string& field : fields)
                EXPECT_NE(line.find(field), std::string::npos)
                    << reader << " lists " << entry << " as: " << line;
        }
    }
}

namespace {

// A cancel at any step of a save, on one thread or several, leaves the old package as it was
// and nothing beside it.
struct SaveCancel {
    const char* label;
    std::size_t step; // the progress step after which the user cancels
    unsigned workers;
};

class PackageSaveCancelled : public Package, public ::testing::WithParamInterface<SaveCancel> {};

} // namespace

TEST_P(PackageSaveCancelled, LeavesTheOldPackageAndNoStrayFile) {
    UseEveryKindOfPicture(document, art);
    document.exportSettings.keepOriginal = false;
    const std::wstring path = output.WriteFile(L"Ann.vmcharacter", "old package");
    const auto before = Contents(output.Path());
    testing_support::ProgressRecorder progress;
    // cancelAt is the step whose report sets progress.flag, the flag passed as the save's cancel.
    progress.cancelAt = GetParam().step;

    // A cancel surfaces as CCancelled thrown from WritePackage.
    EXPECT_THROW(
        WritePackage(
            path, document,
            {.cancel = &progress.flag, .progress = &progress, .workers = GetParam().workers}),
        characters::CCancelled);

    EXPECT_EQ(Contents(output.Path()), before);
    ASSERT_FALSE(progress.steps.empty());
    // The last recorded step is the cancelling one: no progress is reported once the flag is set.
    EXPECT_EQ(progress.steps.back().done, GetParam().step) << "no step after the cancel";
}

// Seven items, the avatar and six poses: step 6 is the last picture, and step 7 comes after every
// picture.
INSTANTIATE_TEST_SUITE_P(
    Steps, PackageSaveCancelled,
    ::testing::Values(SaveCancel{"AtTheStartAlone", 0, 1}, SaveCancel{"AtTheStart", 0, 2},
                      SaveCancel{"InTheMiddleAlone", 3, 1}, SaveCancel{"InTheMiddle", 3, 4},
                      SaveCancel{"AtTheLastPicture", 6, 2}, SaveCancel{"AfterEveryPicture", 7, 2}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// The user's click comes from the window's thread while a worker is deep inside a large picture.
TEST_F(Package, CancelFromAnotherThreadStopsTheSaveOfLargePictures) {
    document.exportSettings.keepOriginal = false;
    document.record.character.poses.clear();
    // Three 4000 × 3000 pictures to re-encode keep the workers busy long enough for the cancel to
    // land inside one.
    for (const wchar_t* name : {L"big1.png", L"big2.png", L"big3.png"})
        document.record.character.poses.push_back({WritePicture(art, name, 4000, 3000), name});
    const std::wstring path = output.WriteFile(L"Ann.vmcharacter", "old package");
    const auto before = Contents(output.Path());
    characters::CCancelFlag flag;
    std::atomic<bool> finished{false};

    // Polls until the process has a file open in the output folder, then cancels; finished ends
    // the loop if the save returns first.
    std::thread user([&] {
        // Once the temporary package is open the pictures are being prepared; it may have no
        // name to show in the folder.
        while (!finished && !testing_support::HasFileOpenIn(::getpid(), output.Path()))
            std::this_thread::yield();
        flag.Cancel();
    });
    EXPECT_THROW(WritePackage(path, document, {.cancel = &flag, .workers = 2}),
                 characters::CCancelled);
    // Set after the save returns, thrown or not, so the user thread never spins forever.
    finished = true;
    user.join();
    EXPECT_EQ(Contents(output.Path()), before);
}

TEST_F(PackageOpen, CancelLeavesTheDocumentAndItsWorkingFolderAsTheyWere) {
    const ScratchFolder art;
    CCharacterDocument saved;
    saved.record.character.name = L"Ann";
    saved.record.character.avatar = WritePicture(art, L"avatar.png", 50, 50);
    for (int i = 0; i < 5; ++i)
        saved.record.character.poses.push_back(
            {WritePicture(art, L"p" + std::to_wstring(i) + L".png", 20, 20), L"pose"});
    const std::wstring first = scratch / L"First.vmcharacter";
    const std::wstring second = scratch / L"Second.vmcharacter";
    // Two packages of the same pictures with different names, so opening the second would change
    // the character.
    WritePackage(first, saved);
    saved.record.character.name = L"Bob";
    WritePackage(second, saved);
    ASSERT_TRUE(CDocumentOperation::Open(first, document).Perform(nullptr));
    previous = document.record;
    const auto folderBefore = Contents(characters::ToPath(document.workingFolder));

    // The package holds the avatar, five poses and the description: seven entries.
    for (const std::size_t step :
         {std::size_t{0}, std::size_t{3}, std::size_t{6}, std::size_t{7}}) {
        // Steps 0, 3, 6 and 7 of seven entries: before the first, mid-way, at the description, and
        // after the last.
        testing_support::ProgressRecorder progress;
        progress.cancelAt = step;
        // Called directly, without dialogs, so the cancel surfaces as CCancelled.
        EXPECT_THROW(LoadPackageContents(second, document,
                                         {.cancel = &progress.flag, .progress = &progress}),
                     characters::CCancelled)
            << step;
        ExpectUnchanged();
        EXPECT_EQ(Contents(characters::ToPath(document.workingFolder)), folderBefore) << step;
    }
}

TEST_F(Package, ProgressCountsOnlyGrowAndEndAtTheCountOfItems) {
    const std::wstring path = Output(L"Ann.vmcharacter");
    testing_support::ProgressRecorder saving;
    WritePackage(path, document, {.progress = &saving, .workers = 2});
    saving.ExpectWellFormed();
    using Step = testing_support::ProgressRecorder::Step;
    // Four items, the avatar and three poses, each reported by its source's file name, so
    // sub/a.png shows as a.png; the final step has an empty name.
    EXPECT_EQ(saving.steps, (std::vector<Step>{{0, 4, L"avatar.png"},
                                               {1, 4, L"a.png"},
                                               {2, 4, L"b.gif"},
                                               {3, 4, L"a.png"},
                                               {4, 4, L""}}));

    CCharacterDocument opened;
    testing_support::ProgressRecorder opening;
    LoadPackageContents(path, opened, {.progress = &opening});
    opening.ExpectWellFormed();
    // Five entries plus the end make six steps; entry names are reported as stored, avatar.jpg
    // first and the description fifth.
    ASSERT_EQ(opening.steps.size(), 6u) << "one step per entry, and the end";
    EXPECT_EQ(opening.steps[0].current, L"avatar.jpg");
    EXPECT_EQ(opening.steps[4].current, L"description.txt");
}

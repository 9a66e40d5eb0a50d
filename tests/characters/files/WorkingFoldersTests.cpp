/*
 * Tests the working-folder helpers on a real POSIX file system. They cover splitting parent paths,
 * creating folder chains, resolving the system temp path from TMPDIR, choosing a private product
 * folder, creating uniquely named folders, recursive removal that never follows links and copes
 * with paths beyond PATH_MAX, and sweeping abandoned folders that no CFolderLock holds. Two pieces
 * of state are shared: TMPDIR, which TmpdirOverride restores after each test, and a process-wide
 * product-folder cache, which is checked in a separate death-test process. When run as root, cases
 * that depend on permission bits hand the tree to uid 65534 and run the action in a forked child
 * that has dropped to that uid.
 */
#include "characters/files/FolderLock.h"
#include "characters/files/Utf8.h"
#include "characters/files/WorkingFolders.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;
using namespace characters;
using testing_support::ScratchFolder;

// Everything here is local to this file: other suites share the test binary.
namespace {

// This uid is used both as the identity the unprivileged child drops to and as the owner of
// folders that must look like they belong to another user.
constexpr uid_t nobody = 65534;

// Test paths are written as wide strings, some with non-ASCII letters; they reach boost and the
// POSIX calls as UTF-8 bytes.
fs::path Native(const std::wstring& path) {
    return fs::path(ToUtf8(path));
}

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

// Uses lstat so that a symlink is reported as itself, never as its target; any lstat failure,
// including a missing path, gives nullopt. Every helper below goes through this one, so none of
// them follows links.
std::optional<struct stat> LinkStatus(const std::wstring& path) {
    struct stat st {};
    if (::lstat(ToUtf8(path).c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

// A symlink that points at a folder gives false here.
bool IsRealFolder(const std::wstring& path) {
    const auto st = LinkStatus(path);
    return st && S_ISDIR(st->st_mode);
}

bool IsSymlink(const std::wstring& path) {
    const auto st = LinkStatus(path);
    return st && S_ISLNK(st->st_mode);
}

bool Exists(const std::wstring& path) {
    return LinkStatus(path).has_value();
}

// Keeps the permission bits plus setuid, setgid and sticky. A missing path gives 0, so it cannot
// match the 0700 or 0755 the tests expect.
mode_t ModeOf(const std::wstring& path) {
    const auto st = LinkStatus(path);
    return st ? st->st_mode & 07777 : 0;
}

// A folder we would hand pictures to: real, ours, and closed to everybody else.
void ExpectPrivateFolder(const std::wstring& path) {
    // A failed ASSERT only returns from this helper. The check requires a real folder, owned by
    // the effective uid, with exactly 0700 and no extra bits.
    const auto st = LinkStatus(path);
    ASSERT_TRUE(st) << ToUtf8(path);
    EXPECT_TRUE(S_ISDIR(st->st_mode)) << ToUtf8(path);
    EXPECT_EQ(st->st_uid, ::geteuid()) << ToUtf8(path);
    EXPECT_EQ(st->st_mode & 07777, 0700u) << ToUtf8(path);
}

// The chmod is needed because mkdir's mode is reduced by the umask. For example, 0777 under umask
// 022 would leave 0755, and the loose-folder case needs a true 0777.
void MakeFolder(const std::wstring& path, mode_t mode = 0755) {
    ASSERT_EQ(::mkdir(ToUtf8(path).c_str(), mode), 0) << ToUtf8(path);
    ASSERT_EQ(::chmod(ToUtf8(path).c_str(), mode), 0);
}

// The target need not exist, which lets the dangling-link cases plant a link to a path that was
// never created.
void MakeSymlink(const std::wstring& target, const std::wstring& link) {
    ASSERT_EQ(::symlink(ToUtf8(target).c_str(), ToUtf8(link).c_str()), 0) << ToUtf8(link);
}

// lchown changes the links themselves, not what they point to, and the iterator does not descend
// through links. The whole tree goes to the given uid, which is also used as the gid, so the
// unprivileged child owns what it must delete.
void ChownTree(const std::wstring& root, uid_t uid) {
    ASSERT_EQ(::lchown(ToUtf8(root).c_str(), uid, uid), 0);
    for (fs::recursive_directory_iterator it(Native(root)), end; it != end; ++it)
        ASSERT_EQ(::lchown(it->path().c_str(), uid, uid), 0) << it->path();
}

// Runs `action` the way an ordinary user would: as root, in a child process that has dropped to
// uid 65534, because root ignores the permission bits the code under test has to cope with.
void RunUnprivileged(const std::function<void()>& action) {
    // Not running as root: the permission bits already apply to this process, so no fork is
    // needed.
    if (!RunningAsRoot()) {
        action();
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child drops its supplementary groups and gid before its uid, because after setuid it
    // could no longer change them. Exit code 2 marks a failed drop.
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        // _exit skips the atexit handlers and static destructors of the test state copied by fork.
        // The parent learns the outcome only from the exit status.
        action();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must exit normally with status 0. Death by a signal or the privilege-drop code 2
    // both fail here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

// Restores TMPDIR after a test that points it somewhere else.
class TmpdirOverride : public testing::Test {
protected:
    // saved_ stays empty when TMPDIR was unset, so the destructor unsets it again instead of
    // leaving an empty value behind.
    TmpdirOverride() {
        if (const char* value = std::getenv("TMPDIR"))
            saved_ = value;
    }
    ~TmpdirOverride() override {
        if (saved_)
            ::setenv("TMPDIR", saved_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // The third argument 1 overwrites any earlier value set by the same test.
    static void SetTmpdir(const std::wstring& value) {
        ::setenv("TMPDIR", ToUtf8(value).c_str(), 1);
    }

    // Gives each test a folder to point TMPDIR at or below.
    ScratchFolder scratch;

private:
    std::optional<std::string> saved_;
};

// ---------------------------------------------------------------------------------------------
// Path functions

struct PathCase {
    const wchar_t* path;
    const wchar_t* parent;
};

void PrintTo(const PathCase& c, std::ostream* out) {
    *out << '"' << ToUtf8(c.path) << '"';
}

class WorkingFolderPaths : public testing::TestWithParam<PathCase> {};

// The parent is the text before the last separator, whichever of '/' or '\\' that is. A trailing
// separator is itself the last one, so "/tmp/x/" gives "/tmp/x".
TEST_P(WorkingFolderPaths, Parent) {
    EXPECT_EQ(GetParentFolder(GetParam().path), GetParam().parent);
}

// Edge cases: no separator gives empty, "/" gives empty, and "//server" gives "/". In mixed paths
// the later separator wins, so "a\\b/c" splits at '/'.
INSTANTIATE_TEST_SUITE_P(
    WorkingFolderTable, WorkingFolderPaths,
    testing::Values(PathCase{.path = L"", .parent = L""}, PathCase{.path = L"a", .parent = L""},
                    PathCase{.path = L"/", .parent = L""},
                    PathCase{.path = L"/tmp/x", .parent = L"/tmp"},
                    PathCase{.path = L"/tmp/x/", .parent = L"/tmp/x"},
                    PathCase{.path = L"C:\\a\\b", .parent = L"C:\\a"},
                    PathCase{.path = L"C:\\a\\", .parent = L"C:\\a"},
                    PathCase{.path = L"a\\b/c", .parent = L"a\\b"},
                    PathCase{.path = L"a/b\\c", .parent = L"a/b"},
                    PathCase{.path = L"//server", .parent = L"/"},
                    PathCase{.path = L"//server/share", .parent = L"//server"}));

// All missing levels, including one with a non-ASCII name, are created by a single call.
TEST(WorkingFolderCreate, CreatesEveryMissingParent) {
    ScratchFolder scratch;
    const std::wstring deep = scratch / L"a/b\u00E9/c";
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(IsRealFolder(deep));
    // Calling again on an existing folder, even with a trailing separator, still returns true.
    EXPECT_TRUE(CreateFolderPath(deep + L"/")) << "an existing folder counts as created";
}

// A regular file anywhere on the path makes creation fail, and the file's content is left as it
// was.
TEST(WorkingFolderCreate, FailsUnderARegularFile) {
    ScratchFolder scratch;
    const std::wstring file = scratch.WriteFile(L"file", "x");
    EXPECT_FALSE(CreateFolderPath(file));
    EXPECT_FALSE(CreateFolderPath(file + L"/below/deeper"));
    EXPECT_EQ(testing_support::ReadFileBytes(Native(file)), "x");
}

// ---------------------------------------------------------------------------------------------
// System and product temporary folders

using WorkingFolderTemp = TmpdirOverride;

// Exactly one '/' is appended, whether or not TMPDIR already ends in one.
TEST_F(WorkingFolderTemp, SystemTempPathFollowsTmpdirWithOneTrailingSeparator) {
    SetTmpdir(scratch.WidePath());
    EXPECT_EQ(GetSystemTempPath(), scratch.WidePath() + L"/");
    SetTmpdir(scratch.WidePath() + L"/");
    EXPECT_EQ(GetSystemTempPath(), scratch.WidePath() + L"/");
}

// Each missing level of TMPDIR is created with mode 0700, while ancestors that already exist keep
// their mode. A file in the way yields an empty string, and the file is untouched.
TEST_F(WorkingFolderTemp, MissingTmpdirIsCreatedPrivatelyWithItsParents) {
    const mode_t scratchMode = ModeOf(scratch.WidePath());
    SetTmpdir(scratch / L"missing/deeper/");
    EXPECT_EQ(GetSystemTempPath(), scratch / L"missing/deeper/");
    ExpectPrivateFolder(scratch / L"missing");
    ExpectPrivateFolder(scratch / L"missing/deeper");
    EXPECT_EQ(ModeOf(scratch.WidePath()), scratchMode) << "folders already there keep their mode";

    const std::wstring file = scratch.WriteFile(L"file", "x");
    SetTmpdir(file + L"/below");
    EXPECT_EQ(GetSystemTempPath(), L"");
    EXPECT_EQ(testing_support::ReadFileBytes(Native(file)), "x");
}

// Describes what stands at the shared name under the temp root before the selection runs.
enum class Planted {
    Nothing,
    LooseOwnFolder,
    Symlink,
    DanglingSymlink,
    File,
    ForeignFolder,
    TwoSymlinks
};

struct ProductCase {
    const char* label;
    Planted planted;
    // The placeholder is replaced at run time because the per-user name includes the effective
    // uid.
    const wchar_t* expected; // "<uid>" stands for the effective uid
};

void PrintTo(const ProductCase& c, std::ostream* out) {
    *out << c.label;
}

class WorkingFolderProduct : public testing::TestWithParam<ProductCase> {};

// Rule shown by the table: the shared name is used only if it is a real folder owned by us, and a
// mode that is too open is tightened to 0700. Anything else there means falling back to name-uid,
// and then to name-uid-1 when that is taken too.
TEST_P(WorkingFolderProduct, UsesOnlyAPrivateFolderOfOurOwn) {
    const ProductCase& c = GetParam();
    // Handing a folder to another user requires chown, which only root may call.
    if (c.planted == Planted::ForeignFolder && !RunningAsRoot())
        GTEST_SKIP() << "needs root to give a folder to another user";

    ScratchFolder scratch;
    // The non-ASCII root name checks that selection keeps the UTF-8 path intact.
    const std::wstring root = scratch / L"t\u00EBmp";
    const std::wstring shared = root + L"/Velmora";
    const std::wstring uid = std::to_wstring(::geteuid());
    const std::wstring outside = scratch / L"outside";
    MakeFolder(root);
    // Planted links point here. Because it is 0755 and empty, any chmod or write made through a
    // link would show up in the checks after the call.
    MakeFolder(outside, 0755);

    switch (c.planted) {
    case Planted::Nothing:
        break;
    case Planted::LooseOwnFolder:
        MakeFolder(shared, 0777);
        break;
    case Planted::Symlink:
        MakeSymlink(outside, shared);
        break;
    case Planted::DanglingSymlink:
        MakeSymlink(scratch / L"nowhere", shared);
        break;
    case Planted::File:
        scratch.WriteFile(L"t\u00EBmp/Velmora", "x");
        break;
    case Planted::ForeignFolder:
        MakeFolder(shared, 0755);
        ASSERT_EQ(::chown(ToUtf8(shared).c_str(), nobody, nobody), 0);
        break;
    // Both candidate names are links, which forces the first numbered variant.
    case Planted::TwoSymlinks:
        MakeSymlink(outside, shared);
        MakeSymlink(outside, shared + L"-" + uid);
        break;
    }

    std::wstring expected = c.expected;
    // The placeholder is five characters long; with uid 1000, "<name>-<uid>-1" becomes
    // "<name>-1000-1".
    if (const auto at = expected.find(L"<uid>"); at != std::wstring::npos)
        expected.replace(at, 5, uid);
    const std::wstring product = SelectProductTempFolder(root);
    // The returned path carries a trailing '/', and the folder it names must be private to us.
    EXPECT_EQ(product, root + L"/" + expected + L"/");
    ExpectPrivateFolder(root + L"/" + expected);

    // Whatever was planted is left as it was, and nothing of ours went into it.
    EXPECT_EQ(ModeOf(outside), 0755u);
    // The link target is still empty, which shows that nothing was created through the link.
    EXPECT_TRUE(fs::is_empty(Native(outside)));
    // The other user's folder keeps both its owner and its mode; it is skipped, never taken over.
    if (c.planted == Planted::ForeignFolder) {
        EXPECT_EQ(ModeOf(shared), 0755u);
        EXPECT_EQ(LinkStatus(shared)->st_uid, nobody);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WorkingFolderTable, WorkingFolderProduct,
    testing::Values(
        ProductCase{.label = "Fresh", .planted = Planted::Nothing, .expected = L"Velmora"},
        ProductCase{.label = "OwnFolderTooOpen",
                    .planted = Planted::LooseOwnFolder,
                    .expected = L"Velmora"},
        ProductCase{.label = "Symlink", .planted = Planted::Symlink, .expected = L"Velmora-<uid>"},
        ProductCase{.label = "DanglingSymlink",
                    .planted = Planted::DanglingSymlink,
                    .expected = L"Velmora-<uid>"},
        ProductCase{.label = "File", .planted = Planted::File, .expected = L"Velmora-<uid>"},
        ProductCase{.label = "OtherUsersFolder",
                    .planted = Planted::ForeignFolder,
                    .expected = L"Velmora-<uid>"},
        ProductCase{.label = "PerUserNameTakenToo",
                    .planted = Planted::TwoSymlinks,
                    .expected = L"Velmora-<uid>-1"}),
    [](const testing::TestParamInfo<ProductCase>& row) { return row.param.label; });

// An empty root, a regular file as the root, and a root where every candidate name is taken all
// give an empty string.
TEST(WorkingFolderProductEmpty, WhenNoSafeFolderCanBeHad) {
    ScratchFolder scratch;
    EXPECT_EQ(SelectProductTempFolder(L""), L"");
    const std::wstring file = scratch.WriteFile(L"file", "x");
    EXPECT_EQ(SelectProductTempFolder(file), L"");

    // Every name we would take is already somebody else's.
    const std::wstring root = scratch / L"root";
    const std::wstring perUser = L"Velmora-" + std::to_wstring(::geteuid());
    scratch.WriteFile(L"root/Velmora", "");
    scratch.WriteFile(L"root/" + perUser, "");
    // Suffixes 1 through 99 are taken by files. The empty result below shows that selection tries
    // no suffix outside what is occupied here.
    for (int variant = 1; variant < 100; ++variant)
        scratch.WriteFile(L"root/" + perUser + L"-" + std::to_wstring(variant), "");
    EXPECT_EQ(SelectProductTempFolder(root), L"");
}

// Runs in a fresh process (see below): the product folder is worked out on the first call.
int CheckCachedProductFolder() {
    int failures = 0;
    const auto check = [&failures](bool ok, const char* what) {
        if (!ok) {
            std::cerr << "failed: " << what << '\n';
            ++failures;
        }
    };
    {
        ScratchFolder scratch;
        ::setenv("TMPDIR", scratch.Path().c_str(), 1);
        const std::wstring shared = scratch / L"Velmora";
        const std::wstring perUser = shared + L"-" + std::to_wstring(::geteuid());

        // Each later call re-checks the cached folder: it re-creates the folder if removed and
        // re-tightens it if loosened. If the folder has been replaced by a link, it moves to the
        // per-user name and leaves the link in place.
        check(GetProductTempFolder() == shared + L"/", "first call gives <TMPDIR>/Velmora/");
        check(ModeOf(shared) == 0700, "created private");
        check(GetProductTempFolder() == shared + L"/", "second call gives the same folder");

        ::rmdir(ToUtf8(shared).c_str());
        check(GetProductTempFolder() == shared + L"/" && IsRealFolder(shared),
              "removed folder is created again");
        ::chmod(ToUtf8(shared).c_str(), 0777);
        check(GetProductTempFolder() == shared + L"/" && ModeOf(shared) == 0700,
              "loosened mode is tightened again");

        ::rmdir(ToUtf8(shared).c_str());
        // The link stands where the shared folder was and points at the scratch root, so following
        // it would put files in the scratch root.
        check(::symlink(scratch.Path().c_str(), ToUtf8(shared).c_str()) == 0, "symlink planted");
        check(GetProductTempFolder() == perUser + L"/" && IsRealFolder(perUser),
              "folder replaced by a symlink is abandoned");
        check(IsSymlink(shared), "the planted symlink is left alone");

        ::setenv("TMPDIR", "/nonexistent", 1);
        // The result stays on the per-user folder even though TMPDIR now points elsewhere, so the
        // temp root itself is cached.
        check(GetProductTempFolder() == perUser + L"/", "TMPDIR is read on the first call only");
    }
    // The scratch scope closes before this return, so the folder is cleaned up before std::exit
    // ends the child.
    return failures == 0 ? 0 : 1;
}

// With the "threadsafe" style, gtest re-executes the test binary for the child. The child
// therefore starts with an empty product-folder cache whatever earlier tests did, and the previous
// style is restored afterwards.
TEST(WorkingFolderProductCache, HonoursTmpdirOnTheFirstCallAndRechecksEveryCall) {
    // The product folder is cached for the whole process, so the check runs in a process of its
    // own whatever other tests have already asked for it.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any stderr output; only exit code 0 counts as a pass.
    EXPECT_EXIT(std::exit(CheckCachedProductFolder()), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// ---------------------------------------------------------------------------------------------
// Unique working folders

enum class Taken { Nothing, Folder, File, SymlinkToFolder, DanglingSymlink };

class WorkingFolderUnique : public testing::TestWithParam<Taken> {};

// CreateUniqueFolder uses prefix plus suffix when that name is free. Otherwise it appends a
// decimal number no larger than 0x7FFFFFFF. The result has no trailing separator and names a new,
// empty folder with mode 0700.
TEST_P(WorkingFolderUnique, FirstFreeNameIsCreatedPrivately) {
    ScratchFolder scratch;
    // The check pins the product folder to <scratch>/<shared name>/ so that every path built below
    // lines up with it.
    const std::wstring product = SelectProductTempFolder(scratch.WidePath());
    ASSERT_EQ(product, scratch / L"Velmora/");
    const std::wstring plain = product + L"CharacterWizard";
    const std::wstring outside = scratch / L"outside";
    MakeFolder(outside, 0755);

    switch (GetParam()) {
    case Taken::Nothing:
        break;
    case Taken::Folder:
        MakeFolder(plain, 0700);
        break;
    case Taken::File:
        scratch.WriteFile(L"Velmora/CharacterWizard", "x");
        break;
    case Taken::SymlinkToFolder:
        MakeSymlink(outside, plain);
        break;
    case Taken::DanglingSymlink:
        MakeSymlink(scratch / L"nowhere", plain);
        break;
    }

    const std::wstring folder = CreateUniqueFolder(L"CharacterWizard", L"", product);
    if (GetParam() == Taken::Nothing) {
        EXPECT_EQ(folder, plain);
    } else {
        ASSERT_EQ(folder.substr(0, plain.size()), plain);
        // The suffix is empty, so everything after the prefix must be the number.
        const std::wstring number = folder.substr(plain.size());
        ASSERT_FALSE(number.empty());
        EXPECT_EQ(number.find_first_not_of(L"0123456789"), std::wstring::npos) << ToUtf8(number);
        EXPECT_LE(std::stoull(number), 0x7FFFFFFFull);
    }
    ExpectPrivateFolder(folder);
    EXPECT_TRUE(fs::is_empty(Native(folder)));
    EXPECT_TRUE(fs::is_empty(Native(outside)));
    // The dangling link's target must still be missing, so the folder was not created through the
    // link.
    EXPECT_FALSE(Exists(scratch / L"nowhere"));
}

INSTANTIATE_TEST_SUITE_P(WorkingFolderTable, WorkingFolderUnique,
                         testing::Values(Taken::Nothing, Taken::Folder, Taken::File,
                                         Taken::SymlinkToFolder, Taken::DanglingSymlink));

// The first call takes the plain name. Every later call takes a numbered name between the prefix
// and the suffix, and all of them differ from each other.
TEST(WorkingFolderUniqueSeries, EveryCallCreatesANewFolder) {
    ScratchFolder scratch;
    // A base without a trailing separator still gets one '/' between it and the new name.
    const std::wstring base = scratch.WidePath(); // no trailing separator on purpose
    std::vector<std::wstring> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(CreateUniqueFolder(L"pic", L".tmp", base));
    EXPECT_EQ(made[0], base + L"/pic.tmp");
    for (std::size_t i = 1; i < made.size(); ++i) {
        // The extra four characters are the '/' and the three letters of the prefix.
        EXPECT_EQ(made[i].substr(0, base.size() + 4), base + L"/pic") << ToUtf8(made[i]);
        EXPECT_EQ(made[i].substr(made[i].size() - 4), L".tmp");
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(made[i], made[j]);
    }
    for (const auto& folder : made)
        ExpectPrivateFolder(folder);
}

// A missing base is created along with its parents, while a regular file given as the base gives
// an empty string.
TEST(WorkingFolderUniqueSeries, MissingBaseIsCreatedAndImpossibleBaseGivesEmptyPath) {
    ScratchFolder scratch;
    EXPECT_EQ(CreateUniqueFolder(L"w", L"", scratch / L"a/b/"), scratch / L"a/b/w");
    const std::wstring file = scratch.WriteFile(L"file", "x");
    EXPECT_EQ(CreateUniqueFolder(L"w", L"", file), L"");
}

// An empty base falls back to the system temp path. A missing TMPDIR is created, and a TMPDIR
// below a file gives an empty string.
TEST_F(WorkingFolderTemp, UniqueFolderWithoutBaseGoesToTheSystemTempFolder) {
    SetTmpdir(scratch.WidePath());
    EXPECT_EQ(CreateUniqueFolder(L"w", L"", L""), scratch / L"w");
    SetTmpdir(scratch / L"missing");
    EXPECT_EQ(CreateUniqueFolder(L"w", L"", L""), scratch / L"missing/w");
    SetTmpdir(scratch.WriteFile(L"file", "x") + L"/below");
    EXPECT_EQ(CreateUniqueFolder(L"w", L"", L""), L"");
}

// ---------------------------------------------------------------------------------------------
// Removal

TEST(WorkingFolderRemove, ReadOnlyFilesAndFoldersLeaveNothingBehind) {
    // RemoveFolder must empty read-only files, a mode 0000 folder and read-only folders, and then
    // remove the top folder as well. A trailing separator on the path is accepted.
    ScratchFolder scratch;
    const std::wstring top = scratch / L"work";
    scratch.WriteFile(L"work/avatar.png", "a");
    scratch.WriteFile(L"work/.hidden", "h");
    scratch.WriteFile(L"work/poses \u00E9/happy.png", "p");
    scratch.WriteFile(L"work/poses \u00E9/deeper/sad.png", "s");
    // Mode 0000 cannot be listed or entered until its mode is changed, so removal has to change it
    // first.
    MakeFolder(top + L"/locked", 0000);
    for (const wchar_t* file :
         {L"/avatar.png", L"/.hidden", L"/poses \u00E9/happy.png", L"/poses \u00E9/deeper/sad.png"})
        ASSERT_EQ(::chmod(ToUtf8(top + file).c_str(), 0400), 0);
    ASSERT_EQ(::chmod(ToUtf8(top + L"/poses \u00E9/deeper").c_str(), 0500), 0);
    ASSERT_EQ(::chmod(ToUtf8(top + L"/poses \u00E9").c_str(), 0555), 0);
    // With the top folder at 0500 its entries cannot be unlinked, so write permission must be
    // restored from the top downwards.
    ASSERT_EQ(::chmod(ToUtf8(top).c_str(), 0500), 0);
    // Root ignores these bits, so the tree is given to uid 65534 and removal runs in the dropped
    // child, where the bits apply.
    if (RunningAsRoot())
        ChownTree(scratch.WidePath(), nobody);

    RunUnprivileged([&] { RemoveFolder(top + L"/", true); });
    EXPECT_FALSE(Exists(top));
}

TEST(WorkingFolderRemove, SymbolicLinksAreRemovedNeverFollowed) {
    ScratchFolder scratch;
    const std::wstring top = scratch / L"work";
    const std::wstring outside = scratch / L"outside";
    scratch.WriteFile(L"work/own.png", "o");
    scratch.WriteFile(L"outside/keep.png", "k");
    scratch.WriteFile(L"outside/sub/keep.png", "k");
    scratch.WriteFile(L"lone.png", "l");
    // Read-only here means a removal that followed the link would have to chmod this folder; its
    // mode is checked afterwards.
    ASSERT_EQ(::chmod(ToUtf8(outside + L"/sub").c_str(), 0555), 0);
    MakeSymlink(outside, top + L"/to-folder");
    MakeSymlink(scratch / L"lone.png", top + L"/to-file");

    // Run with full rights, so that following a link would really destroy the target.
    RemoveFolder(top, true);
    EXPECT_FALSE(Exists(top));
    EXPECT_TRUE(Exists(outside + L"/keep.png"));
    EXPECT_TRUE(Exists(outside + L"/sub/keep.png"));
    EXPECT_EQ(ModeOf(outside + L"/sub"), 0555u);
    EXPECT_TRUE(Exists(scratch / L"lone.png"));

    // A link given as the folder itself: only the link goes, with or without a separator.
    for (const wchar_t* spelling : {L"", L"/"}) {
        // Written as "link/", POSIX resolves the name through the link, yet only the link itself
        // may go.
        const std::wstring link = scratch / L"link";
        MakeSymlink(outside, link);
        RemoveFolder(link + spelling, true);
        EXPECT_FALSE(Exists(link)) << ToUtf8(spelling);
        EXPECT_TRUE(Exists(outside + L"/keep.png")) << ToUtf8(spelling);
    }
}

// Without recursion only the plain files directly inside go; the subfolder, its content and the
// folder itself stay.
TEST(WorkingFolderRemove, NonRecursiveKeepsSubfoldersAndTheFolder) {
    ScratchFolder scratch;
    const std::wstring top = scratch / L"work";
    scratch.WriteFile(L"work/a.png", "a");
    scratch.WriteFile(L"work/sub/b.png", "b");
    RemoveFolder(top, false);
    EXPECT_FALSE(Exists(top + L"/a.png"));
    EXPECT_TRUE(Exists(top + L"/sub/b.png"));
}

// The root-owned folder cannot be emptied by the dropped child, so its file stays, and with it
// every folder above it. Siblings such as "other" are removed completely.
TEST(WorkingFolderRemove, WhatCannotBeDeletedStaysWithEveryFolderAboveIt) {
    if (!RunningAsRoot())
        GTEST_SKIP() << "needs root to make a folder that belongs to another user";
    ScratchFolder scratch;
    const std::wstring top = scratch / L"work";
    scratch.WriteFile(L"work/a.png", "a");
    scratch.WriteFile(L"work/sub/b.png", "b");
    scratch.WriteFile(L"work/sub/foreign/c.png", "c");
    scratch.WriteFile(L"work/other/d.png", "d");
    ChownTree(scratch.WidePath(), nobody);
    // Hands this one subfolder back to root after the rest of the tree was given to uid 65534.
    ASSERT_EQ(::lchown(ToUtf8(top + L"/sub/foreign").c_str(), 0, 0), 0);

    RunUnprivileged([&] { RemoveFolder(top, true); });
    EXPECT_TRUE(Exists(top + L"/sub/foreign/c.png"));
    EXPECT_FALSE(Exists(top + L"/sub/b.png"));
    EXPECT_FALSE(Exists(top + L"/a.png"));
    EXPECT_FALSE(Exists(top + L"/other"));
}

// Creates folders below `folder` one level at a time, each relative to the one above (plain
// paths stop working beyond PATH_MAX), until the deepest one's absolute path has `length`
// characters, and puts a file in it.
void MakeNestedFolders(const std::wstring& folder, std::size_t length) {
    // Holds exactly one directory descriptor at a time. Each level is created and opened relative
    // to the previous one, so no absolute path is ever handed to the kernel.
    int fd = ::open(ToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (std::size_t reached = folder.size(); reached < length;) {
        // For example, with folder length 200 and length 402, left is 201. Taking 200 would leave
        // one character, which is only room for a separator with an empty name after it. So 150 is
        // taken, reached becomes 351, then left is 50 and the last part is 50.
        const std::size_t left = length - reached - 1; // after the separator
        const std::size_t part = left <= 200 ? left : (left - 200 >= 2 ? 200 : 150);
        const std::string name(part, 'n');
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0) << reached;
        const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(inner, 0);
        fd = inner;
        reached += 1 + part;
    }
    // O_EXCL with mode 0444 leaves a read-only file at the deepest level, which removal must also
    // delete.
    const int file = ::openat(fd, "deep.png", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    ::close(fd);
    ASSERT_GE(file, 0);
    EXPECT_EQ(::write(file, "d", 1), 1);
    ::close(file);
}

struct DepthCase {
    const char* label;
    std::size_t topLength;    // characters in the path handed to RemoveFolder
    bool trailingSeparator;   // counted in topLength
    std::size_t nestedLength; // absolute path length of the deepest nested folder, 0 for none
};

void PrintTo(const DepthCase& c, std::ostream* out) {
    *out << c.label;
}

class WorkingFolderRemoveDepth : public testing::TestWithParam<DepthCase> {};

// A package may nest its entries as deep as it likes; none of them may outlive the folder.
TEST_P(WorkingFolderRemoveDepth, EverythingGoesHoweverLongThePaths) {
    // top is filled with 't' up to exactly topLength characters. When a trailing separator is
    // wanted, the last 't' becomes '/', so the length is unchanged. For example, with a
    // 40-character base and topLength 256, 215 't's follow the '/'.
    const DepthCase& c = GetParam();
    ScratchFolder scratch;
    const std::wstring base = scratch.WidePath();
    // Leaves room for at least about 20 characters of top's own name; a longer scratch base could
    // not produce the requested length.
    if (base.size() + 20 > c.topLength)
        GTEST_SKIP() << "temporary folder path too long for this case";

    std::wstring top = base + L"/" + std::wstring(c.topLength - base.size() - 1, L't');
    if (c.trailingSeparator)
        top.back() = L'/';
    const std::wstring folder = top.back() == L'/' ? top.substr(0, top.size() - 1) : top;
    ASSERT_TRUE(CreateFolderPath(folder));
    // WriteFile takes paths relative to the scratch folder, so the base and its separator are cut
    // off.
    scratch.WriteFile(folder.substr(base.size() + 1) + L"/own.png", "o");
    if (c.nestedLength != 0)
        MakeNestedFolders(folder, c.nestedLength);

    RemoveFolder(top, true);
    EXPECT_FALSE(Exists(folder));
}

// Top-level lengths come in pairs one character apart, with and without a trailing separator. The
// nested cases reach absolute lengths well beyond PATH_MAX.
INSTANTIATE_TEST_SUITE_P(
    WorkingFolderTable, WorkingFolderRemoveDepth,
    testing::Values(
        DepthCase{
            .label = "Pattern259", .topLength = 255, .trailingSeparator = false, .nestedLength = 0},
        DepthCase{
            .label = "Pattern260", .topLength = 256, .trailingSeparator = false, .nestedLength = 0},
        DepthCase{.label = "TrailingSeparatorPattern259",
                  .topLength = 256,
                  .trailingSeparator = true,
                  .nestedLength = 0},
        DepthCase{.label = "TrailingSeparatorPattern260",
                  .topLength = 257,
                  .trailingSeparator = true,
                  .nestedLength = 0},
        DepthCase{.label = "NestedPattern259",
                  .topLength = 200,
                  .trailingSeparator = false,
                  .nestedLength = 255},
        DepthCase{.label = "NestedPattern260",
                  .topLength = 200,
                  .trailingSeparator = false,
                  .nestedLength = 256},
        DepthCase{.label = "NestedBeyondPathMax",
                  .topLength = 200,
                  .trailingSeparator = false,
                  .nestedLength = 5000},
        DepthCase{.label = "Pattern260AndNestedBeyondPathMax",
                  .topLength = 256,
                  .trailingSeparator = true,
                  .nestedLength = 9000}),
    [](const testing::TestParamInfo<DepthCase>& row) { return row.param.label; });

// An empty path, a missing path, a regular file and a path below a file all return without
// throwing. A file passed in is not removed.
TEST(WorkingFolderRemove, NothingToRemoveIsSilent) {
    ScratchFolder scratch;
    const std::wstring file = scratch.WriteFile(L"file.png", "x");
    EXPECT_NO_THROW(RemoveFolder(L"", true));
    EXPECT_NO_THROW(RemoveFolder(scratch / L"missing", true));
    EXPECT_NO_THROW(RemoveFolder(file, true));
    EXPECT_TRUE(Exists(file)) << "only folders are removed";
    EXPECT_NO_THROW(RemoveFolder(file + L"/below", true));
}

// ---------------------------------------------------------------------------------------------
// Folders in use, and the sweep of those nobody uses

std::set<std::string> NamesIn(const std::wstring& folder) {
    // Lists only direct entries, without recursion, and gives their names as UTF-8 bytes.
    std::set<std::string> names;
    for (fs::directory_iterator it(Native(folder)), end; it != end; ++it)
        names.insert(it->path().filename().string());
    return names;
}

// Only folders of the working folders' names that nobody holds go, with whatever they hold;
// anything else that happens to be there stays, and so does what a link leads to.
TEST(WorkingFolderSweep, RemovesOnlyTheFoldersNobodyHolds) {
    // Candidates are real folders named exactly the prefix or the prefix followed by digits, and
    // those not held are removed with their content. A held folder, a non-digit suffix, an
    // unrelated name, a file and a symlink all stay.
    ScratchFolder scratch;
    const std::wstring product = SelectProductTempFolder(scratch.WidePath());
    MakeFolder(product + L"CharacterWizard", 0700);
    scratch.WriteFile(L"Velmora/CharacterWizard/package/a.png", "left behind");
    MakeFolder(product + L"CharacterWizard123", 0700);
    scratch.WriteFile(L"Velmora/CharacterWizard123/read-only.png", "left behind");
    // The 0500 mode means this folder's file can only be deleted after the sweep restores write
    // permission.
    ASSERT_EQ(::chmod(ToUtf8(product + L"CharacterWizard123").c_str(), 0500), 0);
    CFolderLock lock;
    // CreateHeldFolder fills in the lock; the folder counts as held until Release is called on it.
    const std::wstring held = CreateHeldFolder(L"CharacterWizard", product, lock);
    ASSERT_FALSE(held.empty());
    // The name relative to the product folder is prefixed with the shared folder name, because
    // WriteFile is relative to scratch.
    scratch.WriteFile(L"Velmora/" + held.substr(product.size()) + L"/in-use.png", "in use");
    MakeFolder(product + L"CharacterWizardX", 0700);
    MakeFolder(product + L"Other", 0700);
    scratch.WriteFile(L"Velmora/CharacterWizard7", "a file");
    const std::wstring outside = scratch.WriteFile(L"outside/keep.png", "outside");
    MakeSymlink(scratch / L"outside", product + L"CharacterWizard8");

    RemoveAbandonedFolders(product, L"CharacterWizard");
    EXPECT_EQ(NamesIn(product),
              (std::set<std::string>{ToUtf8(held.substr(product.size())), "CharacterWizardX",
                                     "Other", "CharacterWizard7", "CharacterWizard8"}));
    EXPECT_TRUE(Exists(held + L"/in-use.png"));
    EXPECT_TRUE(Exists(outside));

    lock.Release();
    // Once released, the same folder becomes a sweep candidate like any other.
    RemoveAbandonedFolders(product, L"CharacterWizard");
    EXPECT_FALSE(Exists(held)) << "nobody holds it any more";
}

// Whoever creates a folder and then locks it must tell a sweep that took it in between (held, or
// gone already) from a file system that takes no lock at all: the reason comes in errno.
TEST(WorkingFolderSweep, AFailedLockSaysWhy) {
    // A second CFolderLock fails on a folder the first one holds, even within a single process.
    ScratchFolder scratch;
    const std::wstring folder = scratch / L"held";
    MakeFolder(folder);
    CFolderLock holder;
    ASSERT_TRUE(holder.TryLock(AT_FDCWD, ToUtf8(folder)));
    CFolderLock other;
    // errno is cleared before each attempt so a value left over from an earlier call cannot make
    // the check pass.
    errno = 0;
    EXPECT_FALSE(other.TryLock(AT_FDCWD, ToUtf8(folder)));
    EXPECT_EQ(errno, EWOULDBLOCK);
    errno = 0;
    EXPECT_FALSE(other.TryLock(AT_FDCWD, ToUtf8(scratch / L"gone")));
    EXPECT_EQ(errno, ENOENT);
    holder.Release();
    // After Release the lock can be taken by the other object.
    EXPECT_TRUE(other.TryLock(AT_FDCWD, ToUtf8(folder)));
}

// What the sweep is for: a process killed outright cannot remove its folder, and while it runs
// no other process may.
TEST(WorkingFolderSweep, AFolderOfAnotherProcessGoesOnlyOnceThatProcessIsGone) {
    // The child creates and holds a folder, then waits until killed. The lock ends with the
    // process that held it, as the sweep after the kill shows.
    ScratchFolder scratch;
    const std::wstring product = SelectProductTempFolder(scratch.WidePath());
    int ready[2] = {-1, -1};
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CFolderLock lock;
        const char made = CreateHeldFolder(L"CharacterWizard", product, lock).empty() ? 0 : 1;
        if (::write(ready[1], &made, 1) != 1)
            ::_exit(1);
        ::pause(); // until it is killed
        ::_exit(0);
    }
    ::close(ready[1]);
    // The parent closed its write end first, so if the child dies before writing, this read
    // returns 0 instead of blocking forever.
    char made = 0;
    ASSERT_EQ(::read(ready[0], &made, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(made, 1);
    // The product folder is fresh, so the child's folder gets the plain prefix name.
    const std::wstring folder = product + L"CharacterWizard";

    RemoveAbandonedFolders(product, L"CharacterWizard");
    EXPECT_TRUE(IsRealFolder(folder)) << "its process still runs";

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // Reaping the child makes sure it is fully gone before the sweep runs.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(IsRealFolder(folder)) << "a killed process removes nothing";
    RemoveAbandonedFolders(product, L"CharacterWizard");
    EXPECT_FALSE(Exists(folder));
}

} // namespace

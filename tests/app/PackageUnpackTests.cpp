#include "app/PackageUnpack.h"
#include "characters/files/FolderLock.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace fs = boost::filesystem;
using testing_support::ScratchFolder;

namespace {

std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        names.insert(it->path().filename().string());
    return names;
}

// An unpack killed on the way leaves its hidden folder beside the one it was to become; the next
// unpack beside it removes every such folder that nobody holds, whatever folder it was for, and
// nothing else: not a folder that only looks alike, not a file or a link of that name, and not
// the folder of an unpack still running.
TEST(UnpackLeftovers, GoWithTheNextUnpackBesideThem) {
    const ScratchFolder scratch;
    const fs::path beside = scratch.Path() / "characters";
    for (const char* leftover : {".zoe.unpacking.Ab3xY9", ".other one.unpacking.000000"}) {
        fs::create_directories(beside / leftover / "poses");
        scratch.WriteFile(L"characters/" + fs::path(leftover).wstring() + L"/poses/a.png",
                          "left by a killed unpack");
    }
    const std::set<std::string> kept{".zoe.unpacking.abc12",          ".zoe.unpacking.abc1234",
                                     ".zoe.unpacking.abc-12",         "zoe.unpacking.abc123",
                                     ".zoe.unpacking.file12",         ".zoe.unpacking.link12",
                                     ".zoe.unpacking.held12",         "zoe",
                                     ".ann.vmcharacter.Ab3xY9.saving"};
    for (const std::string& name : kept)
        fs::create_directories(beside / name);
    fs::remove(beside / ".zoe.unpacking.file12");
    scratch.WriteFile(L"characters/.zoe.unpacking.file12", "a file");
    fs::remove(beside / ".zoe.unpacking.link12");
    const std::wstring target = scratch.WriteFile(L"elsewhere/keep.png", "not ours to remove");
    fs::create_directory_symlink(scratch.Path() / "elsewhere", beside / ".zoe.unpacking.link12");
    characters::CFolderLock running;
    ASSERT_TRUE(running.TryLock(AT_FDCWD, (beside / ".zoe.unpacking.held12").string()));

    // Named through a link to the folder that holds them, as a user may.
    fs::create_directory_symlink(beside, scratch.Path() / "link");
    RemoveAbandonedUnpacking((scratch.Path() / "link" / "zoe").wstring());

    EXPECT_EQ(NamesIn(beside), kept);
    EXPECT_TRUE(fs::exists(target));
    running.Release();
    RemoveAbandonedUnpacking((beside / "new").wstring());
    EXPECT_FALSE(fs::exists(beside / ".zoe.unpacking.held12")) << "nobody holds it any more";
}

} // namespace

#include "characters/files/Filesystem.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <string>

using characters::NamesFileWithoutUtf8Name;
using testing_support::ScratchFolder;

// A name read from the system with bytes that are not UTF-8 holds U+FFFD in their place; only
// a path that fails because of that is told apart from one that names nothing.
TEST(NamesFileWithoutUtf8Name, FindsTheFileBehindTheReplacementCharacter) {
    const ScratchFolder scratch;
    boost::filesystem::create_directories(scratch.Path() / "caf\xE9" / "sub");
    scratch.WriteFile(L"x.png", "x");
    boost::filesystem::rename(scratch.Path() / "x.png", scratch.Path() / "caf\xE9.png");
    scratch.WriteFile(L"r\uFFFDal.png", "a real name with U+FFFD in UTF-8");
    scratch.WriteFile(L"real/x.png", "x");

    EXPECT_TRUE(NamesFileWithoutUtf8Name(scratch / L"caf\uFFFD.png"));
    EXPECT_TRUE(NamesFileWithoutUtf8Name(scratch / L"caf\uFFFD/sub/pose.png"))
        << "a folder whose name is not UTF-8 hides everything below it";
    EXPECT_FALSE(NamesFileWithoutUtf8Name(scratch / L"r\uFFFDal.png")) << "it exists";
    EXPECT_FALSE(NamesFileWithoutUtf8Name(scratch / L"gone\uFFFD.png")) << "nothing is there";
    EXPECT_FALSE(NamesFileWithoutUtf8Name(scratch / L"real/gone\uFFFD.png"))
        << "a folder of UTF-8 names has no such file";
    EXPECT_FALSE(NamesFileWithoutUtf8Name(scratch / L"missing.png"));
}

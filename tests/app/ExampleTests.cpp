/*
 * Runs the built program on the shipped example description and checks the package it writes. The
 * test covers the entries and their order and the description text stored. It also checks that
 * some poses are copied byte for byte and the avatar's size after shrinking.
 */
#include "characters/files/Utf8.h"
#include "support/BuildPaths.h"
#include "support/Command.h"
#include "support/Pictures.h"
#include "support/PythonZip.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using testing_support::Quoted;
using testing_support::ReadEntry;
using testing_support::ScratchFolder;

namespace {

const boost::filesystem::path example = boost::filesystem::path(build_paths::Examples()) / "zoe";

} // namespace

// The example character, built the way the README shows: every pose arrives under its own file
// name (a Windows-style separator, a sub-folder and a non-ASCII name included), stored as it
// is, and the avatar is shrunk into the avatar box.
TEST(Example, BuildsIntoAPackage) {
    ScratchFolder folder;
    const std::wstring package = folder / L"zoe.vmcharacter";
    // Standard input is /dev/null, so any question the program asks reads end of input, which the
    // console answers No.
    const testing_support::CommandResult result = testing_support::RunCommand(
        Quoted(build_paths::Program()) + " " + Quoted((example / "zoe.txt").string()) + " " +
        Quoted(characters::ToUtf8(package)) + " </dev/null");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // A successful build prints nothing.
    EXPECT_EQ(result.output, "");

    // The avatar comes first, the poses follow in description order, and description.txt is
    // written last.
    EXPECT_EQ(testing_support::ListEntries(package),
              (std::vector<std::string>{"avatar.jpg", "waving.png", "jumping.gif", "thinking.jpg",
                                        "étonnée.png", "sleeping.png", "description.txt"}));
    // The stored description starts with a byte order mark, uses CRLF line ends and names each
    // picture by its entry name alone.
    EXPECT_EQ(ReadEntry(package, "description.txt"),
              "\xEF\xBB\xBF[Character]\r\nName=Zoë\r\nAvatar=avatar.jpg\r\n"
              "Keywords=cheerful, curious, sleepy\r\n"
              "Id={5D3C8E21-7A4B-4F6E-9C12-3B8A0F4E6D57}\r\n"
              "[Poses]\r\nwaving.png=Waving hello\r\njumping.gif=Jumping for joy\r\n"
              "thinking.jpg=Thinking it over\r\nétonnée.png=Taken by surprise\r\n"
              "sleeping.png=Fast asleep\r\n");
    // These three are compared with their source files, one of which lies in a sub-folder.
    for (const auto& [entry, file] :
         {std::pair{"waving.png", "poses/waving.png"}, std::pair{"jumping.gif", "jumping.gif"},
          std::pair{"étonnée.png", "étonnée.png"}})
        EXPECT_EQ(ReadEntry(package, entry), testing_support::ReadFileBytes(example / file))
            << entry;

    // The avatar is written out so its size can be read from a file.
    const std::wstring avatar = folder.WriteFile(L"avatar.jpg", ReadEntry(package, "avatar.jpg"));
    EXPECT_EQ(testing_support::ReadPictureSize(avatar), (testing_support::PictureSize{192, 192}));
}

#include "app/FolderDescription.h"
#include "app/MessageText.h"
#include "characters/description/Description.h"
#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "support/PictureMaking.h"
#include "support/Pictures.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing_support::ScratchFolder;

TEST(NaturalOrder, SortsNumbersByValueAndLettersWithoutCase) {
    std::vector<std::wstring> names{L"pose10.png",  L"pose2.png",  L"pose1.png",
                                    L"pose02b.png", L"pose2a.png", L"b.png",
                                    L"A.png",       L"pose.png",   L"pose002.png"};
    std::sort(names.begin(), names.end(), NaturalLess);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A.png", L"b.png", L"pose.png", L"pose1.png",
                                                L"pose002.png", L"pose2.png", L"pose2a.png",
                                                L"pose02b.png", L"pose10.png"}));
    // A strict order: names that differ never tie, so the order never depends on the listing.
    EXPECT_NE(NaturalLess(L"pose2.png", L"pose02.png"), NaturalLess(L"pose02.png", L"pose2.png"));
    EXPECT_FALSE(NaturalLess(L"a1", L"a1"));
    // Runs of digits longer than any integer still compare by value.
    EXPECT_TRUE(NaturalLess(L"x99999999999999999999999", L"x100000000000000000000000"));
}

TEST(NaturalOrder, DescriptionsComeFromFileNames) {
    for (const auto& [name, description] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"jumping-for-joy.png", L"Jumping for joy"},
             {L"sitting_down.jpg", L"Sitting down"},
             {L"__two--dashes__.gif", L"Two dashes"},
             {L"élan.bmp", L"Élan"},
             {L"archive.tar.png", L"Archive.tar"},
             {L"noextension", L"Noextension"},
             {L"pose 10.png", L"Pose 10"}})
        EXPECT_EQ(DescriptionFromFileName(name), description) << characters::ToUtf8(name);
}

// The folder's pictures in natural order, the avatar taken out of the poses; what is no picture
// is left out with its trouble, what has no picture's extension is not looked at at all.
TEST(FolderDescription, NamesThePicturesOfTheFolder) {
    const ScratchFolder scratch;
    for (const wchar_t* name : {L"zoe/pose10.png", L"zoe/pose2.png", L"zoe/Avatar.JPG",
                                L"zoe/.hidden.png", L"zoe/sub/deep.png"})
        testing_support::WritePicture(scratch, name, 8, 8,
                                      std::wstring(name).ends_with(L".JPG") ? "jpg" : "png");
    scratch.WriteFile(L"zoe/notes.txt", "not a picture, not looked at");
    scratch.WriteFile(L"zoe/broken.png", "not a picture either");
    // A mask travels with its picture; it is none of the character's pictures.
    scratch.WriteFile(L"zoe/pose2.mask",
                      picture_making::Encode(picture_making::MakeFlat(8, 8, 8), FIF_PNG, 0));

    const CCharacterRecord record = DescribeFolder(scratch / L"zoe");
    const characters::CCharacter& character = record.character;
    EXPECT_EQ(character.name, L"zoe");
    EXPECT_EQ(character.avatar, scratch / L"zoe/Avatar.JPG");
    ASSERT_EQ(character.poses.size(), 2u);
    EXPECT_EQ(character.poses[0], (characters::CPose{scratch / L"zoe/pose2.png", L"Pose2"}));
    EXPECT_EQ(character.poses[1], (characters::CPose{scratch / L"zoe/pose10.png", L"Pose10"}));
    ASSERT_EQ(record.loadReport.leftOut.size(), 1u);

    // Without one named avatar the first picture is the avatar.
    const ScratchFolder plain;
    testing_support::WritePicture(plain, L"b.png", 8, 8);
    testing_support::WritePicture(plain, L"a.png", 8, 8);
    const CCharacterRecord first = DescribeFolder(plain.WidePath() + L"/.");
    EXPECT_EQ(first.character.name, plain.Path().filename().wstring());
    EXPECT_EQ(first.character.avatar, plain.WidePath() + L"/./a.png");
    ASSERT_EQ(first.character.poses.size(), 1u);
}

// The description names the pictures relative to its own folder, reads back as the same
// character, and is never written over an existing file.
TEST(FolderDescription, IsWrittenOnlyAsANewFile) {
    const ScratchFolder scratch;
    testing_support::WritePicture(scratch, L"art/avatar.png", 8, 8);
    testing_support::WritePicture(scratch, L"art/wave-hello.png", 8, 8);
    const CCharacterRecord record = DescribeFolder(scratch / L"art");

    WriteNewDescription(record.character, scratch / L"ann.txt");
    EXPECT_EQ(testing_support::ReadFileBytes(scratch.Path() / "ann.txt"),
              "\xEF\xBB\xBF[Character]\nName=art\nAvatar=art/avatar.png\n[Poses]\n"
              "art/wave-hello.png=Wave hello\n");
    const characters::CCharacter read = characters::ReadDescription(scratch.WidePath(), L"ann.txt");
    EXPECT_EQ(read.poses, record.character.poses);

    scratch.WriteFile(L"art/description.txt", "mine");
    EXPECT_THROW(WriteNewDescription(record.character, scratch / L"art/description.txt"),
                 std::exception);
    EXPECT_EQ(testing_support::ReadFileBytes(scratch.Path() / "art/description.txt"), "mine");
}

// A picture whose name is not UTF-8 (unpacked from an old archive with Latin-1 names) cannot be
// named back to the system; the user is told to rename it rather than that it is missing.
TEST(FolderDescription, NamesAPictureWhoseNameIsNotUtf8) {
    const ScratchFolder scratch;
    testing_support::WritePicture(scratch, L"avatar.png", 8, 8);
    const boost::filesystem::path latin1 = scratch.Path() / "caf\xE9.png";
    testing_support::WritePicture(scratch, L"cafe.png", 8, 8);
    boost::filesystem::rename(scratch.Path() / "cafe.png", latin1);

    const CCharacterRecord record = DescribeFolder(scratch.WidePath());
    EXPECT_TRUE(record.character.poses.empty());
    ASSERT_EQ(record.loadReport.leftOut.size(), 1u);
    EXPECT_EQ(FailureCause(record.loadReport.leftOut[0].cause),
              L"\"caf\uFFFD.png\": file name is not valid UTF-8: rename it");
}

// Whatever a picture is called, the description written for the folder names it so that it
// reads back as the same file, or leaves it out and says so: never does a name become a
// section, a comment, another file or nothing, taking the pictures after it along.
struct FolderName {
    const char* label;
    const wchar_t* name;
    bool described;
};

void PrintTo(const FolderName& c, std::ostream* out) {
    *out << c.label;
}

class FolderDescriptionNames : public testing::TestWithParam<FolderName> {};

TEST_P(FolderDescriptionNames, ReadBackAsTheSameFilesOrAreLeftOutWithAWarning) {
    const FolderName& c = GetParam();
    const ScratchFolder scratch;
    testing_support::WritePicture(scratch, L"art/avatar.png", 8, 8);
    testing_support::WritePicture(scratch, std::wstring(L"art/") + c.name, 8, 8);
    testing_support::WritePicture(scratch, L"art/zz-last.png", 8, 8);
    const std::wstring description = scratch / L"art/description.txt";

    const CCharacterRecord record = DescribeFolder(scratch / L"art", description);
    WriteNewDescription(record.character, description);
    const characters::CCharacter read =
        characters::ReadDescription(scratch / L"art", L"description.txt");
    std::vector<std::wstring> files;
    for (const characters::CPose& pose : read.poses)
        files.push_back(
            characters::FromPath(characters::ToPath(pose.picture).lexically_normal().filename()));
    if (c.described) {
        EXPECT_EQ(files, (std::vector<std::wstring>{c.name, L"zz-last.png"}));
        EXPECT_TRUE(record.loadReport.leftOut.empty());
    } else {
        EXPECT_EQ(files, std::vector<std::wstring>{L"zz-last.png"});
        ASSERT_EQ(record.loadReport.leftOut.size(), 1u);
        EXPECT_EQ(FailureCause(record.loadReport.leftOut[0].cause),
                  QuotedFileName(c.name) + L": a description cannot hold its name; rename it");
    }
}

INSTANTIATE_TEST_SUITE_P(Awkward, FolderDescriptionNames,
                         testing::Values(FolderName{"Section", L"[b].png", true},
                                         FolderName{"HashComment", L"#b.png", true},
                                         FolderName{"SemicolonComment", L";c.jpg", true},
                                         FolderName{"LeadingSpace", L" lead.png", true},
                                         FolderName{"Quotes", L"say \"hi\".png", true},
                                         FolderName{"NonAscii", L"Zo\u00E9 \u65E5\u672C.png", true},
                                         FolderName{"Equals", L"x=y.png", false},
                                         FolderName{"Backslash", L"back\\slash.png", false},
                                         FolderName{"Newline", L"new\nline.png", false}),
                         [](const testing::TestParamInfo<FolderName>& test) {
                             return std::string(test.param.label);
                         });

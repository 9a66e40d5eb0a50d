/*
 * Checks how character descriptions are written and read back. WriteDescription emits a byte-order
 * mark, a [Character] section and a [Poses] section of picture=description lines. ReadDescription
 * parses such a file from a folder and joins every picture name onto that folder. When the id is
 * missing it falls back to the name, and it reports whether the text was UTF-8 or Windows-1252.
 * Malformed text is rejected with the parser's own messages, and an oversized file is rejected
 * before parsing. DescriptionName decides whether a picture name can be written as a key or a
 * value. The DescriptionFolder fixture gives each test a scratch folder with a few picture files.
 */
#include "characters/character/Exception.h"
#include "characters/description/Description.h"
#include "characters/description/DescriptionTooLarge.h"
#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sstream>

using characters::CCharacter;
using characters::CPose;
using characters::ReadDescription;
using characters::WriteDescription;
using testing_support::ScratchFolder;

namespace {

// Writes into a string so that tests can compare or store the exact bytes.
std::string Written(const CCharacter& character) {
    std::ostringstream out;
    WriteDescription(character, out);
    return out.str();
}

// A folder with a few pictures for descriptions to name.
class DescriptionFolder : public ::testing::Test {
protected:
    // Creates pictures at the top level, in a subfolder and under a non-ASCII name; their contents
    // never matter.
    void SetUp() override {
        for (const wchar_t* name : {L"avatar.png", L"a.png", L"b.png", L"pose.1.png",
                                    L"poses/happy.png", L"Zo\u00E9 \u65E5\u672C \U0001F600.png"})
            folder.WriteFile(name, "picture");
    }

    // Builds the path ReadDescription is expected to give: for folder F and "a.png" it is F/a.png.
    std::wstring Full(const std::wstring& relative) const {
        return folder.WidePath() + L"/" + relative;
    }

    // Overwrites description.txt on every call, so several reads in one test each see only their
    // own text.
    CCharacter Read(const std::string& text) const {
        folder.WriteFile(L"description.txt", text);
        return ReadDescription(folder.WidePath(), L"description.txt");
    }

    ScratchFolder folder;
};

} // namespace

// The expected text pins the layout: the byte-order mark, "\n" line ends, the Name encoded in
// UTF-8, a description that keeps its own '=' and a backslash kept as written in a key.
TEST(WriteDescription, WritesTheExactLayout) {
    CCharacter full(L"Zo\u00E9", L"avatar.png", L"brave, tall", L"{ID}");
    full.poses.push_back({L"pose.1.png", L"waving = hello"});
    full.poses.push_back({L"poses\\happy.png", L""});
    EXPECT_EQ(Written(full), "\xEF\xBB\xBF[Character]\n"
                             "Name=Zo\xC3\xA9\n"
                             "Avatar=avatar.png\n"
                             "Keywords=brave, tall\n"
                             "Id={ID}\n"
                             "[Poses]\n"
                             "pose.1.png=waving = hello\n"
                             "poses\\happy.png=\n");

    // With empty keywords, id and poses, only the Name line and an empty Avatar line are written,
    // and no [Poses] heading appears.
    const CCharacter bare(L"Bob", L"", L"", L"");
    EXPECT_EQ(Written(bare), "\xEF\xBB\xBF[Character]\nName=Bob\nAvatar=\n");
}

// Pose order survives the round trip (b.png is written before pose.1.png), as do the double space
// in the keywords and the non-ASCII names.
TEST_F(DescriptionFolder, WrittenDescriptionReadsBackAsTheSameCharacter) {
    const std::wstring unicodePose = L"Zo\u00E9 \u65E5\u672C \U0001F600.png";
    CCharacter original(L"Zo\u00E9 \U0001F600", L"avatar.png", L"a, b  c", L"{X}");
    original.poses.push_back({L"b.png", L"second first"});
    original.poses.push_back({unicodePose, L"\u65E5\u672C"});
    original.poses.push_back({L"pose.1.png", L""});
    original.poses.push_back({L"poses/happy.png", L"happy"});
    folder.WriteFile(L"description.txt", Written(original));

    const CCharacter read = ReadDescription(folder.WidePath(), L"description.txt");
    CCharacter expected = original;
    // Reading turns the avatar and every pose picture into a folder path; the name, keywords, id
    // and descriptions come back unchanged.
    expected.avatar = Full(L"avatar.png");
    for (CPose& pose : expected.poses)
        pose.picture = Full(pose.picture);
    EXPECT_EQ(read, expected);
}

TEST_F(DescriptionFolder, LineEndsAndByteOrderMarkDoNotMatter) {
    const CCharacter plain = Read("[Character]\nName=Ann\n[Poses]\na.png=one\n");
    const CCharacter windows =
        Read("\xEF\xBB\xBF[Character]\r\nName=Ann\r\n[Poses]\r\na.png=one\r\n");
    EXPECT_EQ(plain, windows);
    ASSERT_EQ(plain.poses.size(), 1u);
    EXPECT_EQ(plain.poses[0].description, L"one");
}

// Which of the pictures the character can take is for the caller to judge: a missing one is
// named all the same.
TEST_F(DescriptionFolder, ResolvesEveryPictureNamed) {
    // This text mixes a ';' comment, blanks around section names, keys and values, an unknown key,
    // an unknown section, missing files and separators of both kinds. The same a.png key in
    // [Other] and in [Poses] is no duplicate, because the two are in different sections.
    const CCharacter character = Read("; hand-written\n"
                                      "[ Character ]\n"
                                      "  Name =  Ann  \n"
                                      "Avatar=missing.png\n"
                                      "Keywords= brave, tall ,x \n"
                                      "Colour=ignored\n"
                                      "[Other]\n"
                                      "a.png=not a pose\n"
                                      "[Poses]\n"
                                      "b.png=  first  \n"
                                      "gone.png=missing\n"
                                      "pose.1.png=dots\n"
                                      "poses\\happy.png=windows separator\n"
                                      "/a.png=leading separator\n"
                                      "a.png=\n");
    EXPECT_EQ(character.name, L"Ann");
    // With no Id line, the id takes the name.
    EXPECT_EQ(character.id, L"Ann");
    EXPECT_EQ(character.avatar, Full(L"missing.png"));
    EXPECT_EQ(character.keywords, L"brave, tall ,x");
    const std::vector<CPose> expected{{Full(L"b.png"), L"first"},
                                      {Full(L"gone.png"), L"missing"},
                                      {Full(L"pose.1.png"), L"dots"},
                                      {Full(L"poses/happy.png"), L"windows separator"},
                                      {folder.WidePath() + L"//a.png", L"leading separator"},
                                      {Full(L"a.png"), L""}};
    EXPECT_EQ(character.poses, expected);
    // An empty Avatar value gives an empty path, not the folder itself.
    EXPECT_EQ(Read("[Character]\nName=Ann\nAvatar=\n").avatar, L"") << "no avatar named";
}

TEST_F(DescriptionFolder, IdFallsBackToTheName) {
    // An empty Id falls back to the name just as a missing one does, and an empty [Poses] section
    // gives no poses.
    EXPECT_EQ(Read("[Character]\nName=Ann\nId=\n").id, L"Ann");
    EXPECT_EQ(Read("[Character]\nName=Ann\nId={7}\nAvatar=avatar.png\n").id, L"{7}");
    EXPECT_EQ(Read("[Character]\nName=Ann\n[Poses]\n").poses.size(), 0u);
}

TEST_F(DescriptionFolder, AnAbsolutePictureNameStaysInsideTheFolder) {
    const ScratchFolder elsewhere;
    const std::wstring outside = elsewhere.WriteFile(L"secret.png", "x");
    const CCharacter character =
        Read("[Character]\nName=Ann\nAvatar=" + characters::NativePath(outside) + "\n");
    // An absolute name is appended after the folder and a "/", so the result is a path under the
    // folder, not the outside file.
    EXPECT_EQ(character.avatar, folder.WidePath() + L"/" + outside);
}

// Older tools wrote descriptions in Windows-1252: such a file is read in that code page, every
// letter kept, and the caller is told; UTF-8 reads as it is, with or without a byte-order mark.
TEST_F(DescriptionFolder, TextThatIsNoUtf8IsReadAsWindows1252) {
    folder.WriteFile(L"d\u00E9j\u00E0.png", "picture");
    // The same text in single-byte Windows-1252, with the UTF-8 form below it; both must decode to
    // the characters expected at the end of the loop.
    const std::string latin1 = "[Character]\nName=D\xE9j\xE0 vu\nKeywords=caf\xE9, \x80\n"
                               "[Poses]\nd\xE9j\xE0.png=\x93vu\x94\n";
    const std::string utf8 = "[Character]\nName=D\xC3\xA9j\xC3\xA0 vu\nKeywords=caf\xC3\xA9, "
                             "\xE2\x82\xAC\n[Poses]\nd\xC3\xA9j\xC3\xA0.png="
                             "\xE2\x80\x9Cvu\xE2\x80\x9D\n";
    // Each encoding is tried with and without a byte-order mark; a mark in front of Windows-1252
    // text must not make it read as UTF-8.
    for (const auto& [text, encoding] :
         {std::pair{latin1, characters::TextEncoding::windows1252},
          std::pair{"\xEF\xBB\xBF" + latin1, characters::TextEncoding::windows1252},
          std::pair{utf8, characters::TextEncoding::utf8},
          std::pair{"\xEF\xBB\xBF" + utf8, characters::TextEncoding::utf8}}) {
        folder.WriteFile(L"description.txt", text);
        // Starts the out value at the wrong encoding, so a pass proves ReadDescription wrote it.
        auto found = characters::TextEncoding::utf8;
        if (encoding == found)
            found = characters::TextEncoding::windows1252;
        const CCharacter character = ReadDescription(folder.WidePath(), L"description.txt", &found);
        EXPECT_EQ(found, encoding) << text;
        EXPECT_EQ(character.name, L"D\u00E9j\u00E0 vu");
        EXPECT_EQ(character.keywords, L"caf\u00E9, \u20AC");
        const std::vector<CPose> poses{{Full(L"d\u00E9j\u00E0.png"), L"\u201Cvu\u201D"}};
        EXPECT_EQ(character.poses, poses);
    }
}

struct BadDescription {
    const char* label;
    std::string text;
    const char* message; // what() must contain this
};

class DescriptionRejects : public DescriptionFolder,
                           public ::testing::WithParamInterface<BadDescription> {};

// Only a substring of what() is checked, so any std::exception passes as long as it carries the
// parser's wording.
TEST_P(DescriptionRejects, WithTheLibrariesOwnTexts) {
    try {
        Read(GetParam().text);
        // FAIL() returns from the test, so it is reached only when Read accepted the text.
        FAIL() << "accepted";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

// The cases show that a name made only of byte-order marks and blanks counts as empty, that
// section names match case, and that a repeated pose key or section is refused rather than merged.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, DescriptionRejects,
    ::testing::Values(
        BadDescription{.label = "EmptyName",
                       .text = "[Character]\nName=\n",
                       .message = "empty character name"},
        BadDescription{.label = "ByteOrderMarkName",
                       .text = "[Character]\nName=\xEF\xBB\xBF\n",
                       .message = "empty character name"},
        BadDescription{.label = "ByteOrderMarksAndBlanksName",
                       .text = "\xEF\xBB\xBF[Character]\nName= \xEF\xBB\xBF \xEF\xBB\xBF \n",
                       .message = "empty character name"},
        BadDescription{.label = "NoName",
                       .text = "[Character]\nKeywords=x\n",
                       .message = "No such node (Name)"},
        BadDescription{.label = "LowerCaseSection",
                       .text = "[character]\nName=Ann\n",
                       .message = "No such node (Character)"},
        BadDescription{.label = "Empty", .text = "", .message = "No such node (Character)"},
        BadDescription{.label = "RepeatedPose",
                       .text = "[Character]\nName=A\n[Poses]\na.png=1\na.png=2\n",
                       .message = "duplicate key name"},
        BadDescription{
            .label = "UnclosedSection", .text = "[Character\nName=A\n", .message = "unmatched '['"},
        BadDescription{.label = "NoEquals",
                       .text = "[Character]\nName\n",
                       .message = "'=' character not found"},
        BadDescription{
            .label = "EqualsFirst", .text = "[Character]\n=Ann\n", .message = "key expected"},
        BadDescription{.label = "RepeatedSection",
                       .text = "[Character]\nName=A\n[Character]\nName=B\n",
                       .message = "duplicate section name"}),
    [](const auto& testInfo) { return testInfo.param.label; });

// A file one byte over the limit is refused unread; one at the limit is parsed as any other.
TEST_F(DescriptionFolder, AFileOverTheSizeLimitIsRefusedBeforeParsing) {
    const std::string head = "[Character]\nName=Ann\n;";
    // The head is 12 + 9 + 1 = 22 bytes. With the x run of limit − 23 letters and the final "\n",
    // the text is exactly maxDescriptionBytes long, and the x line is a comment because of the
    // ';'.
    const std::string atLimit =
        head + std::string(characters::maxDescriptionBytes - head.size() - 1, 'x') + "\n";
    EXPECT_EQ(Read(atLimit).name, L"Ann");
    try {
        // One more byte brings the text to 16777217, which the message reports against a limit of
        // 16777216.
        Read(atLimit + "\n");
        ADD_FAILURE() << "read";
    } catch (const characters::CDescriptionTooLarge& error) {
        EXPECT_EQ(error.Size(), characters::maxDescriptionBytes + 1);
        EXPECT_STREQ(error.what(), "description too large: 16777217 bytes, more than 16777216");
    }
}

TEST(ReadDescription, AMissingFileFailsAsEmpty) {
    const ScratchFolder folder;
    // Any std::runtime_error, or a type derived from it, satisfies this check.
    EXPECT_THROW(ReadDescription(folder.WidePath(), L"absent.txt"), std::runtime_error);
}

TEST(ReadDescription, EmptyNameIsTheLibrarysOwnException) {
    const ScratchFolder folder;
    folder.WriteFile(L"d.txt", "[Character]\nName=\n");
    // This case must be a CException specifically, not just some std::exception.
    EXPECT_THROW(ReadDescription(folder.WidePath(), L"d.txt"), characters::CException);
}

// Every picture name the writer writes reads back as the same file; one the format cannot hold
// is refused rather than written to mean another file, a comment or a section.
struct AwkwardName {
    const char* label;
    const wchar_t* name;
    bool writable;
};

// Makes gtest print the label in failure messages instead of the struct's raw bytes.
void PrintTo(const AwkwardName& c, std::ostream* out) {
    *out << c.label;
}

class DescriptionNames : public DescriptionFolder,
                         public ::testing::WithParamInterface<AwkwardName> {};

TEST_P(DescriptionNames, ReadBackAsTheSameFileOrAreRefused) {
    const AwkwardName& c = GetParam();
    CCharacter character(L"Ann", L"", L"", L"{id}");
    character.avatar = c.name;
    character.poses = {{c.name, L"first"}, {L"b.png", L"second\nline"}};
    // Whether DescriptionName accepts the name as a key must agree with the case's writable flag.
    ASSERT_EQ(characters::DescriptionName(c.name, characters::NameRole::key).has_value(),
              c.writable);
    if (!c.writable) {
        // A name that cannot be a key makes the whole write throw, so nothing is written.
        EXPECT_THROW(Written(character), characters::CException);
        return;
    }
    folder.WriteFile(L"awkward.txt", Written(character));
    const CCharacter read = ReadDescription(folder.WidePath(), L"awkward.txt");
    // Compares lexically normalised paths, so a "./" prefix the writer may add still matches; for
    // example F/./ lead.png normalises to F/ lead.png.
    const auto same = [&](const std::wstring& path) {
        return characters::ToPath(path).lexically_normal() ==
               characters::ToPath(folder / c.name).lexically_normal();
    };
    EXPECT_TRUE(same(read.avatar)) << characters::ToUtf8(read.avatar);
    ASSERT_EQ(read.poses.size(), 2u) << "nothing after the name went missing";
    EXPECT_TRUE(same(read.poses[0].picture)) << characters::ToUtf8(read.poses[0].picture);
    // The newline inside the second description reads back as a space, and the pose after the
    // awkward name must still be present.
    EXPECT_EQ(read.poses[1].description, L"second line");
}

INSTANTIATE_TEST_SUITE_P(
    Awkward, DescriptionNames,
    testing::Values(AwkwardName{"Section", L"[b].png", true},
                    AwkwardName{"HashComment", L"#b.png", true},
                    AwkwardName{"SemicolonComment", L";c.jpg", true},
                    AwkwardName{"LeadingSpace", L" lead.png", true},
                    AwkwardName{"LeadingTab", L"\ttab.png", true},
                    AwkwardName{"Quotes", L"\"quoted\" 'name'.png", true},
                    AwkwardName{"NonAscii", L"Zo\u00E9 \u65E5\u672C.png", true},
                    AwkwardName{"InnerMarks", L"a;b#c[d].png", true},
                    AwkwardName{"InnerEquals", L"a;b#c[d]=e.png", false},
                    AwkwardName{"Equals", L"x=y.png", false},
                    AwkwardName{"TrailingSpace", L"trail.png ", false},
                    AwkwardName{"Newline", L"new\nline.png", false},
                    AwkwardName{"CarriageReturn", L"cr\rname.png", false}),
    [](const testing::TestParamInfo<AwkwardName>& test) { return std::string(test.param.label); });

TEST(DescriptionName, AValueMayHoldWhatAKeyMayNot) {
    using characters::NameRole;
    // As a value, a name keeps '=' and brackets, a leading space gets a "./" prefix, and an empty
    // name stays empty.
    EXPECT_EQ(characters::DescriptionName(L"x=y.png", NameRole::value), L"x=y.png");
    EXPECT_EQ(characters::DescriptionName(L"[b].png", NameRole::value), L"[b].png");
    EXPECT_EQ(characters::DescriptionName(L" lead.png", NameRole::value), L"./ lead.png");
    EXPECT_EQ(characters::DescriptionName(L"", NameRole::value), L"");
}

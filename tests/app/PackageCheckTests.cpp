/*
 * Checks CheckPackage, which reads a character package and reports each broken rule as a
 * CheckFinding with a rule, a place, a severity and a message. Packages are built here as zip
 * archives of stored entries from a known good set: an avatar, a pose picture, its grey mask and
 * description.txt. Each case changes one thing with With, Without or Described, or damages the
 * archive's bytes. Found flattens the findings into "RULE WHERE SEVERITY" strings so that a whole
 * ordered list can be compared at once. Further tests check that a package the program saves
 * passes, that FailsCheck counts warnings only when strict, and that ArchiveFinding maps each kind
 * of zip failure to its rule and message.
 */
#include "app/ArchiveFinding.h"
#include "app/CharacterDocument.h"
#include "app/DocumentOperation.h"
#include "app/PackageCheck.h"
#include "characters/zip/PackageLimits.h"
#include "characters/zip/ZipFailure.h"
#include "characters/zip/ZipWriter.h"
#include "support/BuildPaths.h"
#include "support/PictureMaking.h"
#include "support/Pictures.h"
#include "support/RecordingDialogs.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using testing_support::ScratchFolder;

namespace {

using Entries = std::vector<std::pair<std::wstring, std::string>>;

// A flat picture encoded as PNG. At 8 bits per pixel it passes as a grey mask, while the 24-bit
// default is colour, which the MaskInColour case shows a mask may not be.
std::string Png(unsigned width, unsigned height, unsigned bitsPerPixel = 24) {
    return picture_making::Encode(picture_making::MakeFlat(width, height, bitsPerPixel), FIF_PNG,
                                  0);
}

const std::string annDescription = "[Character]\r\nName=Ann\r\nAvatar=avatar.png\r\n"
                                   "[Poses]\r\nwalk.png=Walk\r\n";

// A package that passes every rule: an avatar, and a pose with its mask.
Entries Good(std::string description = annDescription) {
    // walk.mask has walk.png's 8 x 6 size at 8 bits, so the mask rules pass. The description is a
    // parameter so that a case can change only the text and keep every picture.
    return {{L"avatar.png", Png(12, 12)},
            {L"walk.png", Png(8, 6)},
            {L"walk.mask", Png(8, 6, 8)},
            {L"description.txt", std::move(description)}};
}

// Replaces the bytes of the first entry with that name, or appends a new entry when none has it.
// entries is taken by value, so the caller's set is left as it was.
Entries With(Entries entries, const std::wstring& name, std::string bytes) {
    for (auto& [entry, data] : entries) {
        if (entry == name) {
            data = std::move(bytes);
            return entries;
        }
    }
    entries.emplace_back(name, std::move(bytes));
    return entries;
}

// Removes every entry with that name; a name not present leaves the set unchanged.
Entries Without(Entries entries, const std::wstring& name) {
    std::erase_if(entries, [&](const auto& entry) { return entry.first == name; });
    return entries;
}

// Keeps the good pictures and the [Character] section but swaps the [Poses] lines; poses must
// bring their own CRLF endings.
Entries Described(const std::string& poses) {
    return With(Good(), L"description.txt",
                "[Character]\r\nName=Ann\r\nAvatar=avatar.png\r\n[Poses]\r\n" + poses);
}

// Every entry stored as it is, so that a test can find its bytes in the archive.
std::string Archive(const ScratchFolder& folder, const Entries& entries,
                    std::uint64_t maxEntries = characters::maxExtractedEntries) {
    // The name is fixed, so a second call in the same folder overwrites the first.
    const std::wstring path = folder / L"made.vmcharacter";
    // The writer's entry limit is a parameter only so that TooManyEntries can write one entry more
    // than the check accepts.
    characters::CZipWriter writer(characters::ArchiveLimits{
        .totalBytes = characters::maxExtractedBytes, .entries = maxEntries});
    writer.Open(path);
    for (const auto& [name, data] : entries)
        writer.AddStoredEntry(name, data);
    writer.Close();
    // Returns the bytes; the test then writes them again under its own name.
    return testing_support::ReadFileBytes(folder.Path() / "made.vmcharacter");
}

// The first byte of `what` in the archive turned into another.
std::string Flipped(std::string archive, const std::string& what) {
    // Entries are stored, not deflated, so a picture's bytes appear verbatim in the archive. The
    // first match is taken, and walk.png comes before any other 8 x 6 colour PNG, so ChecksumFails
    // damages walk.png.
    const std::size_t at = archive.find(what);
    if (at == std::string::npos)
        throw std::logic_error("nothing to damage");
    // XOR with 0x55 always changes the byte. It is the middle byte of what, e.g. archive[at + 50]
    // for 100 bytes, which leaves the headers readable so that the damage shows as a checksum
    // failure.
    archive[at + what.size() / 2] = static_cast<char>(archive[at + what.size() / 2] ^ 0x55);
    return archive;
}

// One broken package: the label names the generated test.
struct Broken {
    const char* label;
    // The package's bytes, made in the test's scratch folder.
    std::string (*make)(const ScratchFolder& folder);
    // Each finding as "RULE WHERE SEVERITY", in the order found.
    std::vector<std::string> findings;
};

class PackageCheckFinds : public ::testing::TestWithParam<Broken> {};

// Keeps the order of the findings. Any severity other than error prints as warning.
std::vector<std::string> Found(const std::vector<CheckFinding>& findings) {
    std::vector<std::string> found;
    for (const CheckFinding& finding : findings)
        found.push_back(finding.rule + " " + finding.where + " " +
                        (finding.severity == CheckFinding::Severity::error ? "error" : "warning"));
    return found;
}

} // namespace

// Each rule broken once, in a package that is good otherwise: only that rule's findings come
// back, naming where they are.
TEST_P(PackageCheckFinds, WhatIsBrokenAndNothingElse) {
    const ScratchFolder folder;
    // make builds the bytes in the same folder, under another name than checked.vmcharacter.
    const std::wstring path = folder.WriteFile(L"checked.vmcharacter", GetParam().make(folder));
    // Read before the check so that the bytes can be compared afterwards.
    const std::string before =
        testing_support::ReadFileBytes(folder.Path() / "checked.vmcharacter");
    std::vector<CheckFinding> findings = CheckPackage(path);
    // Vectors compare element by element, so the order counts, e.g. NoName expects the Mood
    // warning before the Name error.
    EXPECT_EQ(Found(findings), GetParam().findings);
    for (const CheckFinding& finding : findings)
        EXPECT_FALSE(finding.message.empty()) << finding.rule;
    EXPECT_EQ(testing_support::ReadFileBytes(folder.Path() / "checked.vmcharacter"), before)
        << "a check changes nothing";
}

// Failures of the whole archive name "-" as where. The others name an entry, a line of the
// description as file:line, or a key as [Section]Key.
INSTANTIATE_TEST_SUITE_P(
    Packages, PackageCheckFinds,
    ::testing::Values(
        Broken{.label = "Good",
               .make = [](const auto& f) { return Archive(f, Good()); },
               .findings = {}},
        Broken{.label = "NotAZipArchive",
               .make = [](const auto&) { return std::string("just words, no archive"); },
               .findings = {"zip-damaged - error"}},
        Broken{.label = "CutShort",
               .make =
                   [](const auto& f) {
                       // Removing the last 30 bytes takes away the archive's end, where the zip
                       // format keeps the record that locates its directory, so the file reads as
                       // a damaged archive.
                       const std::string whole = Archive(f, Good());
                       return whole.substr(0, whole.size() - 30);
                   },
               .findings = {"zip-damaged - error"}},
        Broken{.label = "ChecksumFails",
               .make = [](const auto& f) { return Flipped(Archive(f, Good()), Png(8, 6)); },
               .findings = {"crc-mismatch walk.png error"}},
        Broken{.label = "TooManyEntries",
               .make =
                   [](const auto& f) {
                       Entries entries = Good();
                       // The good set holds 4 entries. i runs from 4 through maxExtractedEntries,
                       // adding maxExtractedEntries - 3 empty entries, for a total of
                       // maxExtractedEntries + 1, one over the limit.
                       for (std::uint64_t i = entries.size(); i <= characters::maxExtractedEntries;
                            ++i)
                           entries.emplace_back(L"e" + std::to_wstring(i), "");
                       // The raised writer limit lets it write the over-full archive that the
                       // check must then refuse.
                       return Archive(f, entries, characters::maxExtractedEntries + 1);
                   },
               .findings = {"limit-exceeded - error"}},
        Broken{.label = "EntryOutside",
               .make = [](const auto& f) { return Archive(f, With(Good(), L"../up.png", "x")); },
               .findings = {"entry-unsafe ../up.png error"}},
        Broken{
            .label = "NoDescription",
            .make = [](const auto& f) { return Archive(f, Without(Good(), L"description.txt")); },
            .findings = {"description-missing description.txt error"}},
        Broken{.label = "DescriptionNotUtf8",
               .make =
                   [](const auto& f) {
                       // The lone byte 0xEB is followed by '\r', which UTF-8 does not allow, so
                       // the text is not valid UTF-8. This earns only a warning, and no other
                       // finding follows from the name.
                       return Archive(f, Good("[Character]\r\nName=Zo\xEB\r\nAvatar=avatar.png\r\n"
                                              "[Poses]\r\nwalk.png=Walk\r\n"));
                   },
               .findings = {"description-not-utf8 description.txt warning"}},
        Broken{.label = "UnknownKeyAndSection",
               .make =
                   [](const auto& f) {
                       // An unknown section gives one warning naming the section, not one for each
                       // key inside it.
                       return Archive(f, Good(annDescription + "[Extra]\r\nColour=red\r\n"));
                   },
               .findings = {"description-key [Extra] warning"}},
        Broken{.label = "NoName",
               .make =
                   [](const auto& f) {
                       // With Name absent and an unknown key Mood, two findings come back: the
                       // warning on Mood, then the error on the missing Name.
                       return Archive(f, Good("[Character]\r\nAvatar=avatar.png\r\nMood=sunny\r\n"
                                              "[Poses]\r\nwalk.png=Walk\r\n"));
                   },
               .findings = {"description-key [Character]Mood warning",
                            "description-key [Character]Name error"}},
        Broken{
            .label = "LineWithoutKey",
            .make = [](const auto& f) { return Archive(f, Good(annDescription + "walking\r\n")); },
            .findings = {"description-syntax description.txt:6 error"}},
        Broken{.label = "EmptyName",
               .make =
                   [](const auto& f) {
                       // A name of spaces only counts as empty. The [Poses] section is left out,
                       // and the expected list holds nothing else.
                       return Archive(f, Good("[Character]\r\nName=  \r\nAvatar=avatar.png\r\n"));
                   },
               .findings = {"name-empty [Character]Name error"}},
        Broken{.label = "PoseTwice",
               .make =
                   [](const auto& f) {
                       // Naming one pose twice is an error at the key's second use.
                       return Archive(f, Described("walk.png=Walk\r\nwalk.png=Again\r\n"));
                   },
               .findings = {"pose-duplicate [Poses]walk.png error"}},
        Broken{.label = "PoseTwiceUnderAnotherSpelling",
               .make =
                   [](const auto& f) {
                       // ./walk.png names the same entry as walk.png, so the names are compared as
                       // entries, not as text, and the later spelling is the one reported.
                       return Archive(f, Described("walk.png=Walk\r\n./walk.png=Again\r\n"));
                   },
               .findings = {"pose-duplicate [Poses]./walk.png error"}},
        Broken{.label = "PictureMissing",
               .make =
                   [](const auto& f) {
                       // A pose naming an entry the archive lacks.
                       return Archive(f, Described("walk.png=Walk\r\ngone.png=Gone\r\n"));
                   },
               .findings = {"picture-missing [Poses]gone.png error"}},
        Broken{.label = "PictureOutside",
               .make =
                   [](const auto& f) {
                       // A pose whose path leads out of the package is reported as missing, not as
                       // unsafe; entry-unsafe is kept for the archive's own entry names.
                       return Archive(f, Described("walk.png=Walk\r\n../../etc/passwd=Secret\r\n"));
                   },
               .findings = {"picture-missing [Poses]../../etc/passwd error"}},
        Broken{.label = "NoAvatar",
               .make =
                   [](const auto& f) {
                       // Without an Avatar key or an avatar.png entry, the finding points at the
                       // key [Character]Avatar rather than at an entry.
                       return Archive(f, Without(Good("[Character]\r\nName=Ann\r\n[Poses]\r\n"
                                                      "walk.png=Walk\r\n"),
                                                 L"avatar.png"));
                   },
               .findings = {"picture-missing [Character]Avatar error"}},
        Broken{
            .label = "NotAPicture",
            .make = [](const auto& f) { return Archive(f, With(Good(), L"avatar.png", "words")); },
            .findings = {"picture-unreadable avatar.png error"}},
        Broken{.label = "DamagedPicture",
               .make =
                   [](const auto& f) {
                       // Cutting the last 12 bytes of a valid PNG gives the same rule as bytes
                       // that are no picture at all.
                       const std::string png = Png(12, 12);
                       return Archive(f,
                                      With(Good(), L"avatar.png", png.substr(0, png.size() - 12)));
                   },
               .findings = {"picture-unreadable avatar.png error"}},
        Broken{.label = "PictureTooLarge",
               .make =
                   [](const auto& f) {
                       // The picture is read as it is from the build's fuzz data folder and stored
                       // as the avatar.
                       return Archive(f, With(Good(), L"avatar.png",
                                              testing_support::ReadFileBytes(
                                                  std::string(build_paths::FuzzData()) +
                                                  "/picture/huge_rgba20k.png")));
                   },
               .findings = {"picture-too-large avatar.png error"}},
        Broken{
            .label = "MaskOfAnotherSize",
            .make =
                [](const auto& f) { return Archive(f, With(Good(), L"walk.mask", Png(6, 8, 8))); },
            .findings = {"mask-size walk.mask error"}},
        Broken{
            .label = "MaskInColour",
            .make = [](const auto& f) { return Archive(f, With(Good(), L"walk.mask", Png(8, 6))); },
            .findings = {"mask-not-grey walk.mask error"}},
        Broken{
            .label = "EntryNobodyNames",
            .make = [](const auto& f) { return Archive(f, With(Good(), L"notes.txt", "to do")); },
            .findings = {"entry-unnamed notes.txt warning"}},
        Broken{.label = "SameBytesTwice",
               .make =
                   [](const auto& f) {
                       return Archive(f, With(Described("walk.png=Walk\r\nrun.png=Run\r\n"),
                                              L"run.png", Png(8, 6)));
                   },
               .findings = {"picture-duplicate run.png warning"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A package the program saves passes its check, and so does the one it saves again once opened.
TEST(PackageCheck, PassesWhatTheProgramSaves) {
    // Pictures are written to one folder and the package to another.
    const ScratchFolder art;
    const ScratchFolder output;
    testing_support::RecordingDialogs dialogs;
    CCharacterDocument document;
    // A non-ASCII name and poses in two picture formats, so that the save and the check both
    // handle more than the plainest package.
    auto& character = document.record.character;
    character.name = L"Zoë";
    character.avatar = testing_support::WritePicture(art, L"avatar.png", 300, 200, "png", true);
    character.poses = {{testing_support::WritePicture(art, L"wave.png", 40, 30, "png", true), L"1"},
                       {testing_support::WritePicture(art, L"sit.gif", 20, 20, "gif", true), L"2"}};
    document.exportSettings.keepOriginal = false;
    // The package's own path is non-ASCII as well.
    const std::wstring path = output / L"zoë.vmcharacter";
    // ASSERT stops the test when the save fails, since checking a package that was never written
    // would only report unrelated findings.
    ASSERT_TRUE(CDocumentOperation::Save(path, document).Perform(nullptr));
    // Nothing at all may be found, warnings included.
    EXPECT_EQ(Found(CheckPackage(path)), std::vector<std::string>{});
}

TEST(PackageCheck, StrictCountsWarnings) {
    // A warning built by hand, with no package behind it.
    const std::vector<CheckFinding> warning{{.rule = "entry-unnamed",
                                             .severity = CheckFinding::Severity::warning,
                                             .where = "notes.txt",
                                             .message = "nothing in the description names it"}};
    // The second argument is strict mode: off, a warning alone does not fail the check; on, it
    // does.
    EXPECT_FALSE(FailsCheck(warning, false));
    EXPECT_TRUE(FailsCheck(warning, true));
}

namespace {

using characters::CZipFailure;
using Kind = CZipFailure::Kind;

// One case: a failure, the rule expected for it, and the message expected for it.
struct ArchiveFailureCase {
    const char* label;
    CZipFailure failure;
    const char* rule;
    // "STEP" stands for the failure's own text.
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const ArchiveFailureCase& c) {
    return out << c.label;
}

class ArchiveFailureFinding : public ::testing::TestWithParam<ArchiveFailureCase> {};

// The rule and message of a finding follow from the kind of the archive's failure: the same kind
// under another step's text gives the same finding, the text appearing only where no kind says
// more.
TEST_P(ArchiveFailureFinding, ComesFromTheKindNotFromTheText) {
    // The loop runs twice: once with the original failure and once with a copy that keeps the kind
    // and numbers but changes the step text.
    const CZipFailure& original = GetParam().failure;
    for (const CZipFailure& failure :
         {original, CZipFailure(original.GetKind(), "some other step", original.Limit(),
                                original.Declared())}) {
        std::string message = GetParam().message;
        // Only the first "STEP" is replaced, by the current failure's what(). Damaged and
        // HeadersDisagree therefore expect a different message on each pass, while the other cases
        // expect the same one twice.
        if (const std::size_t step = message.find("STEP"); step != std::string::npos)
            message.replace(step, 4, failure.what());
        // ArchiveFinding keeps the entry name it is given as where, and every kind here yields an
        // error.
        const CheckFinding finding = ArchiveFinding(failure, "walk.png");
        EXPECT_EQ(finding.rule, GetParam().rule) << failure.what();
        EXPECT_EQ(finding.severity, CheckFinding::Severity::error);
        EXPECT_EQ(finding.where, "walk.png");
        EXPECT_EQ(finding.message, message);
    }
}

// Unlike the messages shown to the user, these print numbers plainly, e.g. 65536 and 4294967296.
// NoRoom(5000, 4096) reads as 5000 bytes unpacked against the 4096 bytes of room left.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ArchiveFailureFinding,
    ::testing::Values(
        ArchiveFailureCase{.label = "NotAnArchive",
                           .failure = CZipFailure(Kind::notAnArchive, "unzip open"),
                           .rule = "zip-damaged",
                           .message = "not a zip archive"},
        ArchiveFailureCase{.label = "ChecksumMismatch",
                           .failure = CZipFailure(Kind::checksumMismatch, "unzip close file"),
                           .rule = "crc-mismatch",
                           .message = "the unpacked bytes do not match the checksum the "
                                      "archive keeps"},
        ArchiveFailureCase{.label = "LargerThanDeclared",
                           .failure = CZipFailure::LargerThanDeclared(),
                           .rule = "zip-damaged",
                           .message = "unpacks to more bytes than its header declares"},
        ArchiveFailureCase{.label = "Damaged",
                           .failure = CZipFailure(Kind::damaged, "unzip open file"),
                           .rule = "zip-damaged",
                           .message = "cannot be unpacked (STEP)"},
        ArchiveFailureCase{.label = "TooManyEntries",
                           .failure = CZipFailure::TooManyEntries(65536),
                           .rule = "limit-exceeded",
                           .message = "more than 65536 entries, the most a package may hold"},
        ArchiveFailureCase{.label = "TooLarge",
                           .failure = CZipFailure::TooLarge(4294967296),
                           .rule = "limit-exceeded",
                           .message = "more than 4294967296 bytes unpacked, the most a package "
                                      "may hold"},
        ArchiveFailureCase{.label = "HeadersDisagree",
                           .failure = CZipFailure(Kind::headersDisagree, "unzip local name"),
                           .rule = "entry-header-mismatch",
                           .message = "its headers disagree (STEP), so other programs would "
                                      "unpack it otherwise"},
        ArchiveFailureCase{.label = "Overlapping",
                           .failure = CZipFailure(Kind::overlapping, "unzip file overlaps"),
                           .rule = "zip-damaged",
                           .message = "its bytes run into the archive's directory or into "
                                      "another entry's"},
        ArchiveFailureCase{.label = "UnreadMethod",
                           .failure = CZipFailure(Kind::unreadMethod, "unzip file method"),
                           .rule = "entry-method",
                           .message = "packed by a method other than stored or deflated, which "
                                      "the program does not read"},
        ArchiveFailureCase{.label = "Encrypted",
                           .failure = CZipFailure(Kind::encrypted, "unzip encrypted file"),
                           .rule = "entry-encrypted",
                           .message = "encrypted, which the program does not read"},
        ArchiveFailureCase{.label = "NoRoom",
                           .failure = CZipFailure::NoRoom(5000, 4096),
                           .rule = "limit-exceeded",
                           .message = "5000 bytes unpacked, more than the 4096 the temporary "
                                      "folder has left to check them in"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

} // namespace

/*
 * Checks the text that FailureCause and QuotedFileName give for a failure the user is shown. Each
 * case wraps a picture refusal, a description limit or an archive failure in a CFileFailure for a
 * path. It hands the resulting exception_ptr to FailureCause and compares the whole wide string,
 * which begins with the quoted last element of the path. Each parameterised suite carries a label
 * that names every generated test and, through the operator<< beside each case struct, is all
 * gtest prints of a failing case. Picture cases that should name the refusal first write a real
 * file in a scratch folder, because a path that does not open gives the system's reason instead.
 */
#include "app/MessageText.h"
#include "app/PackageRefusal.h"
#include "characters/description/DescriptionTooLarge.h"
#include "characters/files/FileFailure.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/zip/ZipFailure.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>
#include <string>

using characters::CPictureRefusal;
using characters::CZipFailure;

namespace {

// One picture case: the label names the generated test, the refusal is the nested cause, and cause
// is the complete text expected from FailureCause.
struct RefusalText {
    const char* label;
    CPictureRefusal refusal;
    std::wstring cause;
};

// gtest prints a failing parameter through this, so only the label shows, not the refusal or the
// wide string.
std::ostream& operator<<(std::ostream& out, const RefusalText& c) {
    return out << c.label;
}

class PictureRefusalCause : public testing::TestWithParam<RefusalText> {};

// Each refusal of a picture that exists and opens says which refusal it is.
TEST_P(PictureRefusalCause, NamesTheFileAndTheRefusal) {
    // The picture must exist and open: a later test shows that a path that fails to open yields
    // the system's reason in place of the refusal.
    testing_support::ScratchFolder folder;
    const std::wstring path = folder.WriteFile(L"walk.tif", "bytes");
    // The refusal sits nested inside the file failure, as opening a picture raises it, so
    // FailureCause has to reach through the outer exception to the inner exception_ptr.
    const auto failure = std::make_exception_ptr(
        characters::CFileFailure(path, std::make_exception_ptr(GetParam().refusal)));
    EXPECT_EQ(FailureCause(failure), GetParam().cause);
}

// The last argument turns each label into the test's name suffix, e.g.
// Kinds/PictureRefusalCause.NamesTheFileAndTheRefusal/TooLarge.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PictureRefusalCause,
    testing::Values(
        RefusalText{.label = "NotAPicture",
                    .refusal = CPictureRefusal::NotAPicture(),
                    .cause = L"\"walk.tif\": not a picture"},
        RefusalText{.label = "UnreadFormat",
                    .refusal = CPictureRefusal::UnreadFormat("TIFF"),
                    .cause = L"\"walk.tif\": a TIFF picture, which the program does not read"},
        RefusalText{.label = "EndsEarly",
                    .refusal = CPictureRefusal::EndsEarly(),
                    .cause = L"\"walk.tif\": damaged picture (it ends early)"},
        RefusalText{.label = "Damaged",
                    .refusal = CPictureRefusal::Damaged(),
                    .cause = L"\"walk.tif\": damaged picture"},
        RefusalText{.label = "TooLarge",
                    .refusal = CPictureRefusal::TooLarge(8192, 8193, 67108864),
                    .cause = L"\"walk.tif\": picture too large (8192 x 8193 pixels, at most "
                             L"67108864)"},
        RefusalText{.label = "TooCostly",
                    .refusal = CPictureRefusal::TooCostly(33, 8192, 8192, 32),
                    .cause = L"\"walk.tif\": picture too costly to decode (33 scans, at most 32 "
                             L"at its size)"}),
    [](const testing::TestParamInfo<RefusalText>& test) { return std::string(test.param.label); });

// One quoting case: a full path and the quoted text expected for it, with the label as the test's
// name.
struct QuotedName {
    const char* label;
    std::wstring path;
    std::wstring quoted;
};

std::ostream& operator<<(std::ostream& out, const QuotedName& c) {
    return out << c.label;
}

class QuotedFileNames : public testing::TestWithParam<QuotedName> {};

// A file named in a message, on the terminal and in the wizard's message boxes alike: only its
// last element, its controls shown as escapes, so that it can neither break the message's lines
// nor send a terminal commands; ampersands before quotes and ampersands as always.
TEST_P(QuotedFileNames, ShowTheLastElementWithItsControlsEscaped) {
    // QuotedFileName works on the path alone, so none of these files needs to exist.
    EXPECT_EQ(QuotedFileName(GetParam().path), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuotedFileNames,
    testing::Values(
        QuotedName{.label = "Plain", .path = L"/art/walk.png", .quoted = L"\"walk.png\""},
        QuotedName{
            .label = "NonAscii", .path = L"/art/Zo\u00EB.png", .quoted = L"\"Zo\u00EB.png\""},
        QuotedName{.label = "Newline", .path = L"/art/a\nb.png", .quoted = L"\"a\\nb.png\""},
        QuotedName{.label = "EscapeSequence",
                   .path = L"/art\n/\x1b]0;owned\x07.png",
                   .quoted = L"\"\\x1b]0;owned\\x07.png\""},
        QuotedName{.label = "RightToLeftOverride",
                   .path = L"/art/a\u202Egnp.exe",
                   .quoted = L"\"a\\u202egnp.exe\""},
        QuotedName{
            .label = "BackslashBeforeN", .path = L"/art/a\\nb.png", .quoted = L"\"a\\\\nb.png\""},
        QuotedName{.label = "QuoteAndAmpersand",
                   .path = L"/art/\"a\" & b\t.png",
                   .quoted = L"\"&\"a&\" && b\\t.png\""}),
    [](const testing::TestParamInfo<QuotedName>& test) { return std::string(test.param.label); });

// The cause gives both the size found and the limit as plain numbers, 20000000 against 16777216,
// and the path need not exist for the description's cause to show.
TEST(DescriptionCause, NamesTheLimit) {
    const auto failure = std::make_exception_ptr(characters::CFileFailure(
        L"/art/zoe.txt",
        std::make_exception_ptr(characters::CDescriptionTooLarge(20000000, 16777216))));
    EXPECT_EQ(FailureCause(failure),
              L"\"zoe.txt\": description too large (20000000 bytes, at most 16777216)");
}

// A file that does not even open is no picture because of why it does not open.
TEST(PictureRefusalCause, UnopenableFileGivesTheSystemsReason) {
    // The path does not exist, so although the nested refusal is NotAPicture, the expected text is
    // the system's message for the missing file.
    const auto failure = std::make_exception_ptr(characters::CFileFailure(
        L"/nonexistent/walk.png", std::make_exception_ptr(CPictureRefusal::NotAPicture())));
    EXPECT_EQ(FailureCause(failure), L"\"walk.png\": No such file or directory");
}

// A failure with its file named, as opening or loading raises it.
std::wstring CauseOf(const std::wstring& path, const std::exception_ptr& cause) {
    return FailureCause(std::make_exception_ptr(characters::CFileFailure(path, cause)));
}

// A plain failure that carries a decoder's old step text is no refusal of a picture: only the
// kind of a refusal says what is wrong with the picture.
TEST(PictureRefusalCause, ComesFromTheKindAloneNotFromTheText) {
    testing_support::ScratchFolder folder;
    const std::wstring path = folder.WriteFile(L"walk.tif", "bytes");
    // A std::runtime_error is no picture refusal, so its what() text follows the quoted name
    // unchanged, even when it reads like a decoder step.
    EXPECT_EQ(CauseOf(path, std::make_exception_ptr(std::runtime_error("load"))),
              L"\"walk.tif\": load");
    EXPECT_EQ(CauseOf(path, std::make_exception_ptr(std::runtime_error("get file type"))),
              L"\"walk.tif\": get file type");
}

// One package case: a CZipFailure and the cause text expected once it is wrapped as a package
// refusal.
struct ArchiveCause {
    const char* label;
    CZipFailure failure;
    std::wstring cause;
};

std::ostream& operator<<(std::ostream& out, const ArchiveCause& c) {
    return out << c.label;
}

class PackageArchiveCause : public testing::TestWithParam<ArchiveCause> {};

// Why a package does not open follows from the kind of its archive's failure: the same kind
// under another step's text says the same.
TEST_P(PackageArchiveCause, ComesFromTheKindNotFromTheText) {
    // Each failure is wrapped twice, first by CPackageRefusal::OfArchive and then in a
    // CFileFailure for the package path.
    const auto cause = [](const CZipFailure& failure) {
        return CauseOf(L"/in/ann.vmcharacter",
                       std::make_exception_ptr(CPackageRefusal::OfArchive(failure)));
    };
    const CZipFailure& failure = GetParam().failure;
    EXPECT_EQ(cause(failure), GetParam().cause);
    // Rebuilds the failure with the same kind, limit and declared values but another step text.
    // The expected cause must not change, so the text can only come from the kind and its numbers.
    EXPECT_EQ(cause(CZipFailure(failure.GetKind(), "some other step", failure.Limit(),
                                failure.Declared())),
              GetParam().cause);
}

using Kind = CZipFailure::Kind;

// checksumMismatch and LargerThanDeclared read the same as damaged. The entry count is printed
// with grouping, as 65,536, and byte counts in GiB: 4 << 30 is 4 GiB. NoRoom(2 << 30, 3 << 29)
// shows the second number, 3 << 29 = 1610612736 bytes = 1.5 GiB, as the room left.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PackageArchiveCause,
    testing::Values(
        ArchiveCause{.label = "NotAnArchive",
                     .failure = CZipFailure(Kind::notAnArchive, "unzip open"),
                     .cause = L"\"ann.vmcharacter\": not a zip archive"},
        ArchiveCause{.label = "Damaged",
                     .failure = CZipFailure(Kind::damaged, "unzip goto next file"),
                     .cause = L"\"ann.vmcharacter\": damaged zip archive"},
        ArchiveCause{.label = "ChecksumMismatch",
                     .failure = CZipFailure(Kind::checksumMismatch, "unzip close file"),
                     .cause = L"\"ann.vmcharacter\": damaged zip archive"},
        ArchiveCause{.label = "LargerThanDeclared",
                     .failure = CZipFailure::LargerThanDeclared(),
                     .cause = L"\"ann.vmcharacter\": damaged zip archive"},
        ArchiveCause{.label = "EntryOutside",
                     .failure = CZipFailure::EntryOutside(),
                     .cause = L"\"ann.vmcharacter\": an entry's name leads out of the package"},
        ArchiveCause{.label = "TooManyEntries",
                     .failure = CZipFailure::TooManyEntries(65536),
                     .cause = L"\"ann.vmcharacter\": more than 65,536 entries, the most a "
                              L"package may hold"},
        ArchiveCause{.label = "TooLarge",
                     .failure = CZipFailure::TooLarge(std::uint64_t{4} << 30),
                     .cause = L"\"ann.vmcharacter\": more than 4 GiB unpacked, the most a "
                              L"package may hold"},
        // The same text as TooLarge, told apart by the kind.
        ArchiveCause{.label = "NoRoom",
                     .failure = CZipFailure::NoRoom(std::uint64_t{2} << 30, std::uint64_t{3} << 29),
                     .cause = L"\"ann.vmcharacter\": more than 1.5 GiB unpacked, all the room "
                              L"the temporary folder has left"}),
    [](const testing::TestParamInfo<ArchiveCause>& test) { return std::string(test.param.label); });

} // namespace

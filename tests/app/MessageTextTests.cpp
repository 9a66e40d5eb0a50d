#include "app/MessageText.h"
#include "characters/description/DescriptionTooLarge.h"
#include "characters/files/FileFailure.h"
#include "characters/pictures/PictureRefusal.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using characters::CPictureRefusal;

namespace {

struct RefusalText {
    const char* label;
    CPictureRefusal refusal;
    std::wstring cause;
};

std::ostream& operator<<(std::ostream& out, const RefusalText& c) {
    return out << c.label;
}

class PictureRefusalCause : public testing::TestWithParam<RefusalText> {};

// Each refusal of a picture that exists and opens says which refusal it is.
TEST_P(PictureRefusalCause, NamesTheFileAndTheRefusal) {
    testing_support::ScratchFolder folder;
    const std::wstring path = folder.WriteFile(L"walk.tif", "bytes");
    const auto failure = std::make_exception_ptr(
        characters::CFileFailure(path, std::make_exception_ptr(GetParam().refusal)));
    EXPECT_EQ(FailureCause(failure), GetParam().cause);
}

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

TEST(DescriptionCause, NamesTheLimit) {
    const auto failure = std::make_exception_ptr(characters::CFileFailure(
        L"/art/zoe.txt",
        std::make_exception_ptr(characters::CDescriptionTooLarge(20000000, 16777216))));
    EXPECT_EQ(FailureCause(failure),
              L"\"zoe.txt\": description too large (20000000 bytes, at most 16777216)");
}

// A file that does not even open is no picture because of why it does not open.
TEST(PictureRefusalCause, UnopenableFileGivesTheSystemsReason) {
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
    EXPECT_EQ(CauseOf(path, std::make_exception_ptr(std::runtime_error("load"))),
              L"\"walk.tif\": load");
    EXPECT_EQ(CauseOf(path, std::make_exception_ptr(std::runtime_error("get file type"))),
              L"\"walk.tif\": get file type");
}

} // namespace

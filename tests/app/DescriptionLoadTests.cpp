#include "app/CharacterDocument.h"
#include "app/DescriptionLoad.h"
#include "support/RecordingDialogs.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

using testing_support::RecordingDialogs;
using testing_support::ScratchFolder;

namespace {

const std::wstring loadError = L"An error occurred with this Character description file.";

class DescriptionLoad : public ::testing::Test {
protected:
    DescriptionLoad() {
        folder.WriteFile(L"pictures/avatar.png", "a");
        folder.WriteFile(L"pictures/p.png", "p");
        document.record.character.name = L"Previous";
        document.record.character.poses.push_back({L"/somewhere/p.png", L"kept"});
        document.record.descriptionPath = L"/old/description.txt";
        document.record.destinationFolder = L"/old";
        document.record.packageName = L"Previous";
        document.record.packagePath = L"/old/Previous.vmcharacter";
        document.exportSettings.maxWidth = 321;
    }

    ScratchFolder folder;
    CCharacterDocument document;
    RecordingDialogs dialogs;
};

struct Fields {
    std::wstring name, id, description, destination, packageName, packagePath;
    std::size_t poses;
};

Fields FieldsOf(const CCharacterDocument& document) {
    const CCharacterRecord& r = document.record;
    return {.name = r.character.name,
            .id = r.character.id,
            .description = r.descriptionPath,
            .destination = r.destinationFolder,
            .packageName = r.packageName,
            .packagePath = r.packagePath,
            .poses = r.character.poses.size()};
}

void ExpectSame(const Fields& a, const Fields& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.destination, b.destination);
    EXPECT_EQ(a.packageName, b.packageName);
    EXPECT_EQ(a.packagePath, b.packagePath);
    EXPECT_EQ(a.poses, b.poses);
}

} // namespace

TEST_F(DescriptionLoad, ReplacesTheWholeRecord) {
    const std::wstring path = folder.WriteFile(
        L"pictures/ann.txt", "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\np.png=hi\n");
    const std::wstring workingFolder = GetWorkingFolder(document);

    ASSERT_TRUE(LoadDescription(path, document, nullptr));

    const std::wstring pictures = folder.WidePath() + L"/pictures";
    ExpectSame(FieldsOf(document), {.name = L"Ann",
                                    .id = L"Ann",
                                    .description = path,
                                    .destination = pictures,
                                    .packageName = L"",
                                    .packagePath = L"",
                                    .poses = 1});
    EXPECT_EQ(document.record.character.avatar, pictures + L"/avatar.png");
    EXPECT_EQ(document.exportSettings.maxWidth, 321);
    EXPECT_EQ(document.workingFolder, workingFolder);
    EXPECT_TRUE(dialogs.shown.empty());
}

class DescriptionLoadFails : public DescriptionLoad,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(DescriptionLoadFails, WithOneMessageAndNoChange) {
    const std::wstring path =
        *GetParam() ? folder.WriteFile(L"bad.txt", GetParam()) : folder / L"missing.txt";
    const Fields before = FieldsOf(document);
    auto* const owner = reinterpret_cast<QWidget*>(0x1234);

    EXPECT_FALSE(LoadDescription(path, document, owner));

    ExpectSame(FieldsOf(document), before);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, RecordingDialogs::Shown::Kind::Error);
    EXPECT_EQ(dialogs.shown[0].text, loadError);
    EXPECT_EQ(dialogs.shown[0].owner, owner);
}

std::string DescriptionLabel(const ::testing::TestParamInfo<const char*>& testInfo) {
    static const char* const names[] = {"Missing", "EmptyName", "BrokenSection", "LowerCaseSection",
                                        "RepeatedPose"};
    return names[testInfo.index];
}

INSTANTIATE_TEST_SUITE_P(Descriptions, DescriptionLoadFails,
                         ::testing::Values("", "[Character]\nName=\n", "[Character\nName=A\n",
                                           "[character]\nName=A\n",
                                           "[Character]\nName=A\n[Poses]\np.png=1\np.png=2\n"),
                         DescriptionLabel);

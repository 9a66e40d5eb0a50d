/*
 * Tests how CDocumentOperation turns the way its work ends into an outcome and a message. A table
 * of work functions that return, throw or are cancelled, each run with the cancel flag set or not,
 * fixes the outcome and the texts shown. A second test checks that only a save that succeeds makes
 * the document count as unchanged.
 */
#include "app/CharacterDocument.h"
#include "app/DocumentOperation.h"
#include "characters/files/FileFailure.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"
#include "support/Pictures.h"
#include "support/RecordingDialogs.h"
#include "support/ScratchFolder.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

using testing_support::RecordingDialogs;
using Outcome = CDocumentOperation::Outcome;

namespace {

// How the work of an operation leaves, and what the user then hears.
struct Ending {
    const char* label;
    bool stopAsked; // the cancel flag set before the work runs
    // Runs inside Perform with the flag passed there; it may return or throw.
    void (*work)(const characters::WorkControl& control);
    Outcome outcome;
    std::vector<std::wstring> texts;
};

class OperationEnding : public ::testing::TestWithParam<Ending> {};

} // namespace

TEST_P(OperationEnding, TellsTheUserOnlyOfAFailure) {
    RecordingDialogs dialogs;
    characters::CCancelFlag cancel;
    if (GetParam().stopAsked)
        cancel.Cancel();
    // The second argument is the fixed message shown first on any failure.
    CDocumentOperation operation(GetParam().work, L"It went wrong.");

    // Perform returns true only for Done. A set flag matters only when the work throws. Work that
    // returns despite it is still Done. Work that fails after it is Cancelled and shows no
    // message.
    EXPECT_EQ(operation.Perform(nullptr, {.cancel = &cancel}), GetParam().outcome == Outcome::Done);
    EXPECT_EQ(operation.GetOutcome(), GetParam().outcome);
    EXPECT_EQ(dialogs.Texts(), GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, OperationEnding,
    ::testing::Values(
        Ending{.label = "Done",
               .stopAsked = false,
               .work = [](const characters::WorkControl&) {},
               .outcome = Outcome::Done,
               .texts = {}},
        // Nothing in it a user could act on: the fixed message alone.
        Ending{.label = "Failed",
               .stopAsked = false,
               .work = [](const characters::WorkControl&) { throw std::runtime_error("zip"); },
               .outcome = Outcome::Failed,
               .texts = {L"It went wrong."}},
        Ending{.label = "FailedOnAFile",
               .stopAsked = false,
               .work =
                   [](const characters::WorkControl&) {
                       // Only the file name is kept from the path, followed by the nested error's
                       // text as the cause. A plain runtime_error adds no cause line.
                       throw characters::CFileFailure(
                           L"/pictures/cat.png", std::make_exception_ptr(std::system_error(
                                                     ENOSPC, std::generic_category(), "write")));
                   },
               .outcome = Outcome::Failed,
               .texts = {L"It went wrong.\n\"cat.png\": No space left on device"}},
        Ending{.label = "Cancelled",
               .stopAsked = true,
               .work = [](const characters::WorkControl& c) { c.cancel->ThrowIfCancelled(); },
               .outcome = Outcome::Cancelled,
               .texts = {}},
        // Asked to stop, the user expects no message, even when the work fails on its way out.
        Ending{.label = "FailedOnceAskedToStop",
               .stopAsked = true,
               .work = [](const characters::WorkControl&) { throw std::runtime_error("zip"); },
               .outcome = Outcome::Cancelled,
               .texts = {}},
        // Whatever it did stands: a package written, say.
        Ending{.label = "DoneDespiteTheCancel",
               .stopAsked = true,
               .work = [](const characters::WorkControl&) {},
               .outcome = Outcome::Done,
               .texts = {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// What closing the wizard would lose is judged against the last save that was done.
TEST(DocumentOperation, OnlyASaveThatIsDoneTakesTheDocumentForUnchanged) {
    RecordingDialogs dialogs;
    const testing_support::ScratchFolder folder;
    CCharacterDocument document;
    document.record.character.name = L"Ann";
    document.record.character.avatar = testing_support::WritePicture(folder, L"ann.png", 8, 8);
    ASSERT_TRUE(HasChanges(document));

    // The gone folder does not exist, so the save fails with one error and the document still has
    // changes.
    EXPECT_FALSE(
        CDocumentOperation::Save(folder / L"gone/Ann.vmcharacter", document).Perform(nullptr));
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(HasChanges(document));

    // A save into an existing folder succeeds and becomes the state the document is compared
    // against.
    EXPECT_TRUE(CDocumentOperation::Save(folder / L"Ann.vmcharacter", document).Perform(nullptr));
    EXPECT_FALSE(HasChanges(document));
}

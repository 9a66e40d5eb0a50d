/*
 * Checks that a cancel flag follows the flag it was made from, and that each long step of a save
 * or an open stops on a set flag. Cancelling a flag made from another one leaves that other flag
 * untouched. The parameterised suite runs each step twice in a fresh scratch folder. The first run
 * has an already set flag, and only CCancelled may come out. The second run has no flag at all,
 * and the step must finish without throwing.
 */
#include "characters/CancelFlag.h"
#include "characters/Cancelled.h"
#include "characters/Deflate.h"
#include "characters/FreeImageBitmap.h"
#include "characters/ImageConversions.h"
#include "characters/Masks.h"
#include "characters/PictureExport.h"
#include "characters/ZipOperations.h"
#include "characters/ZipReader.h"
#include "characters/ZipWriter.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

using characters::CCancelFlag;
using characters::CFreeImageBitmap;
using testing_support::ScratchFolder;

namespace {

TEST(CancelFlag, FollowsTheFlagItWasMadeFrom) {
    // A flag made from a pointer to another flag starts clear. It turns cancelled as soon as the
    // flag it points to does.
    CCancelFlag caller;
    CCancelFlag own(&caller);
    EXPECT_FALSE(own.IsCancelled());
    caller.Cancel();
    EXPECT_TRUE(own.IsCancelled());

    // This half checks the opposite direction: cancelling the derived flag must leave the flag it
    // came from clear.
    CCancelFlag other;
    CCancelFlag stopped(&other);
    stopped.Cancel();
    EXPECT_FALSE(other.IsCancelled()) << "a cancel never travels back to the caller";
    // A null flag stands for no cancel at all, so ThrowIfCancelled has to return quietly.
    EXPECT_NO_THROW(characters::ThrowIfCancelled(nullptr));
}

// Every long step of a save or an open stops on a set flag with CCancelled, not with a failure
// of its own and not by finishing its work.
struct CancelledStep {
    const char* label;
    // Gets the fixture's folder to keep its files in, and the flag pointer, where null means no
    // cancel.
    std::function<void(const ScratchFolder&, const CCancelFlag*)> run;
};

class CancelledSteps : public testing::TestWithParam<CancelledStep> {};

TEST_P(CancelledSteps, ThrowCancelled) {
    const ScratchFolder folder;
    CCancelFlag flag;
    // The flag is set before the step begins, so the step's first check of it must throw. The
    // second run, with nullptr, shows that the throw comes from the flag and not from a step that
    // fails anyway.
    flag.Cancel();
    EXPECT_THROW(GetParam().run(folder, &flag), characters::CCancelled);
    EXPECT_NO_THROW(GetParam().run(folder, nullptr)) << "the step works without a cancel";
}

// Writes a 300 by 200 picture from MakeNoise as photo.jpg for FIF_JPEG and as photo.png for any
// other format, then returns its path. The file is made without the flag, so only the call the
// step hands the flag to can be cancelled.
std::wstring PhotoFile(const ScratchFolder& folder, FREE_IMAGE_FORMAT format) {
    const std::wstring path = folder / (format == FIF_JPEG ? L"photo.jpg" : L"photo.png");
    picture_making::Save(picture_making::MakeNoise(300, 200, 24), format, path);
    return path;
}

// The 100 by 100 bounds are smaller than the 300 by 200 picture PhotoFile writes, fitting is on
// and the original is not kept.
const characters::ExportSettings shrinking{.keepOriginal = false,
                                           .fitIntoDimensions = true,
                                           .maxWidth = 100,
                                           .maxHeight = 100,
                                           .jpegQuality = 75};

// The final lambda names each instance after its label. Labels must therefore stay unique and be
// made only of letters, digits and underscores, as gtest requires of test names.
INSTANTIATE_TEST_SUITE_P(
    Steps, CancelledSteps,
    testing::Values(
        CancelledStep{"DecodeJpeg",
                      [](const ScratchFolder& f, const CCancelFlag* cancel) {
                          CFreeImageBitmap(PhotoFile(f, FIF_JPEG), cancel);
                      }},
        CancelledStep{"DecodePng",
                      [](const ScratchFolder& f, const CCancelFlag* cancel) {
                          CFreeImageBitmap(PhotoFile(f, FIF_PNG), cancel);
                      }},
        CancelledStep{"Rescale",
                      [](const ScratchFolder&, const CCancelFlag* cancel) {
                          characters::RescaleBox(picture_making::MakeNoise(300, 200, 32), 100, 70,
                                                 cancel);
                      }},
        CancelledStep{"EncodeJpeg",
                      [](const ScratchFolder&, const CCancelFlag* cancel) {
                          std::stringstream jpeg;
                          characters::SaveJpeg(picture_making::MakeNoise(300, 200, 24), jpeg, 75,
                                               cancel);
                      }},
        CancelledStep{"EncodeJpegWithMask",
                      [](const ScratchFolder&, const CCancelFlag* cancel) {
                          std::stringstream jpeg;
                          std::stringstream mask;
                          characters::SaveJpegWithMask(picture_making::MakeNoise(300, 200, 32),
                                                       jpeg, mask, 75, cancel);
                      }},
        CancelledStep{"Deflate",
                      [](const ScratchFolder& f, const CCancelFlag* cancel) {
                          characters::DeflateFile(PhotoFile(f, FIF_PNG), cancel);
                      }},
        CancelledStep{"PreparePicture",
                      [](const ScratchFolder& f, const CCancelFlag* cancel) {
                          characters::PreparePicture(PhotoFile(f, FIF_PNG), shrinking, cancel);
                      }},
        CancelledStep{"Extract",
                      [](const ScratchFolder& f, const CCancelFlag* cancel) {
                          const std::wstring archive = f / L"a.zip";
                          {
                              characters::CZipWriter writer;
                              writer.Open(archive);
                              std::istringstream bytes(std::string(100000, 'x'));
                              characters::AddEntryFromStream(writer, bytes, L"x.txt");
                              writer.Close();
                          }
                          characters::CZipReader reader;
                          reader.Open(archive);
                          // Only ExtractAll gets the flag, through the cancel field of its
                          // options, so writing the archive above is never cancelled.
                          characters::ExtractAll(reader, f / L"out", {.cancel = cancel});
                      }}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

} // namespace

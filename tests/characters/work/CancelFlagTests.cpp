/*
 * Tests cancellation through CCancelFlag. A flag made from another follows it in one direction
 * only. Each long step of decoding, rescaling, encoding, deflating, zip writing and extraction
 * throws CCancelled when given a set flag and finishes when given none. A full export of oversized
 * pictures on three workers is stopped by a flag set from another thread. Every case works in its
 * own ScratchFolder.
 */
#include "characters/export/PictureExport.h"
#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/ImageConversions.h"
#include "characters/pictures/Masks.h"
#include "characters/pictures/PictureFile.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"
#include "characters/zip/Deflate.h"
#include "characters/zip/PreparedEntry.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipReader.h"
#include "characters/zip/ZipWriter.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

using characters::CCancelFlag;
using characters::CFreeImageBitmap;
using testing_support::ScratchFolder;

namespace {

TEST(CancelFlag, FollowsTheFlagItWasMadeFrom) {
    CCancelFlag caller;
    // own is made from caller, so caller's cancel shows in own. The second pair checks the reverse
    // direction.
    CCancelFlag own(&caller);
    EXPECT_FALSE(own.IsCancelled());
    caller.Cancel();
    EXPECT_TRUE(own.IsCancelled());

    CCancelFlag other;
    CCancelFlag stopped(&other);
    stopped.Cancel();
    EXPECT_FALSE(other.IsCancelled()) << "a cancel never travels back to the caller";
    // A null flag means no cancel, so ThrowIfCancelled just returns.
    EXPECT_NO_THROW(characters::ThrowIfCancelled(nullptr));
}

// Every long step of a save or an open stops on a set flag with CCancelled, not with a failure
// of its own and not by finishing its work.
struct CancelledStep {
    const char* label;
    // Takes the scratch folder and the flag, which may be null.
    std::function<void(const ScratchFolder&, const CCancelFlag*)> run;
};

class CancelledSteps : public testing::TestWithParam<CancelledStep> {};

TEST_P(CancelledSteps, ThrowCancelled) {
    const ScratchFolder folder;
    CCancelFlag flag;
    // Set before the step starts, so the throw must come from the step looking at the flag.
    flag.Cancel();
    EXPECT_THROW(GetParam().run(folder, &flag), characters::CCancelled);
    // Same step, same folder, no flag: this proves the throw above came from the flag and not from
    // some other fault of the step.
    EXPECT_NO_THROW(GetParam().run(folder, nullptr)) << "the step works without a cancel";
}

std::wstring PhotoFile(const ScratchFolder& folder, FREE_IMAGE_FORMAT format) {
    // Any format other than FIF_JPEG gets the .png name. Each call writes a fresh 300x200 24-bit
    // noise picture.
    const std::wstring path = folder / (format == FIF_JPEG ? L"photo.jpg" : L"photo.png");
    picture_making::Save(picture_making::MakeNoise(300, 200, 24), format, path);
    return path;
}

// A file kept as it is, read while it is written into a package.
void WriteKeptFile(const ScratchFolder& folder, const std::string& bytes,
                   const CCancelFlag* cancel) {
    const characters::PreparedEntry entry =
        characters::PrepareFileEntry(folder.WriteFile(L"kept.bin", bytes));
    // The cancel checks under test are those for a kept file, so the entry must not be prepared in
    // any other form.
    ASSERT_TRUE(std::holds_alternative<characters::KeptFile>(entry));
    characters::CZipWriter writer;
    writer.Open(folder / L"kept.zip");
    characters::WritePreparedEntry(writer, L"kept.bin", entry, cancel, 2);
}

// With keepOriginal false and a fit into 100x100, a 300x200 picture cannot be passed on as it is.
const characters::ExportSettings shrinking{.keepOriginal = false,
                                           .fitIntoDimensions = true,
                                           .maxWidth = 100,
                                           .maxHeight = 100,
                                           .jpegQuality = 75};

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
        CancelledStep{"DecodeJpegInMemory",
                      [](const ScratchFolder& f, const CCancelFlag* cancel) {
                          characters::CPictureFile file(PhotoFile(f, FIF_JPEG));
                          // ReadRest also gets the flag, so with a set flag the throw may come
                          // from reading or from decoding.
                          file.ReadRest(cancel);
                          CFreeImageBitmap(file, cancel);
                      }},
        CancelledStep{"Rescale",
                      [](const ScratchFolder&, const CCancelFlag* cancel) {
                          // The rescale cases use 32-bit, 8-bit and palettised sources, all boxed
                          // into 100x70, so each pixel layout is covered.
                          characters::RescaleBox(picture_making::MakeNoise(300, 200, 32), 100, 70,
                                                 cancel);
                      }},
        CancelledStep{"RescaleGrey",
                      [](const ScratchFolder&, const CCancelFlag* cancel) {
                          characters::RescaleBox(picture_making::MakeNoise(300, 200, 8), 100, 70,
                                                 cancel);
                      }},
        CancelledStep{"RescalePalette",
                      [](const ScratchFolder&, const CCancelFlag* cancel) {
                          characters::RescaleBox(
                              picture_making::MakePalettized(
                                  300, 200, [](unsigned x, unsigned) { return std::uint8_t(x); },
                                  -1),
                              100, 70, cancel);
                      }},
        CancelledStep{"EncodeJpeg",
                      [](const ScratchFolder&, const CCancelFlag* cancel) {
                          std::stringstream jpeg;
                          // Output goes to string streams, so the encoders never touch the disk.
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
                      [](const ScratchFolder&, const CCancelFlag* cancel) {
                          // 3 << 20 is 3145728 bytes of one repeated letter.
                          characters::Deflate(std::string(3 << 20, 'x'), cancel);
                      }},
        CancelledStep{"CopyKeptFile",
                      [](const ScratchFolder& f, const CCancelFlag* cancel) {
                          // Incompressible and repeated content are the two inputs behind the
                          // CopyKeptFile and DeflateKeptFile labels.
                          WriteKeptFile(f, testing_support::IncompressibleBytes(3 << 20), cancel);
                      }},
        CancelledStep{"DeflateKeptFile",
                      [](const ScratchFolder& f, const CCancelFlag* cancel) {
                          WriteKeptFile(f, std::string(3 << 20, 'x'), cancel);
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
                          characters::ExtractAll(reader, f / L"out", {.cancel = cancel});
                      }}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A run-length BMP of one column at the pixel limit: a thousand bytes that expand to hundreds of
// megabytes, all of it index 0.
std::string ColumnBmp() {
    // Four bytes, least significant first, as BMP header fields are stored.
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    std::string palette;
    // 256 grey entries of blue, green, red and a zero byte: 1024 bytes in all.
    for (unsigned i = 0; i < 256; ++i)
        palette += std::string(3, static_cast<char>(i)) + '\0';
    const std::string data("\0\1", 2); // the end of the picture, at once
    // Pixel data follows the 14-byte file header, the 40-byte info header and the 1024-byte
    // palette, at offset 1078.
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size());
    // The file size field is offset + 2 for the two data bytes. Width is 1, height is 1u << 26,
    // there is one plane at 8 bits, and compression 1 is 8-bit run-length.
    return "BM" + le32(offset + 2) + le32(0) + le32(offset) + le32(40) + le32(1) + le32(1u << 26) +
           std::string("\1\0\x08\0", 4) + le32(1) + le32(2) + le32(2835) + le32(2835) + le32(256) +
           le32(0) + palette + data;
}

// A cancel from another thread stops the save's workers in the middle of the largest picture:
// its expansion, its decoding and its shrinking all look at the flag. How long it takes is
// measured by hand, not here.
TEST(CancelledSteps, StopTheWorkersInTheLargestPicture) {
    const ScratchFolder folder;
    std::vector<std::wstring> paths;
    // Three copies of the same file, one for each of the three workers.
    for (const wchar_t* name : {L"a.bmp", L"b.bmp", L"c.bmp"})
        paths.push_back(folder.WriteFile(name, ColumnBmp()));
    std::vector<characters::PictureToExport> pictures;
    // Each entry points into paths, so paths must not grow after this loop.
    for (std::wstring& path : paths)
        pictures.push_back({.path = &path, .settings = &shrinking});
    characters::CZipWriter writer;
    writer.Open(folder / L"out.zip");
    characters::CUsedEntryNames usedNames{};
    CCancelFlag flag;
    // After 300 ms the other thread sets the flag; the export is expected to be inside the
    // pictures by then.
    std::thread canceller([&flag] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        flag.Cancel();
    });
    EXPECT_THROW(characters::ExportPictures(usedNames, pictures, writer,
                                            {.cancel = &flag, .progress = nullptr, .workers = 3}),
                 characters::CCancelled);
    // The thread must be joined before it is destroyed, or std::thread calls terminate. The flag
    // outlives it either way.
    canceller.join();
}

} // namespace

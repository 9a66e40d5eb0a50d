/*
 * Tests the picture wrapper and its helpers: decoding by content rather than name, refusals that
 * carry a kind and the failing step as their text, damaged data, non-ASCII file names and Exif
 * orientation. It also checks the wrapper's ownership moves and clones, that the box rescale gives
 * exactly FreeImage's own box filter result, that depth conversions always make new
 * 8-bit-per-channel bitmaps, and the JPEG encoder's flags, output bytes and stream failure.
 * Pictures are built in memory by the support helpers and written to scratch folders where a file
 * is needed. Each test stands alone.
 */
#include "characters/files/Utf8.h"
#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/ImageConversions.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/pictures/io/FreeImageIOFile.h"
#include "support/FailingStreamBuf.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"
#include "support/ZipTestSupport.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

using characters::CFreeImageBitmap;
using namespace picture_making;
using testing_support::FailingStreamBuf;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;
using zip_testing::FailureText;
using Kind = characters::CPictureRefusal::Kind;

namespace {

// Quarters of distinct colours, each large enough for JPEG to keep it recognisable, so a
// picture's orientation shows at its corners.
const Rgba topLeft{.r = 220, .g = 30, .b = 30, .a = 255};
// Each quarter has its own colour, so after a rotation the colours found at the corners show where
// each stored quarter went.
const Rgba topRight{.r = 30, .g = 200, .b = 40, .a = 255};
const Rgba bottomLeft{.r = 30, .g = 40, .b = 210, .a = 255};
const Rgba bottomRight{.r = 230, .g = 220, .b = 40, .a = 255};

// The halves split at width / 2 and height / 2; 64 by 32 gives four 32 by 16 quarters.
CFreeImageBitmap MakeQuarters(unsigned width, unsigned height) {
    return MakePicture(width, height, 24, [=](unsigned x, unsigned y) {
        const bool left = x < width / 2;
        if (y < height / 2)
            return left ? topLeft : topRight;
        return left ? bottomLeft : bottomRight;
    });
}

// A 3 by 1 picture of 16-bit grey holding black, middle and white; multiplying by 257 spreads an
// 8-bit level over 16 bits, so 128 becomes 32896.
CFreeImageBitmap MakeGrey16() {
    CFreeImageBitmap picture;
    FIBITMAP* raw = FreeImage_AllocateT(FIT_UINT16, 3, 1);
    picture.Attach(raw);
    auto* row = reinterpret_cast<std::uint16_t*>(picture.GetScanLine(0));
    row[0] = 0;
    row[1] = 128 * 257;
    row[2] = 65535;
    return picture;
}

// A 2 by 2 picture of 16-bit RGB, used where only its type and size matter.
CFreeImageBitmap MakeRgb16() {
    CFreeImageBitmap picture;
    FIBITMAP* raw = FreeImage_AllocateT(FIT_RGB16, 2, 2);
    picture.Attach(raw);
    return picture;
}

// JPEG keeps large flat areas within a few levels.
bool Near(const Rgba& a, const Rgba& b) {
    // Each of the four channels may differ by at most 12; the two differences avoid taking an
    // absolute value.
    const auto close = [](int x, int y) { return x - y <= 12 && y - x <= 12; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && close(a.a, b.a);
}

// ---------------------------------------------------------------------------------------------
// Loading

TEST(ImageLoad, FormatComesFromContentNotFromName) {
    // PNG bytes under a .jpg name: only content detection can decode them with their alpha.
    ScratchFolder folder;
    const std::wstring path = folder / L"photo.jpg";
    Save(MakePicture(3, 2, 32,
                     [](unsigned x, unsigned y) {
                         return Rgba{.r = static_cast<std::uint8_t>(x * 50),
                                     .g = static_cast<std::uint8_t>(y * 90),
                                     .b = 7,
                                     .a = static_cast<std::uint8_t>(x * 100 + 5)};
                     }),
         FIF_PNG, path);

    const CFreeImageBitmap picture(path);
    // A JPEG decoder would have produced 24 bits and lost the alpha values.
    ASSERT_EQ(picture.GetBPP(), 32u);
    // Pixel (2, 1) was made as r = 2*50, g = 1*90, b = 7, a = 2*100 + 5.
    EXPECT_EQ(PixelAt(picture, 2, 1), (Rgba{.r = 100, .g = 90, .b = 7, .a = 205}));
    EXPECT_EQ(PixelAt(picture, 0, 0), (Rgba{.r = 0, .g = 0, .b = 7, .a = 5}));
}

// A file the decoder must refuse, with the step text and refusal kind it must report.
struct BrokenFile {
    const char* name;
    std::string bytes; // written to the file unless `missing`
    bool missing;
    const char* failure;
    characters::CPictureRefusal::Kind kind;
};

std::ostream& operator<<(std::ostream& out, const BrokenFile& file) {
    return out << file.name;
}

class ImageLoadFailure : public testing::TestWithParam<BrokenFile> {};

// Constructing from the path must throw a refusal whose kind and text match the case; decoding
// without a throw is a failure.
TEST_P(ImageLoadFailure, RaisesItsStepAsARefusalOfItsKind) {
    ScratchFolder folder;
    const BrokenFile& file = GetParam();
    const std::wstring path = folder / L"picture.png";
    // The missing case writes nothing, so the path names no file.
    if (!file.missing)
        folder.WriteFile(L"picture.png", file.bytes);
    try {
        CFreeImageBitmap picture(path);
        ADD_FAILURE() << "decoded";
    } catch (const characters::CPictureRefusal& refusal) {
        EXPECT_EQ(refusal.GetKind(), file.kind);
        EXPECT_STREQ(refusal.what(), file.failure);
    }
}

// Half of a valid noise PNG: its type can still be read, but decoding ends early.
std::string TruncatedPng() {
    const std::string png = Encode(MakeNoise(40, 40, 24), FIF_PNG, 0);
    return png.substr(0, png.size() / 2);
}

// Text, an empty file and a missing file fail at type detection; the truncated PNG fails at
// loading.
INSTANTIATE_TEST_SUITE_P(Files, ImageLoadFailure,
                         testing::Values(BrokenFile{.name = "text",
                                                    .bytes = "Just some words, not a picture.\n",
                                                    .missing = false,
                                                    .failure = "get file type",
                                                    .kind = Kind::notAPicture},
                                         BrokenFile{.name = "empty",
                                                    .bytes = "",
                                                    .missing = false,
                                                    .failure = "get file type",
                                                    .kind = Kind::notAPicture},
                                         BrokenFile{.name = "missing",
                                                    .bytes = "",
                                                    .missing = true,
                                                    .failure = "get file type",
                                                    .kind = Kind::notAPicture},
                                         BrokenFile{.name = "truncated",
                                                    .bytes = TruncatedPng(),
                                                    .missing = false,
                                                    .failure = "load",
                                                    .kind = Kind::endsEarly}),
                         [](const testing::TestParamInfo<BrokenFile>& test) {
                             return std::string(test.param.name);
                         });

// Whole files whose data a decoder finds broken on the way: it would still make a picture, with
// grey or missing parts, and says so only in a warning.
class ImageLoadDamage : public testing::TestWithParam<std::pair<const char*, std::string>> {};

// The file must first pass the usable-picture check, so the refusal below comes from decoding, not
// from that check.
TEST_P(ImageLoadDamage, IsRefusedAsDamaged) {
    ScratchFolder folder;
    // The file has no extension, so only its content can tell its format.
    const std::wstring path = folder.WriteFile(L"picture", GetParam().second);
    ASSERT_TRUE(characters::IsUsablePicture(path)) << "the gate already refuses it";
    try {
        CFreeImageBitmap picture(path);
        ADD_FAILURE() << "decoded";
    } catch (const characters::CPictureRefusal& refusal) {
        EXPECT_EQ(refusal.GetKind(), characters::CPictureRefusal::Kind::damaged);
        EXPECT_STREQ(refusal.what(), "load");
    }
}

// The entropy-coded data of the scan cut in half, the end marker right after it.
std::string JpegWithScanCut() {
    // The find looks for the start-of-scan marker; everything before the scan's data is kept
    // whole.
    const std::string jpeg = Encode(MakeNoise(64, 64, 24), FIF_JPEG, 0);
    const std::size_t scan = jpeg.find("\xFF\xDA");
    // Half of the bytes from the scan marker on are kept and the end-of-image marker appended, so
    // a 4000-byte JPEG with its scan at 600 keeps 2300 bytes plus two.
    return jpeg.substr(0, scan + (jpeg.size() - scan) / 2) + "\xFF\xD9";
}

// The checksum of the pixel data's chunk broken.
std::string PngWithBadChecksum() {
    std::string png = Encode(MakeNoise(16, 16, 24), FIF_PNG, 0);
    // A PNG ends with a 12-byte IEND chunk, so the byte just before it is the last byte of the
    // previous chunk's checksum.
    const std::size_t endChunk = png.size() - 12;
    // XOR with 0x55 always changes the byte, so the checksum can no longer match.
    png[endChunk - 1] = static_cast<char>(png[endChunk - 1] ^ 0x55);
    return png;
}

INSTANTIATE_TEST_SUITE_P(Files, ImageLoadDamage,
                         testing::Values(std::pair{"jpeg_scan_cut", JpegWithScanCut()},
                                         std::pair{"png_bad_checksum", PngWithBadChecksum()}),
                         [](const auto& test) { return std::string(test.param.first); });

// A file the gate let through that is gone by the time the decoder opens it.
TEST(ImageLoad, FileGoneBeforeTheDecoderIsRefusedAsDamaged) {
    ScratchFolder folder;
    try {
        // Opening a path that was never created must throw a damaged refusal at the load step.
        characters::CFreeImageIOFile file(folder / L"gone.png", nullptr);
        ADD_FAILURE() << "opened";
    } catch (const characters::CPictureRefusal& refusal) {
        EXPECT_EQ(refusal.GetKind(), Kind::damaged);
        EXPECT_STREQ(refusal.what(), "load");
    }
}

TEST(ImageLoad, FolderInsteadOfFileFailsToGetItsType) {
    ScratchFolder folder;
    // A folder path fails at type detection, the same step as a missing file.
    EXPECT_EQ(FailureText([&] { CFreeImageBitmap picture(folder.WidePath()); }), "get file type");
}

class ImageLoadName : public testing::TestWithParam<const wchar_t*> {};

// The tests run under LANG=C: the name must reach the OS as UTF-8 whatever the locale says.
TEST_P(ImageLoadName, NonAsciiNamesLoad) {
    ScratchFolder folder;
    // The names include an accented Latin letter, a non-Latin script and a character outside the
    // Basic Multilingual Plane.
    const std::wstring path = folder / GetParam();
    Save(MakeFlat(5, 4, 24), FIF_PNG, path);
    // Loading is enough; the size check shows it read the picture that was saved.
    const CFreeImageBitmap picture(path);
    EXPECT_EQ(picture.GetWidth(), 5u);
    EXPECT_EQ(picture.GetHeight(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Names, ImageLoadName,
                         testing::Values(L"café.png", L"日本の写真.png", L"\U0001F600 smile.png"));

TEST(ImageLoad, JpegTakenRotatedIsTurnedUpright) {
    ScratchFolder folder;
    const std::string jpeg = Encode(MakeQuarters(64, 32), FIF_JPEG, JPEG_QUALITYSUPERB);
    // 6: the stored picture must be turned 90 degrees clockwise to be seen upright.
    const std::wstring path = folder.WriteFile(L"portrait.jpg", WithExifOrientation(jpeg, 6));

    // Orientation 6 swaps the sides, so the 64 by 32 stored picture loads as 32 by 64.
    const CFreeImageBitmap picture(path);
    ASSERT_EQ(picture.GetWidth(), 32u);
    ASSERT_EQ(picture.GetHeight(), 64u);
    // Turning clockwise moves the stored left column to the top row.
    EXPECT_PRED2(Near, PixelAt(picture, 4, 4), bottomLeft);
    // Probes sit 4 pixels in from the corners, well inside each quarter, away from the edges JPEG
    // blurs.
    EXPECT_PRED2(Near, PixelAt(picture, 27, 4), topLeft);
    EXPECT_PRED2(Near, PixelAt(picture, 4, 59), bottomRight);
    EXPECT_PRED2(Near, PixelAt(picture, 27, 59), topRight);

    // Without the tag the same pixels load as stored.
    const CFreeImageBitmap plain(folder.WriteFile(L"plain.jpg", jpeg));
    EXPECT_EQ(plain.GetWidth(), 64u);
    EXPECT_PRED2(Near, PixelAt(plain, 4, 4), topLeft);
}

// ---------------------------------------------------------------------------------------------
// Ownership

TEST(ImageBitmap, OwnershipMovesWithoutCopiesOrLeaks) {
    // The sanitizer build reports any picture freed twice or never.
    { CFreeImageBitmap empty; }

    // Two pictures of different sizes, so a swap shows in their widths.
    CFreeImageBitmap a = MakeFlat(3, 3, 24);
    CFreeImageBitmap b = MakeFlat(5, 5, 24);
    FIBITMAP* const first = a.Get();
    a.Swap(b);
    EXPECT_EQ(a.GetWidth(), 5u);
    EXPECT_EQ(b.Get(), first);
    // Swapping with itself must leave the picture in place.
    b.Swap(b);
    EXPECT_EQ(b.Get(), first);

    // Moving leaves the source empty and the destination holding the same bitmap pointer.
    CFreeImageBitmap moved(std::move(b));
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(moved.Get(), first);
    // Assigning a moved picture frees the 5 by 5 picture a held; a double free or a leak would
    // show in the sanitizer build.
    a = std::move(moved); // releases a's own picture
    EXPECT_EQ(a.Get(), first);
    EXPECT_TRUE(moved.IsEmpty());

    FIBITMAP* raw = FreeImage_Allocate(7, 2, 24);
    ASSERT_NE(raw, nullptr);
    // Attach takes ownership and sets the caller's pointer to null, so only the wrapper frees it.
    a.Attach(raw);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(a.GetWidth(), 7u);
}

TEST(ImageBitmap, CopiesAreIndependent) {
    const CFreeImageBitmap source = MakeFlat(4, 4, 32, {.r = 1, .g = 2, .b = 3, .a = 4});
    // Clone makes a separate bitmap, so writing into the copy cannot change the source.
    CFreeImageBitmap copy = source.Clone();
    copy.GetScanLine(0)[FI_RGBA_RED] = 99;
    EXPECT_EQ(PixelAt(source, 0, 3), (Rgba{.r = 1, .g = 2, .b = 3, .a = 4}));
    EXPECT_EQ(PixelAt(copy, 0, 3), (Rgba{.r = 99, .g = 2, .b = 3, .a = 4}));
}

TEST(ImageBitmap, FailuresRaiseTheirStep) {
    const CFreeImageBitmap picture = MakeFlat(10, 8, 24);
    // A zero width or height fails with the step "rescale".
    EXPECT_EQ(FailureText([&] { picture.Rescale(0, 8, FILTER_BOX); }), "rescale");
    EXPECT_EQ(FailureText([&] { picture.Rescale(10, 0, FILTER_BOX); }), "rescale");
    // Rows run from 0 to 7 in this 8-row picture, so 8 and -1 are both out of range.
    EXPECT_EQ(FailureText([&] { picture.GetScanLine(8); }), "get scan line");
    EXPECT_EQ(FailureText([&] { picture.GetScanLine(-1); }), "get scan line");
    // A 24-bit picture has no alpha channel to take or replace.
    EXPECT_EQ(FailureText([&] { picture.GetChannel(FICC_ALPHA); }), "get channel");
    CFreeImageBitmap target = picture.Clone();
    // The channel is set from a 24-bit picture on a 24-bit target, which fails at the set-channel
    // step.
    EXPECT_EQ(FailureText([&] { target.SetChannel(MakeFlat(10, 8, 24), FICC_ALPHA); }),
              "set channel");
    const CFreeImageBitmap empty;
    // Every operation on an empty wrapper throws with its own step text.
    EXPECT_EQ(FailureText([&] { empty.Clone(); }), "clone");
    EXPECT_EQ(FailureText([&] { empty.ConvertTo24Bits(); }), "convert to 24 bits");
    EXPECT_EQ(FailureText([&] { empty.ConvertTo32Bits(); }), "convert to 32 bits");
    EXPECT_EQ(FailureText([&] { empty.ConvertToType(FIT_BITMAP); }), "convert to type");

    // A valid rescale still succeeds after the failed calls.
    const CFreeImageBitmap shrunk = picture.Rescale(5, 3, FILTER_BOX);
    EXPECT_EQ(shrunk.GetWidth(), 5u);
    EXPECT_EQ(shrunk.GetHeight(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Box resampling

// Everything of a picture that reaches an encoder.
void ExpectSamePicture(const CFreeImageBitmap& actual, const CFreeImageBitmap& expected) {
    // Size and depth are asserted so the scan-line comparison below never reads beyond a row.
    ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
    ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
    ASSERT_EQ(actual.GetBPP(), expected.GetBPP());
    EXPECT_EQ(actual.GetImageType(), expected.GetImageType());
    EXPECT_EQ(actual.GetColorType(), expected.GetColorType());
    EXPECT_EQ(FreeImage_IsTransparent(actual.Get()), FreeImage_IsTransparent(expected.Get()));
    EXPECT_EQ(FreeImage_GetDotsPerMeterX(actual.Get()), FreeImage_GetDotsPerMeterX(expected.Get()));
    EXPECT_EQ(FreeImage_GetDotsPerMeterY(actual.Get()), FreeImage_GetDotsPerMeterY(expected.Get()));
    // FreeImage_GetLine counts only the bytes a row uses, so padding at the row's end is not
    // compared.
    const unsigned rowBytes = FreeImage_GetLine(expected.Get());
    for (unsigned y = 0; y < expected.GetHeight(); ++y) {
        const int line = static_cast<int>(y);
        // Compares whole rows as byte strings and stops at the first differing line.
        ASSERT_EQ(
            std::string_view(reinterpret_cast<const char*>(actual.GetScanLine(line)), rowBytes),
            std::string_view(reinterpret_cast<const char*>(expected.GetScanLine(line)), rowBytes))
            << "scan line " << y;
    }
}

// Sixty random pairs of picture and target size, alternating 24 and 32 bits, must each give
// exactly the same result as FreeImage's own box filter.
TEST(ImageRescale, BoxGivesTheCodecsOwnResultsToTheLastBit) {
    // A fixed seed makes the sizes the same on every run.
    std::mt19937 generator(7);
    const auto below = [&generator](unsigned limit) {
        // Gives a value from 1 to limit, never 0, so every size is valid.
        return 1 + static_cast<unsigned>(generator() % limit);
    };
    for (int round = 0; round < 60; ++round) {
        const unsigned depth = round % 2 == 0 ? 24 : 32;
        const unsigned width = below(300);
        const unsigned height = below(300);
        // Mostly shrinking, as the export does, sometimes growing or keeping one side.
        const unsigned newWidth = round % 7 == 0 ? below(2 * width) : below(width);
        const unsigned newHeight = round % 5 == 0 ? height : below(height);
        SCOPED_TRACE(testing::Message() << depth << " bits " << width << 'x' << height << " to "
                                        << newWidth << 'x' << newHeight);
        CFreeImageBitmap picture = MakeNoise(width, height, depth, static_cast<unsigned>(round));
        // A horizontal resolution that varies by round, so a rescale that dropped or changed it
        // would fail the comparison.
        FreeImage_SetDotsPerMeterX(picture.Get(), 3780 + static_cast<unsigned>(round));
        const int w = static_cast<int>(newWidth);
        const int h = static_cast<int>(newHeight);
        ExpectSamePicture(characters::RescaleBox(picture, w, h), picture.Rescale(w, h, FILTER_BOX));
    }
}

TEST(ImageRescale, BoxKeepsWhatTheCodecKeeps) {
    ScratchFolder folder;
    // A photo with Exif data, an opaque and a transparent 32-bit picture, and pictures the codec
    // resamples itself.
    const std::string jpeg = Encode(MakeQuarters(64, 48), FIF_JPEG, JPEG_QUALITYSUPERB);
    // Orientation 1 leaves the picture as stored but gives it Exif metadata to carry over.
    const CFreeImageBitmap photo(folder.WriteFile(L"photo.jpg", WithExifOrientation(jpeg, 1)));
    ASSERT_GT(FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, photo.Get()), 0u);
    const CFreeImageBitmap rescaled = characters::RescaleBox(photo, 20, 15);
    ExpectSamePicture(rescaled, photo.Rescale(20, 15, FILTER_BOX));
    // The rescale must keep as many main Exif entries as the photo holds.
    EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, rescaled.Get()),
              FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, photo.Get()));
    // At its own size, as a decode at the fitted scale often is: the codec's result too.
    ExpectSamePicture(characters::RescaleBox(photo, 64, 48), photo.Rescale(64, 48, FILTER_BOX));

    const std::wstring opaquePath = folder / L"opaque.png";
    Save(MakeFlat(40, 30, 32), FIF_PNG, opaquePath);
    const std::wstring transparentPath = folder / L"transparent.png";
    Save(MakeFlat(40, 30, 32, {.r = 1, .g = 2, .b = 3, .a = 100}), FIF_PNG, transparentPath);
    // Opaque and transparent 32-bit PNGs, loaded from disk as a decode would give them.
    for (const std::wstring& path : {opaquePath, transparentPath}) {
        const CFreeImageBitmap picture(path);
        ExpectSamePicture(characters::RescaleBox(picture, 13, 7),
                          picture.Rescale(13, 7, FILTER_BOX));
    }
    // A palette with index 4 transparent, and one where -1 marks no transparent index.
    for (const int transparent : {4, -1}) {
        const CFreeImageBitmap palettized = MakePalettized(
            30, 20, [](unsigned x, unsigned y) { return std::uint8_t(x * y); }, transparent);
        ExpectSamePicture(characters::RescaleBox(palettized, 9, 6),
                          palettized.Rescale(9, 6, FILTER_BOX));
    }
    const CFreeImageBitmap grey = MakeNoise(31, 57, 8);
    ASSERT_EQ(grey.GetColorType(), FIC_MINISBLACK);
    ExpectSamePicture(characters::RescaleBox(grey, 7, 20), grey.Rescale(7, 20, FILTER_BOX));
    // A 1 by 3 target and a same-size target test the smallest shrink and no change at all.
    ExpectSamePicture(characters::RescaleBox(grey, 1, 3), grey.Rescale(1, 3, FILTER_BOX));
    ExpectSamePicture(characters::RescaleBox(grey, 31, 57), grey.Rescale(31, 57, FILTER_BOX));
    // 16-bit grey shrunk from 3 by 1 to 2 by 1.
    ExpectSamePicture(characters::RescaleBox(MakeGrey16(), 2, 1),
                      MakeGrey16().Rescale(2, 1, FILTER_BOX));

    // A zero or negative size fails with the same step as the wrapper's own rescale.
    EXPECT_EQ(FailureText([&] { characters::RescaleBox(photo, 0, 5); }), "rescale");
    EXPECT_EQ(FailureText([&] { characters::RescaleBox(photo, 5, -1); }), "rescale");
}

// ---------------------------------------------------------------------------------------------
// Conversions

struct ConversionCase {
    const char* name;
    std::function<CFreeImageBitmap()> make;
};

std::ostream& operator<<(std::ostream& out, const ConversionCase& c) {
    return out << c.name;
}

class ImageConversionDepth : public testing::TestWithParam<ConversionCase> {};

// For every source type, each conversion must give a standard bitmap of the source's size and the
// wanted depth, in a new bitmap, leaving the source as it was.
TEST_P(ImageConversionDepth, EndsAsStandardBitmapOfTheWantedDepth) {
    const CFreeImageBitmap source = GetParam().make();
    const FIBITMAP* const sourceBitmap = source.Get();
    const unsigned sourceDepth = source.GetBPP();

    const CFreeImageBitmap standard = characters::ToStandardBitmap(source);
    EXPECT_EQ(standard.GetImageType(), FIT_BITMAP);
    const CFreeImageBitmap rgb = characters::To24Bits(source);
    EXPECT_EQ(rgb.GetImageType(), FIT_BITMAP);
    EXPECT_EQ(rgb.GetBPP(), 24u);
    const CFreeImageBitmap rgba = characters::To32Bits(source);
    EXPECT_EQ(rgba.GetImageType(), FIT_BITMAP);
    EXPECT_EQ(rgba.GetBPP(), 32u);

    for (const CFreeImageBitmap* result : {&standard, &rgb, &rgba}) {
        // Even a source already at the wanted depth must come back as a new bitmap.
        EXPECT_NE(result->Get(), sourceBitmap) << "a new picture, never the source";
        EXPECT_EQ(result->GetWidth(), source.GetWidth());
        EXPECT_EQ(result->GetHeight(), source.GetHeight());
    }
    EXPECT_EQ(source.GetBPP(), sourceDepth) << "the source stays as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ImageConversionDepth,
    testing::Values(ConversionCase{"Rgb", [] { return MakeFlat(6, 4, 24); }},
                    ConversionCase{"Rgba", [] { return MakeFlat(6, 4, 32); }},
                    ConversionCase{"Palette",
                                   [] {
                                       // A 6 by 4 palette picture whose index is its column, with
                                       // index 2 transparent.
                                       return MakePalettized(
                                           6, 4,
                                           [](unsigned x, unsigned) { return std::uint8_t(x); }, 2);
                                   }},
                    ConversionCase{"Grey16", MakeGrey16}, ConversionCase{"Rgb16", MakeRgb16}),
    [](const testing::TestParamInfo<ConversionCase>& test) {
        return std::string(test.param.name);
    });

TEST(ImageConversion, SixteenBitGreyPngScalesToEightBitGrey) {
    ScratchFolder folder;
    const std::wstring path = folder / L"deep.png";
    // Saving as PNG and loading again must keep the 16-bit grey type.
    Save(MakeGrey16(), FIF_PNG, path);
    const CFreeImageBitmap picture(path);
    ASSERT_EQ(picture.GetImageType(), FIT_UINT16);

    // The 16-bit grey picture becomes 8-bit grey, not colour.
    const CFreeImageBitmap standard = characters::ToStandardBitmap(picture);
    EXPECT_EQ(standard.GetBPP(), 8u);
    EXPECT_EQ(standard.GetColorType(), FIC_MINISBLACK);
    const CFreeImageBitmap rgb = characters::To24Bits(picture);
    EXPECT_EQ(PixelAt(rgb, 0, 0), (Rgba{.r = 0, .g = 0, .b = 0, .a = 255}));
    // 32896 goes back to 128 and 65535 to 255, so the levels map as saved.
    EXPECT_EQ(PixelAt(rgb, 1, 0), (Rgba{.r = 128, .g = 128, .b = 128, .a = 255}));
    EXPECT_EQ(PixelAt(rgb, 2, 0), (Rgba{.r = 255, .g = 255, .b = 255, .a = 255}));
}

// A dim scan stays as dim as the screen shows it, not stretched over the whole range.
TEST(ImageConversion, SixteenBitGreyKeepsItsLevels) {
    CFreeImageBitmap picture;
    FIBITMAP* raw = FreeImage_AllocateT(FIT_UINT16, 2, 1);
    picture.Attach(raw);
    auto* row = reinterpret_cast<std::uint16_t*>(picture.GetScanLine(0));
    // 2570 and 5240 must give 10 and 20, the same scaling as above; stretching the range would
    // push the darker pixel to 0 and the brighter to 255.
    row[0] = 10 * 257;
    row[1] = 20 * 257 + 100;

    for (const CFreeImageBitmap& converted :
         {characters::To24Bits(picture), characters::To32Bits(picture),
          characters::ToStandardBitmap(picture)}) {
        EXPECT_EQ(PixelAt(converted, 0, 0).g, 10);
        EXPECT_EQ(PixelAt(converted, 1, 0).g, 20);
    }
}

TEST(ImageConversion, To24BitsKeepsTheColourOfTransparentPixels) {
    const CFreeImageBitmap picture = MakePicture(2, 1, 32, [](unsigned x, unsigned) {
        // A fully transparent pixel and a partly transparent one, each with its own colour.
        return x == 0 ? Rgba{.r = 30, .g = 20, .b = 10, .a = 0}
                      : Rgba{.r = 200, .g = 150, .b = 100, .a = 64};
    });
    const CFreeImageBitmap rgb = characters::To24Bits(picture);
    // The colour is kept as it was, not blended with a background; alpha becomes 255 because 24
    // bits carry none.
    EXPECT_EQ(PixelAt(rgb, 0, 0), (Rgba{.r = 30, .g = 20, .b = 10, .a = 255}));
    EXPECT_EQ(PixelAt(rgb, 1, 0), (Rgba{.r = 200, .g = 150, .b = 100, .a = 255}));
}

TEST(ImageConversion, To32BitsTakesAlphaFromPaletteTransparency) {
    // A palette picture whose index is its column, with index 0 transparent.
    const CFreeImageBitmap picture = MakePalettized(
        2, 1, [](unsigned x, unsigned) { return std::uint8_t(x); }, 0);
    const CFreeImageBitmap rgba = characters::To32Bits(picture);
    EXPECT_EQ(PixelAt(rgba, 0, 0).a, 0);
    EXPECT_EQ(PixelAt(rgba, 1, 0).a, 255);
    // A 24-bit source has no alpha, so it becomes 255.
    EXPECT_EQ(PixelAt(characters::To32Bits(MakeFlat(1, 1, 24)), 0, 0).a, 255);
}

// ---------------------------------------------------------------------------------------------
// JPEG encoding

class ImageJpegQuality : public testing::TestWithParam<int> {};

TEST_P(ImageJpegQuality, EncodesPlainJpegAtTheQuality) {
    const int quality = GetParam();
    // Noise keeps the encoded size and bytes sensitive to every flag.
    const CFreeImageBitmap rgb = MakeNoise(48, 40, 24);
    const CFreeImageBitmap rgba = MakeNoise(48, 40, 32);
    const std::string expected =
        Encode(rgb, FIF_JPEG, quality | JPEG_SUBSAMPLING_444 | JPEG_OPTIMIZE | JPEG_BASELINE);

    std::stringstream fromRgb;
    characters::SaveJpeg(rgb, fromRgb, quality);
    EXPECT_EQ(fromRgb.str(), expected);
    // The encoder refuses 32 bits; the alpha is dropped and the colours are the same.
    std::stringstream fromRgba;
    characters::SaveJpeg(rgba, fromRgba, quality);
    EXPECT_EQ(fromRgba.str(), expected);

    // No JFIF or Exif segment: the first marker after SOI is a table, not an APPn.
    ASSERT_GT(expected.size(), 4u);
    // The first marker after the start of image sits at bytes 2 and 3.
    EXPECT_EQ(static_cast<unsigned char>(expected[2]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(expected[3]), 0xDB) << "quantisation tables first";
}

// Qualities 75, 20 and 100.
INSTANTIATE_TEST_SUITE_P(Qualities, ImageJpegQuality, testing::Values(75, 20, 100));

TEST(ImageJpeg, Quality75UsesFlags7004B) {
    const CFreeImageBitmap picture = MakeNoise(32, 32, 24);
    std::stringstream output;
    characters::SaveJpeg(picture, output, 75);
    // Encode given the flag word that JpegFlags returns for 75 must give the same bytes as
    // SaveJpeg.
    EXPECT_EQ(output.str(), Encode(picture, FIF_JPEG, 0x7004B));
    // Quality 75 alone gives other bytes, so the added flags are shown to matter.
    EXPECT_NE(output.str(), Encode(picture, FIF_JPEG, 75)) << "the extra flags change the bytes";
    EXPECT_EQ(characters::JpegFlags(75), 0x7004B);
}

TEST(ImageJpeg, GreyAndDeepPicturesEncodeAsColour) {
    std::stringstream output;
    // A 16-bit grey source is stored as 24-bit colour at its width of 3.
    characters::SaveJpeg(MakeGrey16(), output, 75);
    const CFreeImageBitmap decoded = Decode(output.str());
    EXPECT_EQ(decoded.GetBPP(), 24u);
    EXPECT_EQ(decoded.GetWidth(), 3u);
}

TEST(ImageJpeg, StreamThatFillsUpFailsTheSave) {
    // A 64 by 64 noise JPEG is larger than the 300 bytes this buffer is given, so writing it
    // fails.
    FailingStreamBuf buffer(300);
    std::ostream output(&buffer);
    const std::string failure =
        FailureText([&] { characters::SaveJpeg(MakeNoise(64, 64, 24), output, 75); });
    // The failure raises the encoder's save step as its text.
    EXPECT_EQ(failure, "save to handle");
}

} // namespace

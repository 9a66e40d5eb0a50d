/*
 * Tests the mask helpers in characters: naming and finding a mask file beside a picture, deciding
 * whether a picture has transparency, splitting alpha into a colour picture and a grey mask, and
 * applying a mask back. They also cover saving a JPEG with its mask and loading the pair again.
 * Pictures are built in memory with the picture_making helpers and written into a ScratchFolder
 * when a path is needed. Results are checked pixel by pixel, and failures are compared through the
 * text that FailureText captures. Parameterised suites hold the path-name rows and the masks that
 * must be refused.
 */
#include "characters/pictures/Masks.h"
#include "support/FailingStreamBuf.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"
#include "support/ZipTestSupport.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

using characters::CFreeImageBitmap;
using namespace picture_making;
using testing_support::FailingStreamBuf;
using testing_support::ScratchFolder;
using zip_testing::FailureText;

namespace {

// Every value from 0 to 255 once over a 16 x 16 picture.
std::uint8_t GridAlpha(unsigned x, unsigned y) {
    // y * 16 + x runs from 0 at (0,0) to 255 at (15,15); for example, (3,1) gives 19. Because each
    // alpha appears at exactly one pixel, any rounding or loss in a round trip shows up at a known
    // position.
    return static_cast<std::uint8_t>(y * 16 + x);
}

// ---------------------------------------------------------------------------------------------
// Mask names

struct MaskName {
    // The picture path handed to GetMaskPath.
    const wchar_t* picture;
    // The path GetMaskPath must return for that picture.
    const wchar_t* mask;
};

class MaskPath : public testing::TestWithParam<MaskName> {};

TEST_P(MaskPath, ReplacesTheFileNamesExtension) {
    // The whole returned path is compared, so the folder part must come back unchanged.
    EXPECT_EQ(characters::GetMaskPath(GetParam().picture), GetParam().mask);
}

// Only the last extension of the final component is replaced, whatever its case, and a name with
// no extension gains ".mask". "/art/.hidden" loses ".hidden" and becomes "/art/.mask", while ".."
// is treated as having no extension and becomes "...mask". Non-ASCII characters pass through
// untouched.
INSTANTIATE_TEST_SUITE_P(
    Names, MaskPath,
    testing::Values(MaskName{L"C:\\poses\\wave.png", L"C:\\poses\\wave.mask"},
                    MaskName{L"/art/poses/wave.PNG", L"/art/poses/wave.mask"},
                    MaskName{L"a.b.jpg", L"a.b.mask"}, MaskName{L"noext", L"noext.mask"},
                    // A dot in a folder's name is not the file's extension, with either separator.
                    MaskName{L"/art.v2/noext", L"/art.v2/noext.mask"},
                    MaskName{L"art.v2\\noext", L"art.v2\\noext.mask"},
                    MaskName{L"/art/.hidden", L"/art/.mask"}, MaskName{L"/art/..", L"/art/...mask"},
                    MaskName{L"/poses/été.gif", L"/poses/été.mask"}));

// A path is returned only when a regular file with the mask name exists and is not the picture
// path itself.
TEST(MaskBeside, OnlyARegularFileOtherThanThePictureItself) {
    const ScratchFolder folder;
    const std::wstring withMask = folder.WriteFile(L"wave.png", "picture");
    const std::wstring mask = folder.WriteFile(L"wave.mask", "mask");
    EXPECT_EQ(characters::FindMaskBeside(withMask), mask);
    // A picture named like a mask finds only itself.
    EXPECT_EQ(characters::FindMaskBeside(mask), std::nullopt);
    // With no sibling file named "alone.mask", nothing is found.
    EXPECT_EQ(characters::FindMaskBeside(folder.WriteFile(L"alone.png", "picture")), std::nullopt);
    // This makes "folder.mask" a directory; "folder.png" is never written, so only that directory
    // could match, and it must be rejected.
    folder.WriteFile(L"folder.mask/inside.png", "not a mask");
    EXPECT_EQ(characters::FindMaskBeside(folder / L"folder.png"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Transparency

TEST(MaskTransparency, DecidedByAlphaInUseOrTransparentPaletteEntries) {
    ScratchFolder folder;
    const std::wstring opaquePng = folder / L"opaque.png";
    // Has a 32-bit alpha channel, but every alpha is 255, so it must count as opaque.
    Save(MakeFlat(4, 4, 32, {.r = 10, .g = 20, .b = 30, .a = 255}), FIF_PNG, opaquePng);
    const std::wstring onePixelPng = folder / L"one.png";
    Save(MakePicture(4, 4, 32,
                     [](unsigned x, unsigned y) {
                         // Only (1,2) has alpha 128; that one pixel is enough to make the picture
                         // transparent.
                         return Rgba{.r = 10,
                                     .g = 20,
                                     .b = 30,
                                     .a = std::uint8_t(x == 1 && y == 2 ? 128 : 255)};
                     }),
         FIF_PNG, onePixelPng);

    EXPECT_FALSE(characters::HasTransparency(CFreeImageBitmap(opaquePng)));
    EXPECT_TRUE(characters::HasTransparency(CFreeImageBitmap(onePixelPng)));
    // A 24-bit picture has no alpha channel at all.
    EXPECT_FALSE(characters::HasTransparency(MakeFlat(4, 4, 24)));

    const auto stripes = [](unsigned x, unsigned) { return std::uint8_t(x); };
    // The stripes use indices 0 to 3, so index 3, the transparent one, is really drawn; with -1 no
    // entry is transparent.
    EXPECT_TRUE(characters::HasTransparency(MakePalettized(4, 4, stripes, 3)));
    EXPECT_FALSE(characters::HasTransparency(MakePalettized(4, 4, stripes, -1)));
    // A grey ramp palette reads as a grey picture, whatever its transparency table says.
    CFreeImageBitmap grey = characters::SplitAlpha(MakeFlat(4, 4, 32)).mask;
    // Sets index 0 of the grey mask's palette as transparent.
    FreeImage_SetTransparentIndex(grey.Get(), 0);
    // Proves the transparency table really has an entry, so the false result below comes from the
    // grey-palette rule and not from an empty table.
    ASSERT_NE(grey.GetTransparencyCount(), 0u);
    EXPECT_FALSE(characters::HasTransparency(grey));
}

// ---------------------------------------------------------------------------------------------
// Splitting and applying

TEST(MaskSplit, OnePartlyTransparentPixel) {
    ScratchFolder folder;
    const std::wstring path = folder / L"one.png";
    Save(MakePicture(5, 3, 32,
                     [](unsigned x, unsigned y) {
                         return Rgba{.r = std::uint8_t(x * 40),
                                     .g = std::uint8_t(y * 80),
                                     .b = 200,
                                     .a = std::uint8_t(x == 3 && y == 1 ? 128 : 255)};
                     }),
         FIF_PNG, path);

    // Alpha is split from colour: 24-bit colour plus an 8-bit min-is-black mask.
    const characters::ColourAndMask parts = characters::SplitAlpha(CFreeImageBitmap(path));
    ASSERT_EQ(parts.colour.GetBPP(), 24u);
    ASSERT_EQ(parts.mask.GetBPP(), 8u);
    EXPECT_EQ(parts.mask.GetColorType(), FIC_MINISBLACK);
    for (unsigned y = 0; y < 3; ++y)
        for (unsigned x = 0; x < 5; ++x) {
            // The mask's grey value is the old alpha, 128 at (3,1) and 255 elsewhere. The colour
            // keeps its RGB, for example (4,2) gives r=160, g=160, b=200, and it reads back with
            // a=255 because it has no alpha.
            EXPECT_EQ(PixelAt(parts.mask, x, y).r, x == 3 && y == 1 ? 128 : 255) << x << ',' << y;
            EXPECT_EQ(
                PixelAt(parts.colour, x, y),
                (Rgba{.r = std::uint8_t(x * 40), .g = std::uint8_t(y * 80), .b = 200, .a = 255}));
        }
}

// A GIF's single transparent index must become a mask of only 0 and 255.
TEST(MaskSplit, GifTransparentColourGivesAnAllOrNothingMask) {
    ScratchFolder folder;
    const std::wstring path = folder / L"sprite.gif";
    // Index 5 is transparent; it fills the middle column.
    Save(MakePalettized(
             6, 4, [](unsigned x, unsigned y) { return std::uint8_t(x == 2 ? 5 : y); }, 5),
         FIF_GIF, path);

    // Reloaded from disk, so the transparent index has to survive the GIF save.
    const CFreeImageBitmap picture(path);
    EXPECT_TRUE(characters::HasTransparency(picture));
    const characters::ColourAndMask parts = characters::SplitAlpha(picture);
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 6; ++x)
            EXPECT_EQ(PixelAt(parts.mask, x, y).r, x == 2 ? 0 : 255) << x << ',' << y;
}

TEST(MaskApply, AlphaSurvivesJpegAndMaskFilesExactly) {
    ScratchFolder folder;
    const CFreeImageBitmap picture = MakePicture(16, 16, 32, [](unsigned x, unsigned y) {
        return Rgba{
            .r = std::uint8_t(x * 16), .g = std::uint8_t(y * 16), .b = 90, .a = GridAlpha(x, y)};
    });
    std::stringstream jpeg;
    std::stringstream mask;
    // The colour goes to the first stream as JPEG and the alpha goes to the second stream as the
    // mask.
    characters::SaveJpegWithMask(picture, jpeg, mask, 90);
    // The mask is stored as PNG, so its alpha stays lossless.
    ASSERT_EQ(mask.str().substr(0, 4), "\x89PNG") << "a mask is a PNG whatever its name says";
    const std::wstring jpegPath = folder.WriteFile(L"wave.jpg", jpeg.str());
    const std::wstring maskPath = folder.WriteFile(L"wave.mask", mask.str());

    // Loading the pair must rebuild a 32-bit picture whose alpha comes from the mask file.
    const CFreeImageBitmap restored = characters::LoadImageWithMask(jpegPath, maskPath);
    ASSERT_EQ(restored.GetBPP(), 32u);
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x) {
            const Rgba pixel = PixelAt(restored, x, y);
            // Each of the 256 alpha values must come back exactly, while the colour may drift by
            // up to 24 because of JPEG.
            ASSERT_EQ(pixel.a, GridAlpha(x, y)) << x << ',' << y;
            EXPECT_NEAR(pixel.r, x * 16, 24) << "only the colours pass through JPEG";
        }
}

TEST(MaskApply, ReplacesThePicturesOwnAlpha) {
    const CFreeImageBitmap picture = MakeFlat(3, 2, 32, {.r = 1, .g = 2, .b = 3, .a = 40});
    // The mask's grey values are 0, 100 and 200 across x, taken from alpha x * 100.
    const CFreeImageBitmap mask =
        characters::SplitAlpha(MakePicture(3, 2, 32, [](unsigned x, unsigned) {
            return Rgba{.r = 0, .g = 0, .b = 0, .a = std::uint8_t(x * 100)};
        })).mask;
    const CFreeImageBitmap combined = characters::ApplyMask(picture, mask);
    // The picture's own alpha of 40 is discarded, and each pixel takes the mask's value at its
    // position.
    EXPECT_EQ(PixelAt(combined, 0, 0), (Rgba{.r = 1, .g = 2, .b = 3, .a = 0}));
    EXPECT_EQ(PixelAt(combined, 2, 1), (Rgba{.r = 1, .g = 2, .b = 3, .a = 200}));
    // ApplyMask returns a new picture and leaves its argument untouched.
    EXPECT_EQ(PixelAt(picture, 2, 1).a, 40) << "the source stays as it was";
    // A 24-bit picture gains the alpha.
    EXPECT_EQ(
        PixelAt(characters::ApplyMask(MakeFlat(3, 2, 24, {.r = 1, .g = 2, .b = 3, .a = 255}), mask),
                1, 0),
        (Rgba{.r = 1, .g = 2, .b = 3, .a = 100}));
}

// One refused mask: name labels the case, width and height are passed to make, and failure is the
// expected message.
struct MaskMismatch {
    const char* name;
    unsigned width;
    unsigned height;
    std::function<CFreeImageBitmap(unsigned, unsigned)> make;
    const char* failure;
};

// Lets gtest print a case by its name instead of dumping the struct, whose std::function has no
// printer.
std::ostream& operator<<(std::ostream& out, const MaskMismatch& c) {
    return out << c.name;
}

class MaskApplyFailure : public testing::TestWithParam<MaskMismatch> {};

TEST_P(MaskApplyFailure, RefusesMasksThatDoNotFit) {
    ScratchFolder folder;
    const MaskMismatch& c = GetParam();
    const std::wstring picturePath = folder / L"wave.png";
    // The picture is always 100 x 50, so each case's width and height decide whether the size
    // matches.
    Save(MakeFlat(100, 50, 24), FIF_PNG, picturePath);
    const std::wstring maskPath = folder / L"wave.mask";
    // Whatever make builds is saved as PNG under the mask's name, so the loader sees it only
    // through the file.
    Save(c.make(c.width, c.height), FIF_PNG, maskPath);
    EXPECT_EQ(FailureText([&] { characters::LoadImageWithMask(picturePath, maskPath); }),
              c.failure);
}

// The valid mask kind, an 8-bit grey from SplitAlpha, used when only the size should be wrong.
CFreeImageBitmap GreyMask(unsigned width, unsigned height) {
    return characters::SplitAlpha(MakeFlat(width, height, 32)).mask;
}

// A 24-bit colour picture, which is not a grey mask.
CFreeImageBitmap ColourMask(unsigned width, unsigned height) {
    return MakeFlat(width, height, 24);
}

// An 8-bit palettised picture with no transparent entry.
CFreeImageBitmap PaletteMask(unsigned width, unsigned height) {
    return MakePalettized(
        width, height, [](unsigned x, unsigned) { return std::uint8_t(x); }, -1);
}

// A 16-bit-per-pixel grey image of type FIT_UINT16, not the 8-bit form a mask must have.
CFreeImageBitmap DeepGreyMask(unsigned width, unsigned height) {
    CFreeImageBitmap mask;
    FIBITMAP* raw = FreeImage_AllocateT(FIT_UINT16, int(width), int(height));
    mask.Attach(raw);
    return mask;
}

INSTANTIATE_TEST_SUITE_P(Masks, MaskApplyFailure,
                         testing::Values(MaskMismatch{.name = "TallerMask",
                                                      .width = 100,
                                                      .height = 51,
                                                      .make = GreyMask,
                                                      .failure = "images size must be equal"},
                                         MaskMismatch{.name = "NarrowerMask",
                                                      .width = 99,
                                                      .height = 50,
                                                      .make = GreyMask,
                                                      .failure = "images size must be equal"},
                                         // The size is checked first.
                                         MaskMismatch{.name = "WrongSizeColour",
                                                      .width = 100,
                                                      .height = 49,
                                                      .make = ColourMask,
                                                      .failure = "images size must be equal"},
                                         MaskMismatch{.name = "Colour",
                                                      .width = 100,
                                                      .height = 50,
                                                      .make = ColourMask,
                                                      .failure = "invalid mask"},
                                         MaskMismatch{.name = "Palette",
                                                      .width = 100,
                                                      .height = 50,
                                                      .make = PaletteMask,
                                                      .failure = "invalid mask"},
                                         MaskMismatch{.name = "SixteenBitGrey",
                                                      .width = 100,
                                                      .height = 50,
                                                      .make = DeepGreyMask,
                                                      .failure = "invalid mask"}),
                         [](const testing::TestParamInfo<MaskMismatch>& test) {
                             // The case name becomes the test-name suffix, so the names must be
                             // unique and valid identifiers.
                             return std::string(test.param.name);
                         });

// A missing picture, a missing mask and a mask that is not an image all fail with the same "get
// file type" step.
TEST(MaskApply, LoadingFailuresNameTheirStep) {
    ScratchFolder folder;
    const std::wstring picturePath = folder / L"wave.png";
    Save(MakeFlat(10, 10, 24), FIF_PNG, picturePath);
    const std::wstring textMask = folder.WriteFile(L"text.mask", "not a picture");
    EXPECT_EQ(
        FailureText([&] { characters::LoadImageWithMask(picturePath, folder / L"none.mask"); }),
        "get file type");
    EXPECT_EQ(FailureText([&] { characters::LoadImageWithMask(picturePath, textMask); }),
              "get file type");
    // Both files are bad here, and the message alone does not show which one was read first.
    EXPECT_EQ(FailureText([&] { characters::LoadImageWithMask(folder / L"none.png", textMask); }),
              "get file type");
}

// The PNG encoder does not check its writes, so what arrives is the stream adapter's own failure.
TEST(MaskSave, FullMaskStreamFailsTheSave) {
    // Only the mask stream uses the failing buffer; the JPEG goes to an ordinary stringstream.
    FailingStreamBuf buffer(40);
    std::ostream maskOutput(&buffer);
    std::stringstream jpeg;
    EXPECT_EQ(FailureText([&] {
                  characters::SaveJpegWithMask(MakeNoise(64, 64, 32), jpeg, maskOutput, 75);
              }),
              "get before write position");
    // The JPEG stream already holds bytes, which shows that the colour is written before the mask
    // and is not rolled back when the mask fails.
    EXPECT_GT(jpeg.str().size(), 0u) << "the JPEG was written before the mask";
}

} // namespace

/*
 * Checks that pictures carrying an RGB ICC profile other than sRGB are stored in sRGB by the
 * picture export. The expected colours come from an independent double-precision conversion built
 * from each space's primaries, D65 white and transfer curve, and the same definitions feed the
 * colour library that makes the profiles attached to the test pictures. Each fixture test writes a
 * patch picture with its profile into a scratch folder, passes it through the export into a
 * one-picture package, unpacks that package and reads back the stored entry. Further cases list
 * the profiles that must leave the encoded bytes untouched, and the pixel conversion is also
 * called directly to check alpha, palettes and cancellation.
 */
#include "characters/export/PictureExport.h"
#include "characters/files/Filesystem.h"
#include "characters/pictures/ColourConversion.h"
#include "characters/pictures/ImageConversions.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipReader.h"
#include "characters/zip/ZipWriter.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using characters::CFreeImageBitmap;
using characters::ExportSettings;
using characters::PictureStorage;
using namespace picture_making;
using testing_support::ReadFileBytes;
using testing_support::ScratchFolder;

namespace {

// ---------------------------------------------------------------------------------------------
// The colour spaces, from their published primaries, white point and transfer curves: made into
// ICC profiles by the colour library, and worked out independently here in double precision.

struct Chromaticity {
    double x;
    double y;
};

// One colour space, given by its primaries' xy chromaticities and its transfer curve; each space
// shares the single D65 white point below.
struct ColourSpace {
    const char* name;
    Chromaticity red;
    Chromaticity green;
    Chromaticity blue;
    // Encoded value (0 to 1) to linear light, and the parameters of the same curve for the library
    // (its parametric type 4, or a plain gamma when `gamma` is set).
    double gamma; // 0 for the sRGB curve
};

// The D65 white point, used both for the reference matrices and for the white passed to the
// library profiles.
constexpr Chromaticity d65{.x = 0.3127, .y = 0.3290};
constexpr ColourSpace srgb{"sRGB", {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, 0};
constexpr ColourSpace displayP3{"Display P3", {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, 0};
// Adobe RGB uses a plain power curve with exponent 563/256, about 2.199, so its gamma is non-zero
// and both ToLinear and Curve take the power branch.
constexpr ColourSpace adobeRgb{
    "Adobe RGB (1998)", {0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}, 563.0 / 256.0};

using Matrix = std::array<std::array<double, 3>, 3>;
using Vector = std::array<double, 3>;

// Plain 3x3 matrix times column vector, row by row.
Vector Multiply(const Matrix& m, const Vector& v) {
    Vector result{};
    for (std::size_t row = 0; row < 3; ++row)
        result[row] = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2];
    return result;
}

// Precondition: m is not singular, since every element is divided by the determinant.
Matrix Inverse(const Matrix& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix inverse{};
    // Each element is the cofactor of the transposed position, taken with cyclic indices so the
    // cofactor's sign needs no separate term; for row 0, column 0 the indices are r1 = 1, r2 = 2,
    // c1 = 1, c2 = 2, giving m11*m22 - m12*m21.
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            const std::size_t r1 = (column + 1) % 3;
            const std::size_t r2 = (column + 2) % 3;
            const std::size_t c1 = (row + 1) % 3;
            const std::size_t c2 = (row + 2) % 3;
            inverse[row][column] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    }
    return inverse;
}

// Linear RGB to XYZ: the primaries scaled so that white (1, 1, 1) is the white point.
Matrix RgbToXyz(const ColourSpace& space) {
    // Each column of m starts as one primary's XYZ with Y set to 1: X = x/y, Z = (1 - x - y)/y.
    const std::array<Chromaticity, 3> primaries{space.red, space.green, space.blue};
    Matrix m{};
    for (std::size_t i = 0; i < 3; ++i) {
        m[0][i] = primaries[i].x / primaries[i].y;
        m[1][i] = 1.0;
        m[2][i] = (1.0 - primaries[i].x - primaries[i].y) / primaries[i].y;
    }
    // D65 as XYZ with Y = 1: about (0.9505, 1, 1.0891), from 0.3127/0.3290 and 0.3583/0.3290.
    const Vector white{d65.x / d65.y, 1.0, (1.0 - d65.x - d65.y) / d65.y};
    // Solving m * scale = white gives how much of each primary makes white; scaling column i by
    // scale[i] then sends linear (1, 1, 1) to the white point.
    const Vector scale = Multiply(Inverse(m), white);
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t i = 0; i < 3; ++i)
            m[row][i] *= scale[i];
    return m;
}

// A non-zero gamma gives a pure power curve; otherwise the piecewise sRGB curve, where for example
// 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
double ToLinear(const ColourSpace& space, double value) {
    if (space.gamma != 0)
        return std::pow(value, space.gamma);
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// Clamping to 0..1 first is what clips colours outside sRGB to its edge, channel by channel,
// before encoding; 0.214 encodes back to about 0.5.
double FromLinearSrgb(double value) {
    value = std::clamp(value, 0.0, 1.0);
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1 / 2.4) - 0.055;
}

// The sRGB colour of `colour` given in `space`, colours beyond sRGB clipped to its edge.
Rgba ReferenceSrgb(const ColourSpace& space, Rgba colour) {
    // Bytes are scaled to 0..1 and linearised with the source space's own curve before any matrix
    // is applied.
    const Vector linear{ToLinear(space, colour.r / 255.0), ToLinear(space, colour.g / 255.0),
                        ToLinear(space, colour.b / 255.0)};
    // Source linear RGB goes to XYZ with the source matrix, then back to linear sRGB with the
    // inverse of the sRGB matrix; both share D65, so no white adaptation is needed.
    const Vector inSrgb = Multiply(Inverse(RgbToXyz(srgb)), Multiply(RgbToXyz(space), linear));
    // Each linear channel is encoded with the sRGB curve and rounded to the nearest of 0..255;
    // alpha is passed through unchanged.
    const auto byte = [](double value) {
        return static_cast<std::uint8_t>(std::lround(FromLinearSrgb(value) * 255.0));
    };
    return Rgba{.r = byte(inSrgb[0]), .g = byte(inSrgb[1]), .b = byte(inSrgb[2]), .a = colour.a};
}

// Deleter that lets a unique_ptr own a library profile, whose handle is a void pointer, hence the
// void element type of Profile.
struct ProfileCloser {
    void operator()(cmsHPROFILE profile) const noexcept { (void)cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

// Deleter for tone curves built by the library, so that Curve's result is freed at scope exit.
struct CurveFreer {
    void operator()(cmsToneCurve* curve) const noexcept { cmsFreeToneCurve(curve); }
};

// Serialises a profile with the library's two-call pattern: the first call with a null buffer only
// reports the size, the second fills a buffer of that size; a null profile or either failing call
// throws.
std::vector<unsigned char> ProfileBytes(const Profile& profile) {
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size))
        throw std::runtime_error("test profile");
    std::vector<unsigned char> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size))
        throw std::runtime_error("test profile");
    return bytes;
}

// Builds the library form of ToLinear's curve, a plain gamma when one is set and otherwise the
// sRGB curve.
std::unique_ptr<cmsToneCurve, CurveFreer> Curve(const ColourSpace& space) {
    if (space.gamma != 0)
        return std::unique_ptr<cmsToneCurve, CurveFreer>(cmsBuildGamma(nullptr, space.gamma));
    // Parametric type 4 takes {g, a, b, c, d} and gives (a*X + b)^g for X >= d and c*X below,
    // which with these values is the same piecewise sRGB curve as in ToLinear.
    const std::array<cmsFloat64Number, 5> srgbCurve{2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92,
                                                    0.04045};
    return std::unique_ptr<cmsToneCurve, CurveFreer>(
        cmsBuildParametricToneCurve(nullptr, 4, srgbCurve.data()));
}

// Builds an RGB matrix-and-curve profile from the same primaries and D65 white as the reference,
// so library and reference describe one space.
std::vector<unsigned char> MakeProfile(const ColourSpace& space) {
    const cmsCIExyY white{d65.x, d65.y, 1.0};
    const cmsCIExyYTRIPLE primaries{{space.red.x, space.red.y, 1.0},
                                    {space.green.x, space.green.y, 1.0},
                                    {space.blue.x, space.blue.y, 1.0}};
    const auto curve = Curve(space);
    // One curve object serves all three channels; it is freed when `curve` goes out of scope,
    // after the profile has been created.
    std::array<cmsToneCurve*, 3> curves{curve.get(), curve.get(), curve.get()};
    // The temporary Profile is closed at the end of this statement, after its bytes have been
    // saved.
    return ProfileBytes(Profile(cmsCreateRGBProfile(&white, &primaries, curves.data())));
}

// ---------------------------------------------------------------------------------------------
// Test pictures: patches of one colour each, four across and two down, saturated ones on top and
// mid tones below; each patch covers whole blocks of the JPEG encoder, so it stays flat.

constexpr std::array<Rgba, 8> patchColours{{
    {.r = 230, .g = 40, .b = 40, .a = 255},
    {.r = 40, .g = 200, .b = 60, .a = 255},
    {.r = 30, .g = 60, .b = 220, .a = 255},
    {.r = 240, .g = 220, .b = 20, .a = 255},
    {.r = 128, .g = 128, .b = 128, .a = 255},
    {.r = 180, .g = 120, .b = 90, .a = 255},
    {.r = 60, .g = 120, .b = 180, .a = 255},
    {.r = 150, .g = 170, .b = 110, .a = 255},
}};

// The picture is 4*patch by 2*patch; pixel (x, y) takes entry (y / patch) * 4 + x / patch, so with
// patch 16 the pixel (20, 17) falls in row 1, column 1 and takes entry 5.
CFreeImageBitmap MakePatches(unsigned patch, unsigned bitsPerPixel, std::uint8_t alpha = 255) {
    return MakePicture(4 * patch, 2 * patch, bitsPerPixel, [=](unsigned x, unsigned y) {
        Rgba colour = patchColours[(y / patch) * 4 + x / patch];
        colour.a = alpha;
        return colour;
    });
}

// Samples the middle of a patch from the picture's own width, so a picture stored at half size is
// still read at its patches' centres.
Rgba PatchCentre(const CFreeImageBitmap& picture, std::size_t patch) {
    const unsigned side = picture.GetWidth() / 4;
    // Patch i lies at column i % 4 and row i / 4; the patches are square, so the same side serves
    // for both axes.
    return PixelAt(picture, static_cast<unsigned>(patch % 4) * side + side / 2,
                   static_cast<unsigned>(patch / 4) * side + side / 2);
}

// An empty profile attaches nothing, so the same path writes pictures with and without a profile;
// a library failure to attach throws.
void AttachProfile(CFreeImageBitmap& picture, std::vector<unsigned char> profile) {
    if (!profile.empty() &&
        FreeImage_CreateICCProfile(picture.Get(), profile.data(),
                                   static_cast<long>(profile.size())) == nullptr)
        throw std::runtime_error("test profile");
}

// A quality at which flat patches come back within a level of what was encoded.
constexpr int bestQuality = 100;
// Superb quality and no chroma subsampling, so colour patches are not averaged with their
// neighbours.
constexpr int jpegFlags = JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444;

// Settings that force a re-encode at best quality; the default box of 1000 by 1600 is larger than
// every test picture, so nothing is shrunk unless a smaller box is given.
ExportSettings Reencode(int maxWidth = 1000, int maxHeight = 1600) {
    return ExportSettings{.keepOriginal = false,
                          .fitIntoDimensions = true,
                          .maxWidth = maxWidth,
                          .maxHeight = maxHeight,
                          .jpegQuality = bestQuality};
}

// Pictures are written to `pictures`; each is stored through the save in a package of its own,
// unpacked into `unpacked`.
class ColourConversion : public testing::Test {
protected:
    // Attaches the profile, then saves under `pictures`; only JPEG gets the high-quality flags,
    // and other formats save with flags 0.
    std::wstring Write(const std::wstring& name, CFreeImageBitmap picture,
                       const std::vector<unsigned char>& profile, FREE_IMAGE_FORMAT format) {
        AttachProfile(picture, profile);
        const std::wstring path = pictures / name;
        Save(picture, format, path, format == FIF_JPEG ? jpegFlags : 0);
        return path;
    }

    // The picture as the save stores it: its entry's bytes, and how it went in.
    std::string Store(const std::wstring& path, const ExportSettings& settings,
                      PictureStorage* storage = nullptr) {
        // Each call builds its own package in a fresh scratch folder, so stored entries of
        // separate calls cannot collide.
        const ScratchFolder package;
        const std::wstring archive = package / L"character.vmcharacter";
        // ExportPictures receives a pointer to this copy, and the entry path read back below is
        // taken from it after the export.
        std::wstring entry = path;
        {
            characters::CZipWriter writer;
            writer.Open(archive);
            // The name set starts with description.txt taken, so the picture's entry never uses
            // that name.
            characters::CUsedEntryNames used{characters::UsedNameKey(L"description.txt")};
            // One picture with its settings; the storage pointer may be null, in which case the
            // export has nowhere to report how the picture went in.
            characters::ExportPictures(
                used, {{.path = &entry, .settings = &settings, .storage = storage}}, writer, {});
            writer.Close();
        }
        // The whole package is extracted and the entry's bytes are read from disk, so the result
        // is what the package really holds.
        const ScratchFolder unpacked;
        characters::CZipReader reader;
        reader.Open(archive);
        characters::ExtractAll(reader, unpacked.WidePath());
        reader.Close();
        return ReadFileBytes(characters::ToPath(unpacked / entry));
    }

    // Folder shared by Write and the mask files the tests save beside their pictures.
    ScratchFolder pictures;
};

// ---------------------------------------------------------------------------------------------
// Re-encoded pictures against the reference

enum class Layout { plain, fitted, transparent, maskFile, maskFileFitted };

// One re-encode case: the source space, the container format, and the layout that decides fitting,
// alpha and a mask file.
struct ReferenceCase {
    const char* name;
    const ColourSpace* space;
    FREE_IMAGE_FORMAT format;
    Layout layout;
};

// Prints the case name in test failure messages.
std::ostream& operator<<(std::ostream& out, const ReferenceCase& c) {
    return out << c.name;
}

class ColourConversionReference : public ColourConversion,
                                  public testing::WithParamInterface<ReferenceCase> {};

// For each source space and layout, the stored colours must match the reference conversion of what
// the source decodes to.
TEST_P(ColourConversionReference, StoresTheColoursInSrgb) {
    const ReferenceCase& c = GetParam();
    // Only the fitted layouts are shrunk; the others keep their size, and alpha is used only in
    // the transparent layout.
    const bool fitted = c.layout == Layout::fitted || c.layout == Layout::maskFileFitted;
    // Fitted pictures are twice the box, which a JPEG decoder reads at half its size.
    const unsigned patch = fitted ? 32 : 16;
    const bool alpha = c.layout == Layout::transparent;
    const std::wstring name = c.format == FIF_JPEG ? L"photo.jpg" : L"photo.png";
    // The transparent layout is 32 bits with every alpha at 128, the others are 24 bits and
    // opaque.
    const std::wstring path = Write(name, MakePatches(patch, alpha ? 32 : 24, alpha ? 128 : 255),
                                    MakeProfile(*c.space), c.format);
    // A mask file named after the picture is saved beside it, an 8-bit picture of the same size
    // with 200 in its red channel.
    if (c.layout == Layout::maskFile || c.layout == Layout::maskFileFitted)
        Save(
            MakePicture(4 * patch, 2 * patch, 8, [](unsigned, unsigned) { return Rgba{.r = 200}; }),
            FIF_PNG, pictures / L"photo.mask");
    // What the source holds as decoded, without any conversion: the JPEG's values moved a little.
    const CFreeImageBitmap source(path);
    // Without a profile on the decoded source the export would have nothing to convert from, and
    // the colour checks below would mean nothing.
    ASSERT_FALSE(characters::ColourProfileOf(source, path).empty())
        << "the decoder keeps the profile";

    PictureStorage storage;
    const CFreeImageBitmap stored =
        Decode(Store(path, fitted ? Reencode(4 * patch / 2, 2 * patch / 2) : Reencode(), &storage));
    ASSERT_FALSE(stored.IsEmpty());
    EXPECT_EQ(storage.reencoded, PictureStorage::Reencoded::chosen);
    // Fitted pictures come back at half width, 2*patch; the others keep 4*patch, 64 pixels either
    // way.
    EXPECT_EQ(stored.GetWidth(), fitted ? 2 * patch : 4 * patch);
    EXPECT_TRUE(characters::ColourProfileOf(stored).empty()) << "sRGB needs no profile";
    // The colour library's 8-bit transforms and the JPEG's rounding each move a level or so.
    constexpr int tolerance = 3;
    int changed = 0;
    // The expectation is computed from the decoded source, not from patchColours, so the JPEG's
    // own shift of the source values is left out of the comparison.
    for (std::size_t i = 0; i < patchColours.size(); ++i) {
        const Rgba original = PatchCentre(source, i);
        const Rgba expected = ReferenceSrgb(*c.space, original);
        const Rgba got = PatchCentre(stored, i);
        const int worst = std::max({std::abs(got.r - expected.r), std::abs(got.g - expected.g),
                                    std::abs(got.b - expected.b)});
        EXPECT_LE(worst, tolerance) << "patch " << i << ": " << original << " gave " << got
                                    << ", the reference " << expected;
        // A patch counts as changed when the reference differs from the source by more than twice
        // the tolerance, 6 levels, so a stored picture left unconverted would fail on those
        // patches.
        changed += std::max({std::abs(expected.r - original.r), std::abs(expected.g - original.g),
                             std::abs(expected.b - original.b)}) > 2 * tolerance;
    }
    // Six of the eight patches must move that far.
    EXPECT_GE(changed, 6) << "the colours chosen show the conversion well beyond the tolerance";
}

// Each space appears in PNG and JPEG, and the fitted, transparent and mask-file layouts are spread
// over both spaces.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ColourConversionReference,
    testing::Values(
        ReferenceCase{"DisplayP3Png", &displayP3, FIF_PNG, Layout::plain},
        ReferenceCase{"DisplayP3Jpeg", &displayP3, FIF_JPEG, Layout::plain},
        ReferenceCase{"AdobeRgbPng", &adobeRgb, FIF_PNG, Layout::plain},
        ReferenceCase{"AdobeRgbJpeg", &adobeRgb, FIF_JPEG, Layout::plain},
        ReferenceCase{"DisplayP3PngFitted", &displayP3, FIF_PNG, Layout::fitted},
        ReferenceCase{"AdobeRgbJpegDecodedAtHalf", &adobeRgb, FIF_JPEG, Layout::fitted},
        ReferenceCase{"DisplayP3PngTransparent", &displayP3, FIF_PNG, Layout::transparent},
        ReferenceCase{"AdobeRgbJpegWithMaskFile", &adobeRgb, FIF_JPEG, Layout::maskFile},
        ReferenceCase{"DisplayP3PngWithMaskFileFitted", &displayP3, FIF_PNG,
                      Layout::maskFileFitted}),
    [](const testing::TestParamInfo<ReferenceCase>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------
// Profiles that change nothing

TEST_F(ColourConversion, KeptOriginalKeepsItsBytesAndProfile) {
    // With default settings the export stores the file as it is: bytes and embedded profile must
    // both survive.
    const std::vector<unsigned char> profile = MakeProfile(displayP3);
    const std::wstring path = Write(L"photo.png", MakePatches(16, 24), profile, FIF_PNG);
    // Storage starts as chosen so the check at the end shows that the export resets it to a
    // default PictureStorage.
    PictureStorage storage{.reencoded = PictureStorage::Reencoded::chosen};
    const std::string stored = Store(path, ExportSettings{}, &storage);
    EXPECT_EQ(stored, ReadFileBytes(characters::ToPath(path)));
    const std::wstring copy = pictures.WriteFile(L"stored.png", stored);
    EXPECT_EQ(characters::ColourProfileOf(CFreeImageBitmap(copy), copy), profile);
    EXPECT_EQ(storage, PictureStorage{});
}

// A profile the export must ignore, made lazily by a function so that library calls run per test.
struct IgnoredCase {
    const char* name;
    std::function<std::vector<unsigned char>()> profile;
};

std::ostream& operator<<(std::ostream& out, const IgnoredCase& c) {
    return out << c.name;
}

class ColourConversionIgnored : public ColourConversion,
                                public testing::WithParamInterface<IgnoredCase> {};

// The same picture without a profile, encoded as the save always did: the bytes to expect.
TEST_P(ColourConversionIgnored, StoresTheBytesOfThePictureWithoutProfile) {
    // Noise, so that the lower quality saves enough to be stored.
    const CFreeImageBitmap noise = MakeNoise(64, 32, 24);
    // Quality 50 instead of the default, so that with noise the re-encode is small enough to be
    // stored.
    ExportSettings settings = Reencode();
    settings.jpegQuality = 50;
    // The picture without a profile, saved as JPEG and decoded again, is what both stored results
    // must match.
    const std::wstring plain = Write(L"plain.jpg", noise.Clone(), {}, FIF_JPEG);
    std::stringstream before;
    // The expected bytes: the decoded plain JPEG encoded with the same quality the export is
    // given.
    characters::SaveJpeg(CFreeImageBitmap(plain), before, settings.jpegQuality);

    const std::wstring profiled =
        Write(L"profiled.jpg", noise.Clone(), GetParam().profile(), FIF_JPEG);
    // Both pictures must give exactly the same bytes, whether or not a profile is attached, so the
    // profile has no effect.
    EXPECT_EQ(Store(profiled, settings), before.str());
    EXPECT_EQ(Store(plain, settings), before.str());
}

// Keeps only the first 200 bytes of a valid profile.
std::vector<unsigned char> Broken(std::vector<unsigned char> profile) {
    // The tag table promises tags far beyond the bytes there are.
    profile.resize(200);
    return profile;
}

// None, two forms of sRGB, a grey and a Lab profile, a cut profile and bytes that are no profile
// at all.
INSTANTIATE_TEST_SUITE_P(
    Profiles, ColourConversionIgnored,
    testing::Values(
        IgnoredCase{"None", [] { return std::vector<unsigned char>(); }},
        IgnoredCase{"Srgb", [] { return MakeProfile(srgb); }},
        IgnoredCase{"LibrarySrgb", [] { return ProfileBytes(Profile(cmsCreate_sRGBProfile())); }},
        IgnoredCase{"Grey",
                    [] {
                        // A grey profile with a 2.2 gamma and D65 white; the curve is freed once
                        // the profile's bytes exist.
                        const std::unique_ptr<cmsToneCurve, CurveFreer> curve(
                            cmsBuildGamma(nullptr, 2.2));
                        const cmsCIExyY white{d65.x, d65.y, 1.0};
                        return ProfileBytes(Profile(cmsCreateGrayProfile(&white, curve.get())));
                    }},
        IgnoredCase{"Lab", [] { return ProfileBytes(Profile(cmsCreateLab4Profile(nullptr))); }},
        IgnoredCase{"Cut", [] { return Broken(MakeProfile(displayP3)); }},
        IgnoredCase{"NoProfileAtAll",
                    [] { return std::vector<unsigned char>{'n', 'o', 't', ' ', 'I', 'C', 'C'}; }}),
    [](const testing::TestParamInfo<IgnoredCase>& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------
// The conversion itself

TEST(ColourConversionPixels, AlphaStaysAndTheProfileGoes) {
    // Five by three opaque-colour pixels whose alpha is x*50 + y, at most 202, so each pixel's
    // alpha differs.
    CFreeImageBitmap picture = MakePicture(5, 3, 32, [](unsigned x, unsigned y) {
        return Rgba{.r = 180, .g = 120, .b = 90, .a = static_cast<std::uint8_t>(x * 50 + y)};
    });
    const std::vector<unsigned char> profile = MakeProfile(adobeRgb);
    AttachProfile(picture, profile);
    // Converting must remove the attached profile, since the pixels are now sRGB.
    characters::ConvertToSrgb(picture, profile);
    EXPECT_TRUE(characters::ColourProfileOf(picture).empty());
    // Every pixel has the same colour, so one reference serves for all, with a tolerance of one
    // level.
    const Rgba expected = ReferenceSrgb(adobeRgb, {.r = 180, .g = 120, .b = 90});
    for (unsigned y = 0; y < 3; ++y) {
        for (unsigned x = 0; x < 5; ++x) {
            const Rgba got = PixelAt(picture, x, y);
            // Alpha must come through exactly, as x*50 + y.
            EXPECT_EQ(got.a, x * 50 + y);
            EXPECT_NEAR(got.r, expected.r, 1);
            EXPECT_NEAR(got.g, expected.g, 1);
            EXPECT_NEAR(got.b, expected.b, 1);
        }
    }
}

// A 4 by 4 palette picture whose index is its column, with index 3 marked transparent.
TEST(ColourConversionPixels, PalettePictureIsConvertedInFullColour) {
    CFreeImageBitmap picture = MakePalettized(
        4, 4, [](unsigned x, unsigned) { return std::uint8_t(x); }, 3);
    // The colour of index 0 in 32 bits is taken before the conversion changes the picture.
    const Rgba first = PixelAt(characters::To32Bits(picture), 0, 0);
    const std::vector<unsigned char> profile = MakeProfile(displayP3);
    characters::ConvertToSrgb(picture, profile);
    // The conversion leaves a 32-bit picture, so the palette's transparency becomes alpha.
    EXPECT_EQ(picture.GetBPP(), 32u) << "its transparency kept as alpha";
    const Rgba expected = ReferenceSrgb(displayP3, first);
    const Rgba got = PixelAt(picture, 0, 0);
    EXPECT_NEAR(got.r, expected.r, 1);
    EXPECT_NEAR(got.g, expected.g, 1);
    EXPECT_NEAR(got.b, expected.b, 1);
    // Column 3 uses the transparent index, so its alpha stays 0 after the conversion.
    EXPECT_EQ(PixelAt(picture, 3, 0).a, 0);
}

TEST(ColourConversionPixels, CancelStopsIt) {
    CFreeImageBitmap picture = MakePatches(16, 24);
    characters::CCancelFlag cancel;
    // The flag is set before the call, so the conversion must throw CCancelled instead of
    // finishing.
    cancel.Cancel();
    EXPECT_THROW(characters::ConvertToSrgb(picture, MakeProfile(displayP3), &cancel),
                 characters::CCancelled);
}

} // namespace

// The decoders of the formats with libraries of their own (HEIF and AVIF, WebP, TIFF), behind
// the gate, on small samples made by Debian's encoders (tests/data/formats/make-samples.sh) from
// two PNG pictures that sit beside them.
#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/Orientation.h"
#include "characters/pictures/PictureFile.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"
#include "support/BuildPaths.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <boost/filesystem/path.hpp>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

using characters::CFreeImageBitmap;
using characters::CPictureRefusal;
using characters::PictureFormat;
using characters::PictureHeader;
using picture_making::PixelAt;
using picture_making::Rgba;
using testing_support::ScratchFolder;

namespace {

std::wstring Sample(const char* name) {
    return (boost::filesystem::path(build_paths::FormatSamples()) / name).wstring();
}

std::string SampleBytes(const char* name) {
    return testing_support::ReadFileBytes(boost::filesystem::path(build_paths::FormatSamples()) /
                                          name);
}

// Decoded the way a picture the user picks is: the start, then the rest, then the decoder.
CFreeImageBitmap DecodePicked(const std::wstring& path,
                              const characters::CCancelFlag* cancel = nullptr) {
    characters::CPictureFile file(path);
    file.ReadRest(cancel);
    return CFreeImageBitmap(file, cancel);
}

// The largest difference of any channel between the two pictures, of the same size; colour is
// compared only where both are opaque enough to show it, and away from the edges between the
// sample's quadrants, which lossy coding blurs.
int LargestDifference(const CFreeImageBitmap& a, const CFreeImageBitmap& b) {
    const auto nearMiddle = [](unsigned at, unsigned size) {
        return at + 3 > size / 2 && at < size / 2 + 3;
    };
    int largest = 0;
    for (unsigned y = 0; y < a.GetHeight(); ++y) {
        for (unsigned x = 0; x < a.GetWidth(); ++x) {
            if (nearMiddle(x, a.GetWidth()) || nearMiddle(y, a.GetHeight()))
                continue;
            const Rgba p = PixelAt(a, x, y);
            const Rgba q = PixelAt(b, x, y);
            largest = std::max(largest, std::abs(p.a - q.a));
            if (p.a >= 64 && q.a >= 64)
                largest = std::max(
                    {largest, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    }
    return largest;
}

struct DecodeCase {
    const char* label;
    const char* file;
    PictureFormat format;
    const char* madeFrom; // the PNG picture the sample was encoded from
    unsigned bitsPerPixel;
    int tolerance; // 0 for lossless
};

class PictureDecoders : public testing::TestWithParam<DecodeCase> {};

// The gate and the decoder agree on the picture, and it comes out as the encoder was given it:
// alpha where there was alpha, 8 bits from 16 or 10, the first page or frame of several.
TEST_P(PictureDecoders, DecodeToThePictureTheyWereMadeFrom) {
    const DecodeCase& c = GetParam();
    const PictureHeader header = characters::CheckPicture(Sample(c.file));
    EXPECT_EQ(header.format, c.format);
    EXPECT_EQ(header.width, 32u);
    EXPECT_EQ(header.height, 24u);
    const CFreeImageBitmap expected = picture_making::Decode(SampleBytes(c.madeFrom));
    for (const CFreeImageBitmap& decoded :
         {CFreeImageBitmap(Sample(c.file)), DecodePicked(Sample(c.file))}) {
        ASSERT_EQ(decoded.GetWidth(), 32u);
        ASSERT_EQ(decoded.GetHeight(), 24u);
        EXPECT_EQ(decoded.GetBPP(), c.bitsPerPixel);
        EXPECT_LE(LargestDifference(decoded, expected), c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, PictureDecoders,
    testing::Values(
        DecodeCase{"WebpLossy", "lossy.webp", PictureFormat::webp, "quadrants.png", 24, 24},
        DecodeCase{"WebpLosslessAlpha", "alpha.webp", PictureFormat::webp, "alpha.png", 32, 0},
        DecodeCase{"WebpAnimationFirstFrame", "animated.webp", PictureFormat::webp, "quadrants.png",
                   24, 0},
        DecodeCase{"Tiff", "rgb.tif", PictureFormat::tiff, "quadrants.png", 24, 0},
        // Alpha comes premultiplied from the library: colour is as exact as alpha allows.
        DecodeCase{"TiffAlpha", "alpha.tif", PictureFormat::tiff, "alpha.png", 32, 2},
        DecodeCase{"Tiff16Bits", "deep.tif", PictureFormat::tiff, "quadrants.png", 24, 0},
        DecodeCase{"TiffFirstPage", "pages.tif", PictureFormat::tiff, "quadrants.png", 24, 0},
        DecodeCase{"Heic", "rgb.heic", PictureFormat::heif, "quadrants.png", 24, 24},
        DecodeCase{"HeicAlpha", "alpha.heic", PictureFormat::heif, "alpha.png", 32, 24},
        DecodeCase{"Avif10Bits", "deep.avif", PictureFormat::avif, "quadrants.png", 24, 24},
        DecodeCase{"Avif", "rgb.avif", PictureFormat::avif, "quadrants.png", 24, 24}),
    [](const testing::TestParamInfo<DecodeCase>& test) { return std::string(test.param.label); });

struct TurnCase {
    const char* label;
    const char* file;
    std::uint16_t orientation; // the turn, as Exif gives it, that makes the sample upright
    std::uint16_t inHeader;    // what the gate leaves to the decoder's caller: none for HEIF
};

class PictureDecodersTurn : public testing::TestWithParam<TurnCase> {};

// Each format's note of how the picture is turned is honoured once: the picture comes out as the
// same turn of the picture it was made from does, and the gate's size is the decoded one.
TEST_P(PictureDecodersTurn, ComesOutUpright) {
    const TurnCase& c = GetParam();
    const PictureHeader header = characters::CheckPicture(Sample(c.file));
    EXPECT_EQ(header.orientation, c.inHeader);
    const CFreeImageBitmap decoded = DecodePicked(Sample(c.file));
    const CFreeImageBitmap expected = characters::TurnUpright(
        picture_making::Decode(SampleBytes("quadrants.png")), c.orientation);
    ASSERT_EQ(decoded.GetWidth(), expected.GetWidth());
    ASSERT_EQ(decoded.GetHeight(), expected.GetHeight());
    EXPECT_EQ(std::uint64_t{decoded.GetWidth()}, header.Turned() ? header.height : header.width);
    EXPECT_LE(LargestDifference(decoded, expected), 24);
}

INSTANTIATE_TEST_SUITE_P(Samples, PictureDecodersTurn,
                         testing::Values(TurnCase{"WebpExif", "orientation6.webp", 6, 6},
                                         TurnCase{"TiffTag", "orientation6.tif", 6, 6},
                                         // A quarter turn anticlockwise.
                                         TurnCase{"AvifRotation", "irot1.avif", 8, 1},
                                         TurnCase{"AvifMirror", "imir1.avif", 2, 1}),
                         [](const testing::TestParamInfo<TurnCase>& test) {
                             return std::string(test.param.label);
                         });

// Every turn and mirror of the orientation scale, by where a pixel of each corner lands.
TEST(TurnUpright, MovesEachCornerWhereItsOrientationSays) {
    // top left, top right, bottom left, bottom right of the upright picture, as stored
    const Rgba red{.r = 255}, green{.g = 255}, blue{.b = 255}, white{.r = 255, .g = 255, .b = 255};
    const CFreeImageBitmap stored =
        picture_making::MakePicture(3, 2, 24, [&](unsigned x, unsigned y) {
            return x == 0 ? (y == 0 ? red : blue) : x == 2 ? (y == 0 ? green : white) : Rgba{};
        });
    struct Corners {
        std::uint16_t orientation;
        Rgba topLeft, topRight, bottomLeft;
    };
    for (const Corners& c : {Corners{1, red, green, blue}, Corners{2, green, red, white},
                             Corners{3, white, blue, green}, Corners{4, blue, white, red},
                             Corners{5, red, blue, green}, Corners{6, blue, red, white},
                             Corners{7, white, green, blue}, Corners{8, green, white, red}}) {
        const CFreeImageBitmap upright = characters::TurnUpright(stored, c.orientation);
        const unsigned right = upright.GetWidth() - 1;
        const unsigned bottom = upright.GetHeight() - 1;
        EXPECT_EQ(upright.GetWidth(), c.orientation >= 5 ? 2u : 3u) << c.orientation;
        EXPECT_EQ(PixelAt(upright, 0, 0), c.topLeft) << c.orientation;
        EXPECT_EQ(PixelAt(upright, right, 0), c.topRight) << c.orientation;
        EXPECT_EQ(PixelAt(upright, 0, bottom), c.bottomLeft) << c.orientation;
    }
}

// A grid of tiles is one picture of the grid's size, the tiles where they belong.
TEST(PictureDecodersGrid, PutsTheTilesTogether) {
    const PictureHeader header = characters::CheckPicture(Sample("grid.avif"));
    EXPECT_EQ(header.width, 128u);
    EXPECT_EQ(header.height, 128u);
    const CFreeImageBitmap decoded = DecodePicked(Sample("grid.avif"));
    ASSERT_EQ(decoded.GetWidth(), 128u);
    ASSERT_EQ(decoded.GetHeight(), 128u);
    const CFreeImageBitmap expected = picture_making::Decode(SampleBytes("quadrants.png"));
    for (const auto& [x, y] : {std::pair{16u, 16u}, {96u, 16u}, {16u, 96u}, {96u, 96u}}) {
        const Rgba got = PixelAt(decoded, x, y);
        const Rgba want = PixelAt(expected, x / 4, y * 24 / 128);
        EXPECT_NEAR(got.r, want.r, 24) << x << "," << y;
        EXPECT_NEAR(got.g, want.g, 24) << x << "," << y;
        EXPECT_NEAR(got.b, want.b, 24) << x << "," << y;
    }
}

TEST(PictureDecodersFrames, AnimatedWebpCountsItsFrames) {
    EXPECT_EQ(characters::CheckPicture(Sample("animated.webp")).frames, 2u);
    EXPECT_EQ(characters::CheckPicture(Sample("lossy.webp")).frames, 1u);
}

struct ProfileCase {
    const char* label;
    const char* file;
    bool givenProfile; // the sample carries profile.icc; else whether one is made from nclx
    bool made;
};

class PictureDecodersProfile : public testing::TestWithParam<ProfileCase> {};

// The colour profile goes with the pixels: as the file has it, made from primaries and transfer
// where the file has only those, none where they say sRGB.
TEST_P(PictureDecodersProfile, TravelsWithThePicture) {
    const ProfileCase& c = GetParam();
    const CFreeImageBitmap decoded = DecodePicked(Sample(c.file));
    const std::span<const unsigned char> profile = decoded.GetIccProfile();
    if (c.givenProfile)
        EXPECT_EQ(std::string(profile.begin(), profile.end()), SampleBytes("profile.icc"));
    else if (c.made)
        EXPECT_GT(profile.size(), 128u) << "an ICC header and tags";
    else
        EXPECT_TRUE(profile.empty());
}

INSTANTIATE_TEST_SUITE_P(Samples, PictureDecodersProfile,
                         testing::Values(ProfileCase{"Webp", "icc.webp", true, false},
                                         ProfileCase{"Tiff", "icc.tif", true, false},
                                         ProfileCase{"Avif", "icc.avif", true, false},
                                         ProfileCase{"AvifBt2020", "bt2020.avif", false, true},
                                         ProfileCase{"AvifSrgb", "rgb.avif", false, false},
                                         ProfileCase{"HeicSrgb", "rgb.heic", false, false},
                                         ProfileCase{"WebpNone", "lossy.webp", false, false}),
                         [](const testing::TestParamInfo<ProfileCase>& test) {
                             return std::string(test.param.label);
                         });

std::string Le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// The sample with its image spatial extent (the primary image's size) replaced.
std::string WithExtent(std::string heif, std::uint32_t width, std::uint32_t height) {
    const std::size_t ispe = heif.find("ispe");
    if (ispe == std::string::npos)
        throw std::runtime_error("no ispe in the sample");
    heif.replace(ispe + 8, 8, Be32(width) + Be32(height));
    return heif;
}

struct RefusedCase {
    const char* label;
    std::string bytes;
    CPictureRefusal::Kind kind;
};

class PictureDecodersRefuse : public testing::TestWithParam<RefusedCase> {};

// A declared size beyond the limit is refused before any decoder runs (a decoder would first
// try to allocate it), and a file cut short is refused rather than decoded with holes.
TEST_P(PictureDecodersRefuse, BadFilesWithTheirReason) {
    ScratchFolder folder;
    const std::wstring path = folder.WriteFile(L"picture", GetParam().bytes);
    const auto kindOf = [](const auto& attempt) {
        try {
            attempt();
        } catch (const CPictureRefusal& refusal) {
            return refusal.GetKind();
        }
        ADD_FAILURE() << "let through";
        return CPictureRefusal::Kind::notAPicture;
    };
    EXPECT_EQ(kindOf([&] { CFreeImageBitmap picture(path); }), GetParam().kind);
    EXPECT_EQ(kindOf([&] { DecodePicked(path); }), GetParam().kind);
}

// The first three quarters of the sample.
std::string Cut(const char* sample) {
    const std::string bytes = SampleBytes(sample);
    return bytes.substr(0, bytes.size() * 3 / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Crafted, PictureDecodersRefuse,
    testing::Values(RefusedCase{"WebpCanvasTooLarge",
                                "RIFF" + Le32(4 + 18) + "WEBPVP8X" + Le32(10) +
                                    std::string("\0\0\0\0\xFF\x3F\0\xFF\x3F\0", 10),
                                CPictureRefusal::Kind::tooLarge},
                    RefusedCase{"TiffTooLarge",
                                std::string("II*\0\x08\0\0\0\x02\0", 10) +
                                    std::string("\0\1\4\0", 4) + Le32(1) + Le32(20000) +
                                    std::string("\1\1\4\0", 4) + Le32(1) + Le32(20000) + Le32(0),
                                CPictureRefusal::Kind::tooLarge},
                    RefusedCase{"HeifTooLarge", WithExtent(SampleBytes("rgb.heic"), 20000, 20000),
                                CPictureRefusal::Kind::tooLarge},
                    RefusedCase{"WebpCut", Cut("lossy.webp"), CPictureRefusal::Kind::endsEarly},
                    RefusedCase{"WebpAnimationCut", Cut("animated.webp"),
                                CPictureRefusal::Kind::endsEarly},
                    RefusedCase{"TiffCut", Cut("rgb.tif"), CPictureRefusal::Kind::endsEarly},
                    RefusedCase{"HeicCut", Cut("rgb.heic"), CPictureRefusal::Kind::endsEarly},
                    RefusedCase{"AvifCut", Cut("rgb.avif"), CPictureRefusal::Kind::endsEarly}),
    [](const testing::TestParamInfo<RefusedCase>& test) { return std::string(test.param.label); });

// A cancel set before decoding stops every decoder, from the file and from its bytes.
TEST(PictureDecodersCancel, StopsEachDecoder) {
    characters::CCancelFlag cancel;
    cancel.Cancel();
    for (const char* file : {"lossy.webp", "animated.webp", "rgb.tif", "rgb.heic", "rgb.avif"}) {
        characters::CPictureFile picked(Sample(file));
        picked.ReadRest(nullptr);
        EXPECT_THROW(CFreeImageBitmap(picked, &cancel), characters::CCancelled) << file;
        EXPECT_THROW(CFreeImageBitmap(Sample(file), &cancel), characters::CCancelled) << file;
    }
}

} // namespace

/*
 * Tests of the format sniff: first as a pure function of a byte span, then on files, and last
 * against the gate. The gate is CheckPicture, whose refusal counts as "no format". Each table row
 * flows through one parameterised test: either Sniff on the given bytes, or a scratch file written
 * from the bytes, then GateFormat and ExpectSniffAgreesWithTheGate. The agreement tests hold the
 * sniff to the gate's verdict twice: once reading from the path, and once from at most sniffLength
 * leading bytes. So the sniff must never need more than that many bytes to reach the gate's
 * answer.
 */
#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/FormatSniff.h"
#include "support/BuildPaths.h"
#include "support/PictureMaking.h"
#include "support/ScratchFolder.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using characters::PictureFormat;
using characters::SniffPictureFormat;
using testing_support::ScratchFolder;

namespace {

// Reinterprets the view's characters as the unsigned bytes the sniff takes, without copying. The
// length comes from the view, not a terminator, so the zero bytes inside the sv literals below are
// passed on as data.
std::optional<PictureFormat> Sniff(std::string_view start) {
    return SniffPictureFormat(std::span<const unsigned char>(
        reinterpret_cast<const unsigned char*>(start.data()), start.size()));
}

// One row of the signature table. The name becomes the test's name, so it must be unique and
// usable as an identifier. The format is nullopt where the bytes must be taken for no picture at
// all.
struct SniffCase {
    const char* name;
    std::string_view start;
    std::optional<PictureFormat> format;
};

// Lets gtest print a row by its name when a case fails, instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& out, const SniffCase& c) {
    return out << c.name;
}

class FormatSniff : public testing::TestWithParam<SniffCase> {};

TEST_P(FormatSniff, TellsTheFormatByItsFirstBytes) {
    // Only the bytes in the row are given, so cut-short and empty inputs must yield nullopt rather
    // than a read past the end.
    EXPECT_EQ(Sniff(GetParam().start), GetParam().format);
}

using namespace std::string_view_literals;

// The ftyp rows rely on the box's own length, held in its first four bytes, to bound where
// compatible brands are read. The row's byte count bounds it as well, and which of the two ends
// first decides the CutShort-style rows.
INSTANTIATE_TEST_SUITE_P(
    Signatures, FormatSniff,
    testing::Values(SniffCase{"Jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"sv, PictureFormat::jpeg},
                    SniffCase{"Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"sv, PictureFormat::png},
                    SniffCase{"Bmp", "BM\x36\0\0\0"sv, PictureFormat::bmp},
                    SniffCase{"Gif87", "GIF87a\x10\0"sv, PictureFormat::gif},
                    SniffCase{"Gif89", "GIF89a\x10\0"sv, PictureFormat::gif},
                    SniffCase{"TiffIntel", "II*\0\x08\0\0\0"sv, PictureFormat::tiff},
                    SniffCase{"TiffMotorola", "MM\0*\0\0\0\x08"sv, PictureFormat::tiff},
                    SniffCase{"WebP", "RIFF\x24\0\0\0WEBPVP8 "sv, PictureFormat::webp},
                    SniffCase{"Heic",
                              "\0\0\0\x18"
                              "ftypheic\0\0\0\0"sv,
                              PictureFormat::heif},
                    SniffCase{"HeifBrand",
                              "\0\0\0\x18"
                              "ftypmif1\0\0\0\0"sv,
                              PictureFormat::heif},
                    SniffCase{"Avif",
                              "\0\0\0\x1C"
                              "ftypavif\0\0\0\0"sv,
                              PictureFormat::avif},
                    // A major brand of the structure or of a profile leaves the format to
                    // the compatible brands.
                    SniffCase{"AvifOfMajorBrandMiaf",
                              "\0\0\0\x20"
                              "ftypmiaf\0\0\0\0miafmif1avifMA1B"sv,
                              PictureFormat::avif},
                    SniffCase{"AvifOfMajorBrandMif1",
                              "\0\0\0\x18"
                              "ftypmif1\0\0\0\0avifmiaf"sv,
                              PictureFormat::avif},
                    SniffCase{"AvifOfAProfileMajorBrand",
                              "\0\0\0\x1C"
                              "ftypMA1B\0\0\0\0miafavifmif1"sv,
                              PictureFormat::avif},
                    SniffCase{"HeifOfMajorBrandMiaf",
                              "\0\0\0\x1C"
                              "ftypmiaf\0\0\0\0miafmif1heic"sv,
                              PictureFormat::heif},
                    SniffCase{"HeifOfNoCodecBrand",
                              "\0\0\0\x18"
                              "ftypmiaf\0\0\0\0miafmif1"sv,
                              PictureFormat::heif},
                    // Only the brands given count: the box goes on past them.
                    SniffCase{"CodecBrandBeyondTheBytesGiven",
                              "\0\0\0\x20"
                              "ftypmiaf\0\0\0\0"sv,
                              std::nullopt},
                    SniffCase{"ProfileBrandsAlone",
                              "\0\0\0\x18"
                              "ftypMA1B\0\0\0\0miafMA1B"sv,
                              std::nullopt},
                    // The brands end where the box does.
                    SniffCase{"CodecBrandAfterTheBox",
                              "\0\0\0\x14"
                              "ftypmiaf\0\0\0\0miaf\0\0\0\x08avif"sv,
                              std::nullopt},
                    // Look-alikes and the rest
                    SniffCase{"WaveIsNoWebP", "RIFF\x24\0\0\0WAVEfmt "sv, std::nullopt},
                    SniffCase{"WebPNameWithoutRiff", "RIFX\x24\0\0\0WEBPVP8 "sv, std::nullopt},
                    SniffCase{"QuickTimeIsNoHeif",
                              "\0\0\0\x14"
                              "ftypqt  \0\0\0\0"sv,
                              std::nullopt},
                    SniffCase{"GifOfAnotherVersion", "GIF88a\x10\0"sv, std::nullopt},
                    SniffCase{"CutShort", "\x89PN"sv, std::nullopt},
                    SniffCase{"Text", "[Poses]\r\nwalk.png"sv, std::nullopt},
                    SniffCase{"Empty", ""sv, std::nullopt}),
    [](const testing::TestParamInfo<SniffCase>& row) { return std::string(row.param.name); });

TEST(FormatSniffFiles, ReadsOnlyTheStartOfRegularFiles) {
    // Each file is written into the scratch folder and sniffed through the path overload rather
    // than the span one.
    const ScratchFolder folder;
    // The signature is all it looks at: the rest is no GIF at all.
    EXPECT_EQ(SniffPictureFormat(folder.WriteFile(L"a.gif", "GIF89a and then nothing of a GIF")),
              PictureFormat::gif);
    // A single byte matches no signature, so the path overload returns nullopt here rather than
    // throwing.
    EXPECT_EQ(SniffPictureFormat(folder.WriteFile(L"short.jpg", "\xFF")), std::nullopt);
    // A folder and a missing path must both come back as nullopt, not as an exception. An
    // exception escaping here would fail the test.
    EXPECT_EQ(SniffPictureFormat(folder.WidePath()), std::nullopt) << "a folder";
    EXPECT_EQ(SniffPictureFormat(folder / L"missing.png"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The sniff and the gate

std::string SampleBytes(const char* name) {
    // Reads the whole sample. Callers that need only the start cut it down themselves.
    return testing_support::ReadFileBytes(boost::filesystem::path(build_paths::FormatSamples()) /
                                          name);
}

// The format the gate lets the file through as; empty when it refuses the file.
std::optional<PictureFormat> GateFormat(const std::wstring& path) {
    // Only a refusal is turned into nullopt. Any other exception escapes and fails the test, so a
    // gate crash can't pass as a refused file.
    try {
        return characters::CheckPicture(path).format;
    } catch (const characters::CPictureRefusal&) {
        return std::nullopt;
    }
}

// The sniff of the file, from its path and from its first sniffLength bytes, against the gate's
// format.
void ExpectSniffAgreesWithTheGate(const std::wstring& path, const std::string& bytes) {
    // The gate's verdict is computed once and is the expected value for both sniffs below.
    const std::optional<PictureFormat> gate = GateFormat(path);
    EXPECT_EQ(SniffPictureFormat(path), gate);
    // substr clamps to the string's size, so a file shorter than sniffLength is passed whole. A
    // longer one is cut, which checks that the leading bytes alone give the gate's answer.
    EXPECT_EQ(Sniff(std::string_view(bytes).substr(0, characters::sniffLength)), gate);
}

// Every sample of the formats read, the multi-page TIFF among them; the profile and the script
// beside them are no pictures to either.
TEST(FormatSniffAgreement, OnEverySample) {
    // Directory order is unspecified, so no assertion may depend on it. SCOPED_TRACE tags every
    // failure with the sample's file name.
    for (const auto& entry : boost::filesystem::directory_iterator(build_paths::FormatSamples())) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::wstring path = entry.path().wstring();
        const std::string extension = entry.path().extension().string();
        // Only .icc and .sh entries are expected to be refused. Any other file placed among the
        // samples must be a picture the gate accepts, or this line fails.
        EXPECT_EQ(GateFormat(path).has_value(), extension != ".icc" && extension != ".sh");
        // The whole file is read, and ExpectSniffAgreesWithTheGate cuts it to sniffLength for the
        // span check.
        ExpectSniffAgreesWithTheGate(path, testing_support::ReadFileBytes(entry.path()));
    }
}

// Held by value, unlike SniffCase, because most rows are built at run time by encoders or by
// rewriting samples.
struct AgreementCase {
    const char* label;
    std::string bytes;
    // The same value is expected from the gate and from both sniffs, so a format the gate rejects
    // must also be unknown to the sniff.
    std::optional<PictureFormat> format; // what both make of it; empty when the gate refuses it
};

std::ostream& operator<<(std::ostream& out, const AgreementCase& c) {
    return out << c.label;
}

class FormatSniffAgreement : public testing::TestWithParam<AgreementCase> {};

TEST_P(FormatSniffAgreement, TellsTheFormatTheGateReads) {
    const ScratchFolder folder;
    // The file is written under a name with no extension, whatever the row holds.
    const std::wstring path = folder.WriteFile(L"picture", GetParam().bytes);
    // Checked before the sniffs, so a wrong row expectation shows up as a gate mismatch first.
    EXPECT_EQ(GateFormat(path), GetParam().format);
    ExpectSniffAgreesWithTheGate(path, GetParam().bytes);
}

using picture_making::Encode;
using picture_making::MakeFlat;
using picture_making::WithFileTypeBrands;

std::string Palettized() {
    // A 5 by 4 picture whose index at each pixel is x plus y, encoded as GIF with default flags.
    // Since GIF takes palettized pictures, it goes through MakePalettized rather than MakeFlat
    // like the other encoded rows.
    return Encode(picture_making::MakePalettized(
                      5, 4, [](unsigned x, unsigned y) { return std::uint8_t(x + y); }, -1),
                  FIF_GIF, 0);
}

// A file type box whose one codec brand lies far past the first bytes of the file.
std::vector<std::string> ManyBrandsThenAvif() {
    // Twenty four-byte brands come before avif, so it sits at least 80 bytes into the compatible
    // brand list. Because the agreement check also sniffs only the first sniffLength bytes, that
    // row holds only while sniffLength reaches past this brand.
    std::vector<std::string> brands(20, "mp41");
    brands.push_back("avif");
    return brands;
}

// Ppm, Ico and Targa are encoded successfully by the codec, yet expected as nullopt from gate and
// sniff alike. The sniff must not accept a format just because the codec can write it. FilmBrands
// and ProfileBrandsAlone keep a real AVIF body but expect refusal, so the brands alone decide the
// verdict.
INSTANTIATE_TEST_SUITE_P(
    Files, FormatSniffAgreement,
    testing::Values(
        // Made by the codec's encoders.
        AgreementCase{"Png", Encode(MakeFlat(5, 4, 24), FIF_PNG, 0), PictureFormat::png},
        AgreementCase{"Jpeg", Encode(MakeFlat(5, 4, 24), FIF_JPEG, 0), PictureFormat::jpeg},
        AgreementCase{"Bmp", Encode(MakeFlat(5, 4, 24), FIF_BMP, 0), PictureFormat::bmp},
        AgreementCase{"Gif", Palettized(), PictureFormat::gif},
        AgreementCase{"Tiff", Encode(MakeFlat(5, 4, 24), FIF_TIFF, 0), PictureFormat::tiff},
        AgreementCase{"Webp", Encode(MakeFlat(5, 4, 24), FIF_WEBP, 0), PictureFormat::webp},
        AgreementCase{"Ppm", Encode(MakeFlat(5, 4, 24), FIF_PPMRAW, 0), std::nullopt},
        AgreementCase{"Ico", Encode(MakeFlat(16, 16, 24), FIF_ICO, 0), std::nullopt},
        AgreementCase{"Targa", Encode(MakeFlat(5, 4, 24), FIF_TARGA, 0), std::nullopt},
        // The samples with the brands other writers give them: a major brand of the structure
        // or of a profile, the codec named only among the compatible brands.
        AgreementCase{
            "AvifOfMajorBrandMiaf",
            WithFileTypeBrands(SampleBytes("rgb.avif"), "miaf", {"avif", "mif1", "miaf", "MA1A"}),
            PictureFormat::avif},
        AgreementCase{
            "AvifOfMajorBrandMif1",
            WithFileTypeBrands(SampleBytes("rgb.avif"), "mif1", {"mif1", "miaf", "MA1A", "avif"}),
            PictureFormat::avif},
        AgreementCase{
            "AvifSequenceOfMajorBrandMsf1",
            WithFileTypeBrands(SampleBytes("rgb.avif"), "msf1", {"msf1", "miaf", "MA1B", "avis"}),
            PictureFormat::avif},
        AgreementCase{
            "AvifOfAProfileMajorBrand",
            WithFileTypeBrands(SampleBytes("rgb.avif"), "MA1B", {"MA1B", "miaf", "mif1", "avif"}),
            PictureFormat::avif},
        AgreementCase{"AvifBrandFarIntoTheBox",
                      WithFileTypeBrands(SampleBytes("rgb.avif"), "miaf", ManyBrandsThenAvif()),
                      PictureFormat::avif},
        AgreementCase{"HeicOfMajorBrandMif1",
                      WithFileTypeBrands(SampleBytes("rgb.heic"), "mif1", {"mif1", "heic", "miaf"}),
                      PictureFormat::heif},
        AgreementCase{"HeicOfMajorBrandMiaf",
                      WithFileTypeBrands(SampleBytes("rgb.heic"), "miaf", {"miaf", "mif1", "heic"}),
                      PictureFormat::heif},
        AgreementCase{"HeifOfNoCodecBrand",
                      WithFileTypeBrands(SampleBytes("rgb.heic"), "miaf", {"miaf", "mif1"}),
                      PictureFormat::heif},
        AgreementCase{"ProfileBrandsAlone",
                      WithFileTypeBrands(SampleBytes("rgb.avif"), "MA1B", {"MA1B", "miaf"}),
                      std::nullopt},
        AgreementCase{"FilmBrands",
                      WithFileTypeBrands(SampleBytes("rgb.avif"), "mp42", {"isom", "mp41"}),
                      std::nullopt}),
    [](const testing::TestParamInfo<AgreementCase>& row) { return std::string(row.param.label); });

} // namespace

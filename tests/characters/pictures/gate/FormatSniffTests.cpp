#include "characters/pictures/gate/FormatSniff.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

using characters::PictureFormat;
using characters::SniffPictureFormat;
using testing_support::ScratchFolder;

namespace {

std::optional<PictureFormat> Sniff(std::string_view start) {
    return SniffPictureFormat(std::span<const unsigned char>(
        reinterpret_cast<const unsigned char*>(start.data()), start.size()));
}

struct SniffCase {
    const char* name;
    std::string_view start;
    std::optional<PictureFormat> format;
};

std::ostream& operator<<(std::ostream& out, const SniffCase& c) {
    return out << c.name;
}

class FormatSniff : public testing::TestWithParam<SniffCase> {};

TEST_P(FormatSniff, TellsTheFormatByItsFirstBytes) {
    EXPECT_EQ(Sniff(GetParam().start), GetParam().format);
}

using namespace std::string_view_literals;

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
    const ScratchFolder folder;
    // The signature is all it looks at: the rest is no GIF at all.
    EXPECT_EQ(SniffPictureFormat(folder.WriteFile(L"a.gif", "GIF89a and then nothing of a GIF")),
              PictureFormat::gif);
    EXPECT_EQ(SniffPictureFormat(folder.WriteFile(L"short.jpg", "\xFF")), std::nullopt);
    EXPECT_EQ(SniffPictureFormat(folder.WidePath()), std::nullopt) << "a folder";
    EXPECT_EQ(SniffPictureFormat(folder / L"missing.png"), std::nullopt);
}

} // namespace

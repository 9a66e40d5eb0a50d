#include "characters/pictures/gate/Signatures.h"

#include "characters/files/Filesystem.h"
#include "characters/pictures/gate/FormatReaders.h"

#include <algorithm>
#include <array>
#include <boost/filesystem/operations.hpp>
#include <fstream>

namespace characters::gate {

namespace {

using namespace std::string_view_literals;

// Every signature the gate knows: first those of the formats it reads, then those of picture
// formats people may well pick that the program does not read, for the refusal to name them. A
// HEIF or AVIF file is an ISO file, told by its file type box, whose brands say which it is.
constexpr auto signatures = std::to_array<Signature>({
    {.bytes = "\xFF\xD8"sv, .mask = "", .read = Signed::jpeg, .name = "JPEG"},
    {.bytes = "\x89PNG\r\n\x1A\n"sv, .mask = "", .read = Signed::png, .name = "PNG"},
    {.bytes = "BM"sv, .mask = "", .read = Signed::bmp, .name = "BMP"},
    {.bytes = "GIF87a"sv, .mask = "", .read = Signed::gif, .name = "GIF"},
    {.bytes = "GIF89a"sv, .mask = "", .read = Signed::gif, .name = "GIF"},
    {.bytes = "II*\0"sv, .mask = "", .read = Signed::tiff, .name = "TIFF"},
    {.bytes = "MM\0*"sv, .mask = "", .read = Signed::tiff, .name = "TIFF"},
    // The length of the RIFF form stands between the two names.
    {.bytes = "RIFF\0\0\0\0WEBP"sv, .mask = "xxxx....xxxx", .read = Signed::webp, .name = "WebP"},
    // The box's length, then its type.
    {.bytes = "\0\0\0\0ftyp"sv, .mask = "....xxxx", .read = Signed::isoFile, .name = "HEIF/AVIF"},
    {.bytes = "II+\0"sv, .mask = "", .read = std::nullopt, .name = "BigTIFF"},
    {.bytes = "MM\0+"sv, .mask = "", .read = std::nullopt, .name = "BigTIFF"},
    {.bytes = "8BPS"sv, .mask = "", .read = std::nullopt, .name = "PSD"},
    {.bytes = "gimp xcf"sv, .mask = "", .read = std::nullopt, .name = "XCF"},
    {.bytes = "\0\0\0\x0CjP  \r\n\x87\n"sv, .mask = "", .read = std::nullopt, .name = "JPEG 2000"},
    {.bytes = "\xFF\x4F\xFF\x51"sv, .mask = "", .read = std::nullopt, .name = "JPEG 2000"},
    {.bytes = "\xFF\x0A"sv, .mask = "", .read = std::nullopt, .name = "JPEG XL"},
    {.bytes = "\0\0\0\x0CJXL \r\n\x87\n"sv, .mask = "", .read = std::nullopt, .name = "JPEG XL"},
    {.bytes = "\x76\x2F\x31\x01"sv, .mask = "", .read = std::nullopt, .name = "OpenEXR"},
    {.bytes = "#?RADIANCE"sv, .mask = "", .read = std::nullopt, .name = "Radiance HDR"},
    {.bytes = "DDS "sv, .mask = "", .read = std::nullopt, .name = "DDS"},
    {.bytes = "qoif"sv, .mask = "", .read = std::nullopt, .name = "QOI"},
    {.bytes = "\0\0\1\0"sv, .mask = "", .read = std::nullopt, .name = "ICO"},
    {.bytes = "\0\0\2\0"sv, .mask = "", .read = std::nullopt, .name = "CUR"},
    {.bytes = "\x0A\x05\x01"sv, .mask = "", .read = std::nullopt, .name = "PCX"},
});

bool Holds(std::string_view start, const Signature& signature) {
    if (start.size() < signature.bytes.size())
        return false;
    for (std::size_t i = 0; i < signature.bytes.size(); ++i) {
        if (start[i] != signature.bytes[i] && (signature.mask.empty() || signature.mask[i] != '.'))
            return false;
    }
    return true;
}

// A signature's worth of bytes: the longest above, and room for the major brand and minor
// version of an ISO file, with more to spare.
constexpr std::size_t signatureLength = 64;

// Brands that name the codec of the pictures: HEVC's make HEIF, AV1's make AVIF. Every other
// brand leaves the codec open: the brands of the image structure (mif1, msf1, miaf) and those of
// profiles (MA1B, MA1A) stand in AVIF and HEIF files alike.
constexpr std::array<std::string_view, 5> hevcBrands{"heic", "heix", "hevc", "heim", "heis"};
constexpr std::array<std::string_view, 2> av1Brands{"avif", "avis"};
// The structure of still images and of image sequences: a file that names no codec but one of
// these is taken for HEIF, and its library finds out whether it has a decoder for it.
constexpr std::array<std::string_view, 2> structureBrands{"mif1", "msf1"};

// The length an ISO file's first box gives itself.
std::uint32_t BoxLength(std::string_view start) {
    return BigEndian32(reinterpret_cast<const unsigned char*>(start.data()));
}

template <std::size_t count>
bool IsAmong(std::string_view brand, const std::array<std::string_view, count>& brands) {
    return std::find(brands.begin(), brands.end(), brand) != brands.end();
}

std::optional<PictureFormat> CodecFormat(std::string_view brand) {
    if (IsAmong(brand, av1Brands))
        return PictureFormat::avif;
    if (IsAmong(brand, hevcBrands))
        return PictureFormat::heif;
    return std::nullopt;
}

} // namespace

const Signature* ReadFormatSignature(std::string_view start) {
    const auto found = std::find_if(signatures.begin(), signatures.end(),
                                    [start](const auto& s) { return s.read && Holds(start, s); });
    return found != signatures.end() ? &*found : nullptr;
}

std::optional<std::string> UnreadFormatName(std::string_view start) {
    for (const Signature& signature : signatures) {
        if (!signature.read && Holds(start, signature))
            return signature.name;
    }
    // The portable any-map family: "P1" to "P7" and a blank.
    if (start.size() >= 3 && start[0] == 'P' && start[1] >= '1' && start[1] <= '7' &&
        (start[2] == ' ' || start[2] == '\t' || start[2] == '\r' || start[2] == '\n')) {
        static constexpr std::array<const char*, 7> names{"PBM", "PGM", "PPM", "PBM",
                                                          "PGM", "PPM", "PAM"};
        return names[static_cast<std::size_t>(start[1] - '1')];
    }
    return std::nullopt;
}

// The major brand names the codec where it can. Where it names only the structure or a profile,
// the compatible brands tell: AVIF when any of them names it (such files carry mif1 too, and a
// HEVC brand beside AV1's does not make a HEIF), else HEIF when one names HEVC or the structure.
std::optional<PictureFormat> BrandFormat(std::span<const unsigned char> brands) {
    if (brands.size() < 8)
        return std::nullopt;
    const auto brandAt = [brands](std::size_t offset) {
        return AsChars(brands.subspan(offset, 4));
    };
    if (const std::optional<PictureFormat> major = CodecFormat(brandAt(0)))
        return major;
    std::optional<PictureFormat> found;
    bool structured = IsAmong(brandAt(0), structureBrands);
    for (std::size_t offset = 8; offset + 4 <= brands.size(); offset += 4) {
        const std::optional<PictureFormat> codec = CodecFormat(brandAt(offset));
        if (codec == PictureFormat::avif)
            return codec;
        if (codec)
            found = codec;
        structured = structured || IsAmong(brandAt(offset), structureBrands);
    }
    if (!found && structured)
        found = PictureFormat::heif;
    return found;
}

std::optional<PictureFormat> FormatOfStart(std::string_view start) {
    const Signature* signature = ReadFormatSignature(start);
    if (signature == nullptr)
        return std::nullopt;
    switch (*signature->read) {
    case Signed::jpeg:
        return PictureFormat::jpeg;
    case Signed::png:
        return PictureFormat::png;
    case Signed::bmp:
        return PictureFormat::bmp;
    case Signed::gif:
        return PictureFormat::gif;
    case Signed::tiff:
        return PictureFormat::tiff;
    case Signed::webp:
        return PictureFormat::webp;
    case Signed::isoFile:
        break;
    }
    // The box's own length (4) and type (4), then its brands.
    const std::uint32_t box = BoxLength(start);
    const std::size_t end = std::min<std::size_t>(start.size(), std::min(box, maxFileTypeBox));
    if (end <= 8)
        return std::nullopt;
    return BrandFormat({reinterpret_cast<const unsigned char*>(start.data()) + 8, end - 8});
}

std::size_t StartLength(std::string_view start) {
    const Signature* signature = ReadFormatSignature(start);
    if (signature == nullptr || signature->read != Signed::isoFile)
        return signatureLength;
    return std::max<std::size_t>(signatureLength, std::min(BoxLength(start), maxFileTypeBox));
}

std::string FileStart(const std::wstring& path) {
    // Opening a pipe or a device could wait forever, and none of them holds a picture.
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(boost::filesystem::status(ToPath(path), error)))
        return {};
    std::ifstream file(NativePath(path), std::ios::binary);
    std::string bytes(signatureLength, '\0');
    file.read(bytes.data(), std::ssize(bytes));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    if (const std::size_t length = StartLength(bytes); length > bytes.size() && file) {
        const std::size_t have = bytes.size();
        bytes.resize(length);
        file.read(&bytes[have], static_cast<std::streamsize>(length - have));
        bytes.resize(have + static_cast<std::size_t>(file.gcount()));
    }
    return bytes;
}

} // namespace characters::gate

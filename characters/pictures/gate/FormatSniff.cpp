#include "characters/pictures/gate/FormatSniff.h"

#include "characters/files/Filesystem.h"

#include <array>
#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <string_view>

namespace characters {

namespace {

struct Signature {
    std::size_t offset;
    std::string_view bytes;
    PictureFormat format;
};

// A HEIF file names its kind in the brand of its first box; AVIF is HEIF with another codec.
constexpr std::array<Signature, 20> signatures{{
    {0, std::string_view("\xFF\xD8", 2), PictureFormat::jpeg},
    {0, "\x89PNG\r\n\x1A\n", PictureFormat::png},
    {0, "BM", PictureFormat::bmp},
    {0, "GIF87a", PictureFormat::gif},
    {0, "GIF89a", PictureFormat::gif},
    {0, std::string_view("II*\0", 4), PictureFormat::tiff},
    {0, std::string_view("MM\0*", 4), PictureFormat::tiff},
    {4, "ftypavif", PictureFormat::avif},
    {4, "ftypavis", PictureFormat::avif},
    {4, "ftypheic", PictureFormat::heif},
    {4, "ftypheix", PictureFormat::heif},
    {4, "ftypheim", PictureFormat::heif},
    {4, "ftypheis", PictureFormat::heif},
    {4, "ftyphevc", PictureFormat::heif},
    {4, "ftyphevx", PictureFormat::heif},
    {4, "ftyphevm", PictureFormat::heif},
    {4, "ftyphevs", PictureFormat::heif},
    {4, "ftypmif1", PictureFormat::heif},
    {4, "ftypmsf1", PictureFormat::heif},
    {8, "WEBP", PictureFormat::webp},
}};

bool Holds(std::string_view start, const Signature& signature) {
    return start.size() >= signature.offset + signature.bytes.size() &&
           start.substr(signature.offset, signature.bytes.size()) == signature.bytes;
}

} // namespace

std::optional<PictureFormat> SniffPictureFormat(std::span<const unsigned char> start) {
    const std::string_view text(reinterpret_cast<const char*>(start.data()), start.size());
    for (const Signature& signature : signatures) {
        // WebP lies in a RIFF container, whose length stands between the two names.
        if (Holds(text, signature) &&
            (signature.format != PictureFormat::webp || text.starts_with("RIFF")))
            return signature.format;
    }
    return std::nullopt;
}

std::optional<PictureFormat> SniffPictureFormat(const std::wstring& path) {
    // Opening a pipe or a device could wait forever, and none of them holds a picture.
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(boost::filesystem::status(ToPath(path), error)))
        return std::nullopt;
    std::ifstream file(NativePath(path), std::ios::binary);
    std::array<unsigned char, sniffLength> bytes{};
    file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    return SniffPictureFormat(
        std::span<const unsigned char>(bytes.data(), static_cast<std::size_t>(file.gcount())));
}

} // namespace characters

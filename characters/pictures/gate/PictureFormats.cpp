/*
 * Each of the three entry points gives ReadHeader a CHeaderReader: over a stream, over a regular
 * file opened as a stream, or over bytes in memory. ReadHeader looks at the start to choose the
 * format's reader, which goes on from just past the signature. The stream form turns a stream's
 * failure exception into no header. Beside these sit the JPEG scan limit and the format names.
 */
#include "characters/pictures/gate/PictureFormats.h"

#include "characters/files/Filesystem.h"
#include "characters/pictures/gate/FormatReaders.h"
#include "characters/pictures/gate/Signatures.h"

#include <algorithm>
#include <array>
#include <boost/filesystem/operations.hpp>
#include <fstream>
#include <ios>

namespace characters {

namespace {

// Hands the file to the reader of the format its signature announces, standing after the
// signature.
std::optional<PictureHeader> ReadHeader(gate::CHeaderReader& reader) {
    // Peek's bytes are valid only up to the next call, and Skip comes next, so the first 16 are
    // copied; any past the input's end stay zero.
    std::array<unsigned char, 16> start{};
    const std::span<const unsigned char> peeked = reader.Peek(start.size());
    std::copy(peeked.begin(), peeked.end(), start.begin());
    const gate::Signature* signature = gate::ReadFormatSignature(gate::AsChars(peeked));
    if (signature == nullptr || !reader.Skip(signature->bytes.size()))
        return std::nullopt;
    switch (*signature->read) {
    case gate::Signed::jpeg:
        return gate::ReadJpeg(reader);
    case gate::Signed::png:
        return gate::ReadPng(reader);
    case gate::Signed::bmp:
        return gate::ReadBmp(reader);
    case gate::Signed::gif:
        return gate::ReadGif(reader);
    case gate::Signed::tiff:
        // True for the big-endian "MM" byte order, false for "II".
        return gate::ReadTiff(reader, start[0] == 'M');
    case gate::Signed::webp:
        // Bytes 4 to 7 of a RIFF file hold the form's length, least significant byte first.
        return gate::ReadWebp(reader, static_cast<std::uint32_t>(gate::LittleEndian32(&start[4])));
    case gate::Signed::isoFile:
        // The first four bytes are the file type box's own size, big-endian.
        return gate::ReadHeif(reader, gate::BigEndian32(start.data()));
    }
    return std::nullopt;
}

} // namespace

std::optional<PictureHeader> ReadPictureHeader(std::istream& input) {
    try {
        gate::CHeaderReader reader(input);
        return ReadHeader(reader);
    } catch (const std::ios_base::failure&) {
        // A stream that raises on a short read has been cut short all the same.
        return std::nullopt;
    }
}

std::optional<PictureHeader> ReadPictureHeader(const std::wstring& path) {
    // Opening a pipe or a device could wait forever, and none of them holds a picture.
    boost::system::error_code error;
    // Given an error code, status reports a missing or unreadable path as not a regular file
    // instead of throwing.
    if (!boost::filesystem::is_regular_file(boost::filesystem::status(ToPath(path), error)))
        return std::nullopt;
    std::ifstream file(NativePath(path), std::ios::binary);
    if (!file)
        return std::nullopt;
    return ReadPictureHeader(file);
}

std::optional<PictureHeader> ReadPictureHeader(std::span<const unsigned char> bytes) {
    gate::CHeaderReader reader(bytes);
    return ReadHeader(reader);
}

std::uint64_t MaxScans(std::uint64_t pixels) noexcept {
    // For example, 1,000,000 pixels give 2,147 by cost, clamped to 256; 2^32 pixels give 0, raised
    // to 1. Zero pixels avoid the division.
    const std::uint64_t byCost = pixels == 0 ? maxJpegScans : maxScanPixels / pixels;
    return std::clamp<std::uint64_t>(byCost, 1, maxJpegScans);
}

const char* FormatName(PictureFormat format) noexcept {
    switch (format) {
    case PictureFormat::jpeg:
        return "jpeg";
    case PictureFormat::png:
        return "png";
    case PictureFormat::bmp:
        return "bmp";
    case PictureFormat::gif:
        return "gif";
    case PictureFormat::heif:
        return "heif";
    case PictureFormat::avif:
        return "avif";
    case PictureFormat::webp:
        return "webp";
    case PictureFormat::tiff:
        return "tiff";
    }
    return "";
}

bool IsPackageFormat(PictureFormat format) noexcept {
    return format == PictureFormat::jpeg || format == PictureFormat::png ||
           format == PictureFormat::bmp || format == PictureFormat::gif;
}

} // namespace characters

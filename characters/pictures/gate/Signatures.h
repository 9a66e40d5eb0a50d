#pragma once

#include "characters/pictures/gate/PictureFormats.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Inside the gate only: what a file's first bytes say it is. The gate's dispatch to its format
// readers, its verdict on a file without a header it reads and SniffPictureFormat all go by these,
// so that what the sniff tells of a file is what the gate reads it as.
namespace characters::gate {

// What a signature of a format the gate reads announces. An ISO file (a file type box first)
// names its format only in its brands (BrandFormat).
enum class Signed { jpeg, png, bmp, gif, tiff, webp, isoFile };

struct Signature {
    std::string_view bytes;
    // Per byte of `bytes`: '.' where the file may hold any byte (a length), anything else where
    // it must hold that byte. Empty when every byte counts.
    std::string_view mask;
    // The format the gate reads; empty for a format it knows only to refuse.
    std::optional<Signed> read;
    // The format's name, which a refusal gives for a format the gate does not read.
    const char* name;
};

// The signature of a format the gate reads that `start` begins with, if any.
const Signature* ReadFormatSignature(std::string_view start);

// The name of the format of a picture the program does not read, told by its first bytes.
std::optional<std::string> UnreadFormatName(std::string_view start);

// The most a file type box may take. Its brands fill a few dozen bytes; the gate reads no file
// whose box is larger.
inline constexpr std::uint32_t maxFileTypeBox = 4096;

// The format of an ISO file by the contents of its file type box: major brand (4), minor version
// (4), compatible brands (4 each). Empty for other brands, as for a film.
std::optional<PictureFormat> BrandFormat(std::span<const unsigned char> brands);

// The format the gate reads a file starting with `start` as: the one its signature announces, for
// an ISO file the one the brands of its file type box name, as far as `start` holds the box.
std::optional<PictureFormat> FormatOfStart(std::string_view start);

// The bytes of a file FormatOfStart and UnreadFormatName look at: a signature's worth, the whole
// file type box of an ISO file within maxFileTypeBox.
std::size_t StartLength(std::string_view start);

// The bytes StartLength asks for (fewer where the file is shorter) of a regular file; none for
// anything else or a file that cannot be read.
std::string FileStart(const std::wstring& path);

inline std::string_view AsChars(std::span<const unsigned char> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace characters::gate

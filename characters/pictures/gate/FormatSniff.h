#pragma once

#include "characters/pictures/gate/PictureFormats.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace characters {

// The format a picture file's first bytes announce, told by its signature alone, so that it
// costs the same for a file of any size: what decides whether a package can keep the file as it
// is. It is the format the gate (CheckPicture) reads the file as: the gate lets a file through
// only as that format. Whether the rest is a picture that decodes is the gate's to judge.

// The most bytes SniffPictureFormat looks at: a signature, and the whole file type box of a HEIF
// or AVIF file, whose brands lie beyond its first bytes.
inline constexpr std::size_t sniffLength = 4096;

// The format of the file whose first bytes (up to sniffLength of them) are `start`; empty for
// any other content. A HEIF or AVIF file is told by as many of its brands as `start` holds.
std::optional<PictureFormat> SniffPictureFormat(std::span<const unsigned char> start);

// The same for a regular file, of which it reads only as far as the format needs; empty too for
// anything else and for a file that cannot be read.
std::optional<PictureFormat> SniffPictureFormat(const std::wstring& path);

} // namespace characters

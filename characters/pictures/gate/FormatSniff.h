#pragma once

#include "characters/pictures/gate/PictureFormats.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace characters {

// The format a picture file's first bytes announce, told by its signature alone, so that it
// costs the same for a file of any size: what decides whether a package can keep the file as it
// is. It says nothing about whether the rest is a picture that decodes; the gate
// (CheckPicture) judges that.

// The bytes SniffPictureFormat looks at.
inline constexpr std::size_t sniffLength = 16;

// The format of the file whose first bytes (up to sniffLength of them) are `start`; empty for
// any other content.
std::optional<PictureFormat> SniffPictureFormat(std::span<const unsigned char> start);

// The same for a regular file; empty too for anything else and for a file that cannot be read.
std::optional<PictureFormat> SniffPictureFormat(const std::wstring& path);

} // namespace characters

#pragma once

#include "characters/pictures/FreeImageBitmap.h"

#include <optional>
#include <ostream>
#include <string>

namespace characters {

class CCancelFlag;

// A picture's transparency kept beside it: an 8-bit grey PNG of the same size whose values are
// the picture's alpha (0 transparent, 255 opaque), named like the picture with the extension
// ".mask". JPEG has no alpha, so every re-encoded picture that had transparency gets one.

// `path` with its file name's extension (from the name's last '.' on) replaced by `extension`,
// or with `extension` appended when the name has none. Either '/' or '\' ends a folder part;
// the names "." and ".." have no extension.
std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& extension);

// The mask that belongs to a picture: the same path with the extension ".mask".
std::wstring GetMaskPath(const std::wstring& picturePath);

// The mask kept beside the picture, when there is one: a regular file at GetMaskPath. A picture
// whose own name ends in ".mask" is not its own mask, and a mask that cannot even be looked at
// counts as absent, so the picture is then taken alone.
std::optional<std::wstring> FindMaskBeside(const std::wstring& picturePath);

// True for pictures with an alpha channel in use and for palettized pictures with transparent
// entries. A 32-bit picture that is opaque everywhere, or a grey one with a transparency table,
// counts as opaque.
bool HasTransparency(const CFreeImageBitmap& picture);

struct ColourAndMask {
    CFreeImageBitmap colour; // 24 bits, colours as they were, alpha dropped
    CFreeImageBitmap mask;   // 8-bit alpha with a linear grey palette
};

ColourAndMask SplitAlpha(const CFreeImageBitmap& picture);

// Encodes the colour as JPEG (the flags of SaveJpeg) and the alpha as the mask PNG. Every write
// checks `cancel` (may be null) and throws CCancelled once it is set.
void SaveJpegWithMask(const CFreeImageBitmap& picture, std::ostream& jpegOutput,
                      std::ostream& maskOutput, int quality, const CCancelFlag* cancel = nullptr);

// Encodes a mask (SplitAlpha's) as the mask PNG; checks `cancel` as SaveJpegWithMask does.
void SaveMask(const CFreeImageBitmap& mask, std::ostream& output,
              const CCancelFlag* cancel = nullptr);

// Whether `mask` can be a mask: an 8-bit grey picture. Any other 8-bit picture would be read as
// palette indices, not as alpha values.
bool IsGreyMask(const CFreeImageBitmap& mask);

// A 32-bit copy of `picture` whose alpha is `mask`, replacing any alpha of its own, with the
// picture's ICC profile. Raises
// "images size must be equal" or "invalid mask" (not an 8-bit grey picture).
CFreeImageBitmap ApplyMask(const CFreeImageBitmap& picture, const CFreeImageBitmap& mask);

CFreeImageBitmap LoadImageWithMask(const std::wstring& picturePath, const std::wstring& maskPath);

} // namespace characters

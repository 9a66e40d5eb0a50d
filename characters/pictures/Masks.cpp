/*
 * Keeps a picture's transparency in a grey PNG beside its JPEG. The mask's path is the picture's
 * with its extension swapped. Saving splits the picture into a 24-bit colour picture and an 8-bit
 * alpha mask and encodes each. Loading reads the picture and its mask and puts the mask back as
 * the alpha of a 32-bit copy.
 */
#include "characters/pictures/Masks.h"

#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/pictures/ImageConversions.h"
#include "characters/pictures/io/FreeImageIOOstream.h"

#include <boost/filesystem/operations.hpp>
#include <stdexcept>

namespace characters {

std::wstring ReplaceExtension(const std::wstring& path, const std::wstring& extension) {
    const std::wstring name = LastElement(path, Separators::Portable);
    // Where the last element starts. For "a.b/c" the name is "c" and nameStart is 4. The last '.'
    // is at 1, before the name, so it belongs to a folder and the result is "a.b/c.mask".
    const std::size_t nameStart = path.size() - name.size();
    const std::size_t dot = path.rfind(L'.');
    if (name == L"." || name == L".." || dot == std::wstring::npos || dot < nameStart)
        return path + extension;
    // For "pic.png" the result is "pic" + ".mask". "pic.mask" maps onto itself, which
    // FindMaskBeside rejects.
    return path.substr(0, dot) + extension;
}

std::wstring GetMaskPath(const std::wstring& picturePath) {
    return ReplaceExtension(picturePath, L".mask");
}

std::optional<std::wstring> FindMaskBeside(const std::wstring& picturePath) {
    std::wstring maskPath = GetMaskPath(picturePath);
    boost::system::error_code error;
    // The error_code overload of status reports failure instead of throwing, and a failed status
    // is not a regular file.
    if (maskPath == picturePath ||
        !boost::filesystem::is_regular_file(boost::filesystem::status(ToPath(maskPath), error)))
        return std::nullopt;
    return maskPath;
}

bool HasTransparency(const CFreeImageBitmap& picture) {
    switch (picture.GetColorType()) {
    case FIC_RGBALPHA:
        return true;
    case FIC_PALETTE:
        // A palette counts as transparent only when its transparency table has entries.
        return picture.GetTransparencyCount() != 0;
    default:
        return false;
    }
}

ColourAndMask SplitAlpha(const CFreeImageBitmap& picture) {
    // Both parts are new pictures anyway: a 32-bit source is read as it stands, not copied first.
    if (picture.GetImageType() == FIT_BITMAP && picture.GetBPP() == 32)
        return ColourAndMask{picture.ConvertTo24Bits(), picture.GetChannel(FICC_ALPHA)};
    const CFreeImageBitmap withAlpha = To32Bits(picture);
    return ColourAndMask{withAlpha.ConvertTo24Bits(), withAlpha.GetChannel(FICC_ALPHA)};
}

void SaveJpegWithMask(const CFreeImageBitmap& picture, std::ostream& jpegOutput,
                      std::ostream& maskOutput, int quality, const CCancelFlag* cancel) {
    ColourAndMask parts = SplitAlpha(picture);
    CFreeImageIOOstream jpegAdapter(jpegOutput, cancel);
    // The same flags as SaveJpeg, so the JPEG is encoded as it would be without a mask.
    parts.colour.SaveToHandle(FIF_JPEG, jpegAdapter, JpegFlags(quality));
    // The colour is let go before the PNG is encoded, so only the mask is held while it is
    // written.
    parts.colour = CFreeImageBitmap();
    SaveMask(parts.mask, maskOutput, cancel);
}

void SaveMask(const CFreeImageBitmap& mask, std::ostream& output, const CCancelFlag* cancel) {
    CFreeImageIOOstream adapter(output, cancel);
    mask.SaveToHandle(FIF_PNG, adapter, PNG_Z_DEFAULT_COMPRESSION);
}

bool IsGreyMask(const CFreeImageBitmap& mask) {
    return mask.GetImageType() == FIT_BITMAP && mask.GetBPP() == 8 &&
           mask.GetColorType() == FIC_MINISBLACK;
}

CFreeImageBitmap ApplyMask(const CFreeImageBitmap& picture, const CFreeImageBitmap& mask) {
    if (picture.GetWidth() != mask.GetWidth() || picture.GetHeight() != mask.GetHeight())
        throw std::runtime_error("images size must be equal");
    if (!IsGreyMask(mask))
        throw std::runtime_error("invalid mask");
    // Whatever alpha To32Bits gives (opaque, or the transparency table's) is overwritten by the
    // mask next.
    CFreeImageBitmap result = To32Bits(picture);
    result.SetChannel(mask, FICC_ALPHA);
    // The colours are still those of the picture's profile, which the conversion leaves behind.
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(picture.Get());
    // The profile is copied only when the picture has one and the conversion left the result
    // without one. A failed copy raises "apply mask".
    if (profile->size > 0 && FreeImage_GetICCProfile(result.Get())->size == 0 &&
        FreeImage_CreateICCProfile(result.Get(), profile->data, profile->size) == nullptr)
        throw std::runtime_error("apply mask");
    return result;
}

CFreeImageBitmap LoadImageWithMask(const std::wstring& picturePath, const std::wstring& maskPath) {
    // Both are decoded in full before ApplyMask compares their sizes and checks the mask's type.
    const CFreeImageBitmap picture(picturePath);
    const CFreeImageBitmap mask(maskPath);
    return ApplyMask(picture, mask);
}

} // namespace characters

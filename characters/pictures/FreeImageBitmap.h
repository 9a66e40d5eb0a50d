#pragma once

#include "characters/pictures/io/FreeImageIO.h"

#include <FreeImage.h>
#include <span>
#include <string>

namespace characters {

class CCancelFlag;
class CPictureFile;
struct PictureHeader;

// Owns one decoded picture of the codec library. Every operation that makes a new picture
// returns a new object and leaves this one untouched; every failure of the library raises
// std::runtime_error with a short text naming the step. Rows are kept bottom-up: scan line 0 is
// the bottom row.
class CFreeImageBitmap {
public:
    CFreeImageBitmap() noexcept = default;
    // Decodes a file, recognising its format by its content alone, never by its name. Only what
    // CheckPicture lets through is decoded, and its refusals are raised unchanged. A decoder that
    // fails, or warns that the data ended early or failed a checksum, raises
    // CPictureRefusal::Damaged ("load") rather than give a picture with grey holes. A JPEG whose
    // Exif data says it was taken rotated is turned upright while it is decoded, as are WebP,
    // TIFF and HEIF pictures. HEIF, AVIF, WebP and TIFF pictures are decoded by their own
    // libraries (HeifDecoder, WebpDecoder, TiffDecoder), never by the codec library's plugins;
    // they carry the file's colour profile. A BMP is read as
    // the screen reads it (CBmpRepairIO): whatever its header, and without alpha unless its header
    // has an alpha mask. The decoder checks `cancel` (may be null) as it reads and throws
    // CCancelled once it is set. A JPEG with a `jpegScale` of 2, 4 or 8 is decoded at that fraction
    // of its size (rounded up), which costs a fraction of the whole decoding; other formats ignore
    // it.
    explicit CFreeImageBitmap(const std::wstring& path, const CCancelFlag* cancel = nullptr,
                              unsigned jpegScale = 1);
    // The same for a file let through by the gate (CPictureFile::ReadRest), decoded from its
    // bytes in memory where it is held whole, otherwise from the file; one not checked, or whose
    // bytes were given up, is a logic error.
    explicit CFreeImageBitmap(const CPictureFile& file, const CCancelFlag* cancel = nullptr,
                              unsigned jpegScale = 1);
    ~CFreeImageBitmap();

    // Pictures can be large: copies are made only on purpose, with Clone.
    CFreeImageBitmap(const CFreeImageBitmap&) = delete;
    CFreeImageBitmap& operator=(const CFreeImageBitmap&) = delete;
    CFreeImageBitmap(CFreeImageBitmap&& other) noexcept;
    CFreeImageBitmap& operator=(CFreeImageBitmap&& other) noexcept;

    bool IsEmpty() const noexcept { return bitmap_ == nullptr; }
    // The raw picture, still owned by this object, for codec calls that have no wrapper here.
    FIBITMAP* Get() const noexcept { return bitmap_; }

    // An empty object answers like a picture without pixels: type FIT_UNKNOWN, every size 0.
    FREE_IMAGE_TYPE GetImageType() const noexcept;
    unsigned GetBPP() const noexcept;
    unsigned GetWidth() const noexcept;
    unsigned GetHeight() const noexcept;
    FREE_IMAGE_COLOR_TYPE GetColorType() const noexcept;
    unsigned GetTransparencyCount() const noexcept;

    CFreeImageBitmap Clone() const;
    CFreeImageBitmap ConvertTo32Bits() const;
    CFreeImageBitmap ConvertTo24Bits() const;
    // Values of wider types are scaled linearly into the range of the target type.
    CFreeImageBitmap ConvertToType(FREE_IMAGE_TYPE type) const;
    // An 8-bit picture of one channel, with a linear grey palette.
    CFreeImageBitmap GetChannel(FREE_IMAGE_COLOR_CHANNEL channel) const;
    CFreeImageBitmap Rescale(int width, int height, FREE_IMAGE_FILTER filter) const;

    // Replaces one channel of this picture with the 8-bit `source` of the same size.
    void SetChannel(const CFreeImageBitmap& source, FREE_IMAGE_COLOR_CHANNEL channel);
    unsigned char* GetScanLine(int line) const;
    // Encodes the picture into `io`; a failure of `io` itself reaches the caller unchanged.
    void SaveToHandle(FREE_IMAGE_FORMAT format, IFreeImageIO& io, int flags) const;

    // A new picture of 24 or 32 bits with every pixel zero; raises "allocate" when the library
    // cannot make it.
    static CFreeImageBitmap Allocate(unsigned width, unsigned height, unsigned bitsPerPixel);
    // Keeps a copy of the colour profile (ICC) the picture's pixels are in; empty removes it.
    void SetIccProfile(std::span<const unsigned char> profile);
    // The colour profile kept with the picture; empty when it has none.
    std::span<const unsigned char> GetIccProfile() const noexcept;

    void Swap(CFreeImageBitmap& other) noexcept;
    // Takes ownership of `source` and sets it to null; the picture held before is released.
    void Attach(FIBITMAP*& source) noexcept;

private:
    void Decode(IFreeImageIO& source, const PictureHeader& header, const CCancelFlag* cancel,
                unsigned jpegScale);

    FIBITMAP* bitmap_ = nullptr;
};

inline void swap(CFreeImageBitmap& a, CFreeImageBitmap& b) noexcept {
    a.Swap(b);
}

} // namespace characters

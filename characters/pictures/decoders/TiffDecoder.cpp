/*
 * Decodes a TIFF through libtiff, which reads it through client callbacks wired to an
 * IFreeImageIO, and converts it with TIFFRGBAImage in bands of whole strips or tiles. The result
 * is 8-bit RGB or RGBA, with alpha unpremultiplied and the picture turned upright from the
 * header's orientation. All callbacks share one TiffSession, passed as the client handle and as
 * the error handler's user pointer. After every library call, RaiseHeard turns what was recorded
 * into an exception, so exceptions cross the C library only as stored values.
 */
#include "characters/pictures/decoders/TiffDecoder.h"

#include "characters/pictures/Orientation.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/pictures/io/FreeImageIO.h"
#include "characters/work/CancelFlag.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <tiffio.h>
#include <vector>

namespace characters {

namespace {

// What the library said and what our reads met while it decoded one file. Exceptions never
// unwind through the library: the callbacks keep them for the caller to raise.
struct TiffSession {
    // Not owned; must outlive the TIFF handle.
    IFreeImageIO* source;
    // The first exception a callback caught, such as a cancel from the source. Once set, every
    // further read and seek fails, so the library stops soon.
    std::exception_ptr failure;
    // Set by any error message, so even a call that reports success leads to Damaged.
    bool error = false;
    bool endsEarly = false;
};

tmsize_t ReadData(thandle_t handle, void* buffer, tmsize_t size) {
    auto& session = *static_cast<TiffSession*>(handle);
    // IFreeImageIO::Read takes an unsigned count, so a larger request cannot be passed through and
    // fails instead.
    if (session.failure || size < 0 || size > UINT_MAX)
        return -1;
    try {
        return static_cast<tmsize_t>(session.source->Read(buffer, 1, static_cast<unsigned>(size)));
    } catch (...) {
        session.failure = std::current_exception();
        return -1;
    }
}

tmsize_t WriteData(thandle_t, void*, tmsize_t) {
    return -1; // opened to read only
}

toff_t SeekData(thandle_t handle, toff_t offset, int origin) {
    auto& session = *static_cast<TiffSession*>(handle);
    // The library's own sign for failure, returned for every fault.
    constexpr auto failed = static_cast<toff_t>(-1);
    if (session.failure)
        return failed;
    // The library hands negative offsets from the current position or the end as large ones.
    const auto signedOffset = static_cast<std::int64_t>(offset);
    // The 64-bit offset must fit the source's long, which may be only 32 bits. For example, -4
    // from the end arrives as 2^64 - 4, turns back into -4 through the signed cast, and passes.
    if (signedOffset > LONG_MAX || signedOffset < LONG_MIN)
        return failed;
    try {
        if (session.source->Seek(static_cast<long>(signedOffset), origin) != 0)
            return failed;
        const long position = session.source->Tell();
        return position < 0 ? failed : static_cast<toff_t>(position);
    } catch (...) {
        session.failure = std::current_exception();
        return failed;
    }
}

int CloseData(thandle_t) {
    return 0;
}

// Seeks to the end and back to where the source stood, so a size query never moves the read
// position. Zero stands for every failure.
toff_t DataSize(thandle_t handle) {
    auto& session = *static_cast<TiffSession*>(handle);
    try {
        const long here = session.source->Tell();
        if (here < 0 || session.source->Seek(0, SEEK_END) != 0)
            return 0;
        const long end = session.source->Tell();
        if (session.source->Seek(here, SEEK_SET) != 0 || end < 0)
            return 0;
        return static_cast<toff_t>(end);
    } catch (...) {
        session.failure = std::current_exception();
        return 0;
    }
}

int MapData(thandle_t, void**, toff_t*) {
    // Returning 0 tells the library the file cannot be mapped, even though the open mode already
    // asks it not to try.
    return 0; // never mapped: every read goes through the source
}

void UnmapData(thandle_t, void*, toff_t) {}

// The messages that mean the data stopped before the picture's end.
bool SaysEndsEarly(const std::string& message) {
    // Matches libtiff's message wording by substring, in both capitalisations of "premature".
    return message.find("Read error") != std::string::npos ||
           message.find("Not enough data") != std::string::npos ||
           message.find("Premature") != std::string::npos ||
           message.find("premature") != std::string::npos;
}

int HearError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    auto& session = *static_cast<TiffSession*>(user);
    std::array<char, 512> message{};
    (void)std::vsnprintf(message.data(), message.size(), format, arguments); // cut short: fine
    session.error = true;
    if (SaysEndsEarly(message.data()))
        session.endsEarly = true;
    return 1; // handled: nothing reaches the terminal
}

int HearWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1; // warnings name tags the library passes over; the picture decodes all the same
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const noexcept { TIFFOpenOptionsFree(options); }
};

struct TiffCloser {
    void operator()(TIFF* tiff) const noexcept { TIFFClose(tiff); }
};

// Begun with TIFFRGBAImageBegin; ended when it goes.
class CRgbaImage {
public:
    CRgbaImage() = default;
    ~CRgbaImage() {
        if (begun_)
            TIFFRGBAImageEnd(&image_);
    }
    CRgbaImage(const CRgbaImage&) = delete;
    CRgbaImage& operator=(const CRgbaImage&) = delete;

    // TIFFRGBAImageOK is asked first, so files the converter cannot handle are refused up front.
    // begun_ is true only after Begin succeeds, so the destructor ends only a begun image.
    // Stopping on the first error is what the 1 asks for.
    bool Begin(TIFF* tiff) {
        std::array<char, 1024> message{};
        begun_ = TIFFRGBAImageOK(tiff, message.data()) != 0 &&
                 TIFFRGBAImageBegin(&image_, tiff, 1, message.data()) != 0;
        return begun_;
    }
    TIFFRGBAImage& Get() noexcept { return image_; }

private:
    TIFFRGBAImage image_{};
    bool begun_ = false;
};

// The largest allocation the library may make at once: a strip of the largest picture the gate
// lets through in 16-bit samples with alpha.
constexpr tmsize_t maxSingleAllocation =
    static_cast<tmsize_t>(maxPicturePixels * maxDecodedBytesPerPixel);

// Rows converted at once, at least: whole strips or tiles of them.
constexpr std::uint32_t bandRows = 64;

// A stored exception ranks first, so a cancel or a fault of the source is not hidden as a damaged
// file. Data ending early ranks above any other error.
void RaiseHeard(const TiffSession& session) {
    if (session.failure)
        std::rethrow_exception(session.failure);
    if (session.endsEarly)
        throw CPictureRefusal::EndsEarly();
    if (session.error)
        throw CPictureRefusal::Damaged();
}

// The same rounding and clamp as for the HEIF decoder. At alpha 0 the colour becomes 0.
unsigned char Unpremultiplied(std::uint32_t value, std::uint32_t alpha) {
    return alpha == 0 ? 0
                      : static_cast<unsigned char>(
                            std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha));
}

} // namespace

CFreeImageBitmap DecodeTiff(IFreeImageIO& source, const PictureHeader& header,
                            const CCancelFlag* cancel) {
    TiffSession session{.source = &source, .failure = {}};
    const std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options)
        throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), HearError, &session);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), HearWarning, &session);
    // Keeps a crafted strip or tile size from making the library allocate more than the largest
    // acceptable picture needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxSingleAllocation);
    ThrowIfCancelled(cancel);
    // "m": never mapped, every read is ours.
    const std::unique_ptr<TIFF, TiffCloser> tiff(
        TIFFClientOpenExt("picture", "rm", &session, ReadData, WriteData, SeekData, CloseData,
                          DataSize, MapData, UnmapData, options.get()));
    // Raised before the null check, so the reason recorded during the open wins over a bare
    // Damaged.
    RaiseHeard(session);
    if (!tiff)
        throw CPictureRefusal::Damaged();

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A picture larger than the header's pixel count is refused before any raster is allocated.
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
        TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1 || width == 0 || height == 0 ||
        std::uint64_t{width} * height > header.Pixels())
        throw CPictureRefusal::Damaged();
    CRgbaImage rgba;
    const bool begun = rgba.Begin(tiff.get());
    RaiseHeard(session);
    if (!begun)
        throw CPictureRefusal::Damaged();
    TIFFRGBAImage& image = rgba.Get();
    // The pixels as stored: turning them upright is ours, for every orientation alike (the
    // library would only mirror those on their side).
    image.orientation = ORIENTATION_TOPLEFT;
    // Both fields are overwritten so that the converter does no reorienting of its own, and
    // TurnUpright applies each orientation once.
    image.req_orientation = ORIENTATION_TOPLEFT;
    const bool alpha = image.alpha != 0;

    std::uint32_t stripRows = 0;
    // Tiled files band by tile height and stripped ones by rows per strip. If neither can be read,
    // each row is a strip of its own.
    if (TIFFIsTiled(tiff.get())
            ? TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &stripRows) != 1
            : TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &stripRows) != 1)
        stripRows = 1;
    stripRows = std::clamp<std::uint32_t>(stripRows, 1, height);
    // The smallest multiple of the strip height that reaches 64 rows, never more than the height.
    // For example, 48-row strips give (64 + 47) / 48 * 48 = 96 rows, and 100-row strips give 100.
    const std::uint32_t band =
        std::min(height, (std::max(bandRows, stripRows) + stripRows - 1) / stripRows * stripRows);

    const unsigned bytesPerPixel = alpha ? 4 : 3;
    CFreeImageBitmap picture = CFreeImageBitmap::Allocate(width, height, bytesPerPixel * 8);
    // One band of 32-bit pixels, reused for each band instead of a raster of the whole picture.
    std::vector<std::uint32_t> raster(std::size_t{width} * band);
    for (std::uint32_t top = 0; top < height; top += band) {
        ThrowIfCancelled(cancel);
        const std::uint32_t rows = std::min(band, height - top);
        // Tells the converter which rows of the picture this band starts at.
        image.row_offset = static_cast<int>(top);
        image.col_offset = 0;
        const bool got = TIFFRGBAImageGet(&image, raster.data(), width, rows) != 0;
        RaiseHeard(session);
        if (!got)
            throw CPictureRefusal::Damaged();
        for (std::uint32_t row = 0; row < rows; ++row) {
            const std::uint32_t* from = raster.data() + std::size_t{row} * width;
            // Raster rows come top first here and bitmap scanlines bottom-up, so the picture's row
            // top + row goes to scanline height - 1 - (top + row).
            unsigned char* to = picture.GetScanLine(static_cast<int>(height - 1 - (top + row)));
            for (std::uint32_t x = 0; x < width; ++x, to += bytesPerPixel) {
                // The library hands alpha premultiplied, whatever the file keeps.
                const std::uint32_t pixel = from[x];
                const std::uint32_t a = alpha ? TIFFGetA(pixel) : 255;
                to[FI_RGBA_RED] = alpha ? Unpremultiplied(TIFFGetR(pixel), a)
                                        : static_cast<unsigned char>(TIFFGetR(pixel));
                to[FI_RGBA_GREEN] = alpha ? Unpremultiplied(TIFFGetG(pixel), a)
                                          : static_cast<unsigned char>(TIFFGetG(pixel));
                to[FI_RGBA_BLUE] = alpha ? Unpremultiplied(TIFFGetB(pixel), a)
                                         : static_cast<unsigned char>(TIFFGetB(pixel));
                if (alpha)
                    to[FI_RGBA_ALPHA] = static_cast<unsigned char>(a);
            }
        }
    }
    // Frees the band before the profile is copied and the picture is turned, which may need a
    // second bitmap.
    raster = {};

    std::uint32_t profileSize = 0;
    void* profile = nullptr;
    // The profile's bytes belong to the TIFF handle, so they are copied into the bitmap while the
    // handle is still open.
    if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &profileSize, &profile) == 1 &&
        profile != nullptr && profileSize > 0)
        picture.SetIccProfile({static_cast<const unsigned char*>(profile), profileSize});
    // Orientation 1 is already upright; any other value is applied here, once, to the pixels as
    // stored.
    if (header.orientation != 1)
        picture = TurnUpright(picture, header.orientation);
    return picture;
}

} // namespace characters

/*
 * Decodes the primary image of a HEIF or AVIF file held in memory through libheif into a bottom-up
 * bitmap of 8-bit samples. The library is set up once per process, and the byte span is read
 * without copying, so the span must stay alive while the context does. The file's size is then
 * checked against the gate's header. The colour profile is taken from the handle before decoding.
 * The interleaved RGB or RGBA plane is then copied row by row with its channels reordered. Every
 * library object is held by a unique_ptr with its own deleter, so a throw from Check or a cancel
 * at any step releases all of them.
 */
#include "characters/pictures/decoders/HeifDecoder.h"

#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/work/CancelFlag.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <lcms2.h>
#include <libheif/heif.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace characters {

namespace {

struct ContextDeleter {
    void operator()(heif_context* context) const noexcept { heif_context_free(context); }
};

struct HandleDeleter {
    void operator()(const heif_image_handle* handle) const noexcept {
        heif_image_handle_release(handle);
    }
};

struct ImageDeleter {
    void operator()(const heif_image* image) const noexcept { heif_image_release(image); }
};

struct OptionsDeleter {
    void operator()(heif_decoding_options* options) const noexcept {
        heif_decoding_options_free(options);
    }
};

struct NclxDeleter {
    void operator()(heif_color_profile_nclx* nclx) const noexcept {
        heif_nclx_color_profile_free(nclx);
    }
};

struct ProfileDeleter {
    void operator()(void* profile) const noexcept {
        (void)cmsCloseProfile(profile); // made in memory only: nothing is lost when closing fails
    }
};

struct ToneCurveDeleter {
    void operator()(cmsToneCurve* curve) const noexcept { cmsFreeToneCurve(curve); }
};

// The longest side the library takes for any image of the file, tiles and thumbnails included
// (its own default): the gate's limit on pixels governs the area, this keeps the library from
// sizing buffers on a side no picture people take has. A panorama longer than this is refused
// as damaged.
constexpr int maxSide = 1 << 15;

// Turns a libheif error into the exception the caller sorts on. An out-of-memory code becomes
// std::bad_alloc, unless its subcode says a security limit such as maxSide was hit, in which case
// the file is refused as damaged. An end-of-data subcode means EndsEarly whatever the main code.
// Everything else is Damaged.
void Check(const heif_error& error) {
    if (error.code == heif_error_Ok)
        return;
    if (error.code == heif_error_Memory_allocation_error &&
        error.subcode != heif_suberror_Security_limit_exceeded)
        throw std::bad_alloc();
    if (error.subcode == heif_suberror_End_of_data)
        throw CPictureRefusal::EndsEarly();
    throw CPictureRefusal::Damaged();
}

void Initialise() {
    // If heif_init fails, Check throws out of call_once, which leaves the flag unset, so the next
    // decode tries to initialise again.
    static std::once_flag done;
    std::call_once(done, [] { Check(heif_init(nullptr)); });
}

// The curve from coded values to linear light of a transfer function, as ICC parameters; empty
// for one that a profile's curve does not express (perceptual quantisation, hybrid log-gamma).
std::unique_ptr<cmsToneCurve, ToneCurveDeleter> ToneCurve(heif_transfer_characteristics transfer) {
    // Type 4: Y = (aX + b)^g for X >= d, else cX.
    constexpr cmsFloat64Number rec709[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
    // The same type 4 parameters in the order g, a, b, c, d. For example, a coded 0.5 is above d,
    // so it gives (0.5/1.055 + 0.0521)^2.4, about 0.214 in linear light.
    constexpr cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    constexpr cmsFloat64Number smpte240[5] = {1 / 0.45, 1 / 1.1115, 0.1115 / 1.1115, 1 / 4.0,
                                              0.0913};
    // BT.601 and both BT.2020 depths share the BT.709 curve. An unspecified transfer is taken as
    // sRGB, which matches ProfileOf's test for sRGB.
    switch (transfer) {
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
        return std::unique_ptr<cmsToneCurve, ToneCurveDeleter>(
            cmsBuildParametricToneCurve(nullptr, 4, rec709));
    case heif_transfer_characteristic_unspecified:
    case heif_transfer_characteristic_IEC_61966_2_1:
        return std::unique_ptr<cmsToneCurve, ToneCurveDeleter>(
            cmsBuildParametricToneCurve(nullptr, 4, srgb));
    case heif_transfer_characteristic_SMPTE_240M:
        return std::unique_ptr<cmsToneCurve, ToneCurveDeleter>(
            cmsBuildParametricToneCurve(nullptr, 4, smpte240));
    case heif_transfer_characteristic_linear:
        return std::unique_ptr<cmsToneCurve, ToneCurveDeleter>(cmsBuildGamma(nullptr, 1.0));
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
        return std::unique_ptr<cmsToneCurve, ToneCurveDeleter>(cmsBuildGamma(nullptr, 2.2));
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
        return std::unique_ptr<cmsToneCurve, ToneCurveDeleter>(cmsBuildGamma(nullptr, 2.8));
    // Perceptual quantisation, hybrid log-gamma and any other value come out empty. ProfileOf then
    // makes no profile at all rather than a wrong one.
    default:
        return {};
    }
}

// An ICC profile for colour given as primaries and a transfer function; empty for sRGB, for
// colour not given, and for transfer functions no profile curve expresses.
std::vector<unsigned char> ProfileOf(const heif_color_profile_nclx& nclx) {
    const bool srgbPrimaries = nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                               nclx.color_primaries == heif_color_primaries_unspecified;
    const bool srgbTransfer =
        nclx.transfer_characteristics == heif_transfer_characteristic_IEC_61966_2_1 ||
        nclx.transfer_characteristics == heif_transfer_characteristic_unspecified;
    // Both parts are sRGB or not given, so no profile is attached.
    if (srgbPrimaries && srgbTransfer)
        return {};
    const std::unique_ptr<cmsToneCurve, ToneCurveDeleter> curve =
        ToneCurve(nclx.transfer_characteristics);
    if (!curve)
        return {};
    // Primaries not given are those of sRGB, as the library reads them.
    const cmsCIExyY white{nclx.color_primary_white_x, nclx.color_primary_white_y, 1.0};
    const cmsCIExyYTRIPLE primaries{
        .Red = {nclx.color_primary_red_x, nclx.color_primary_red_y, 1.0},
        .Green = {nclx.color_primary_green_x, nclx.color_primary_green_y, 1.0},
        .Blue = {nclx.color_primary_blue_x, nclx.color_primary_blue_y, 1.0}};
    // Converting xyY to XYZ divides by y, so a zero or negative y would give infinite or
    // meaningless colours.
    if (white.y <= 0 || primaries.Red.y <= 0 || primaries.Green.y <= 0 || primaries.Blue.y <= 0)
        return {};
    // All three channels share one curve. cmsCreateRGBProfile does not take ownership, and `curve`
    // frees it when the function returns.
    std::array<cmsToneCurve*, 3> curves{curve.get(), curve.get(), curve.get()};
    const std::unique_ptr<void, ProfileDeleter> profile(
        cmsCreateRGBProfile(&white, &primaries, curves.data()));
    if (!profile)
        return {}; // primaries that make no colour space
    // The first call with a null buffer only asks for the size. The second fills the buffer, and
    // the resize keeps just the bytes the second call reports.
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0)
        throw std::runtime_error("save colour profile");
    std::vector<unsigned char> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size))
        throw std::runtime_error("save colour profile");
    bytes.resize(size);
    return bytes;
}

std::vector<unsigned char> ColourProfile(const heif_image_handle& handle) {
    // An embedded ICC profile wins over primaries and a transfer function, and is passed on byte
    // for byte.
    if (const std::size_t size = heif_image_handle_get_raw_color_profile_size(&handle); size > 0) {
        std::vector<unsigned char> bytes(size);
        Check(heif_image_handle_get_raw_color_profile(&handle, bytes.data()));
        return bytes;
    }
    heif_color_profile_nclx* nclx = nullptr;
    const heif_error error = heif_image_handle_get_nclx_color_profile(&handle, &nclx);
    // The library may have made the profile before it found the primaries unknown, and hands
    // it over with the error.
    const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> owned(nclx);
    // An error or a null profile means sRGB is assumed and no profile is returned. The unique_ptr
    // above still frees anything handed over with the error.
    if (error.code != heif_error_Ok || !owned)
        return {}; // no colour information that can be used: sRGB
    return ProfileOf(*owned);
}

// Undoes premultiplied alpha with rounding. For example, value 64 at alpha 128 gives (16320 + 64)
// / 128 = 128. The clamp keeps a value larger than its alpha, which broken data can hold, at 255.
// At alpha 0 the colour is lost, so it becomes 0.
unsigned char Unpremultiplied(unsigned value, unsigned alpha) {
    return alpha == 0
               ? 0
               : static_cast<unsigned char>(std::min(255u, (value * 255 + alpha / 2) / alpha));
}

} // namespace

CFreeImageBitmap DecodeHeif(std::span<const unsigned char> bytes, const PictureHeader& header,
                            const CCancelFlag* cancel) {
    Initialise();
    const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context)
        throw std::bad_alloc();
    // Must be set before the file is read, so that every image the context parses is held to it.
    heif_context_set_maximum_image_size_limit(context.get(), maxSide);
    Check(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                     nullptr));
    heif_image_handle* primary = nullptr;
    Check(heif_context_get_primary_image_handle(context.get(), &primary));
    const std::unique_ptr<const heif_image_handle, HandleDeleter> handle(primary);
    const int handleWidth = heif_image_handle_get_width(handle.get());
    const int handleHeight = heif_image_handle_get_height(handle.get());
    // A primary image larger than the header's pixel count is refused before any decoding buffer
    // is sized for it.
    if (handleWidth <= 0 || handleHeight <= 0 ||
        std::uint64_t(handleWidth) * std::uint64_t(handleHeight) > header.Pixels())
        throw CPictureRefusal::Damaged();
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;
    // Read from the handle while it is known good. An embedded profile that fails to read throws
    // here, before the costly decode.
    const std::vector<unsigned char> profile = ColourProfile(*handle);

    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
        heif_decoding_options_alloc());
    if (!options)
        throw std::bad_alloc();
    // Samples deeper than 8 bits are scaled down by the library. The check on the bit range below
    // still refuses anything else.
    options->convert_hdr_to_8bit = 1;
    ThrowIfCancelled(cancel);
    heif_image* decoded = nullptr;
    Check(heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            options.get()));
    const std::unique_ptr<const heif_image, ImageDeleter> image(decoded);
    ThrowIfCancelled(cancel);

    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    const unsigned bytesPerPixel = alpha ? 4 : 3;
    // The decoded plane is checked again: its size may differ from the handle's after the
    // library's transforms, and the stride test keeps every row read below within the plane.
    if (plane == nullptr || width <= 0 || height <= 0 ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8 ||
        std::uint64_t(width) * std::uint64_t(height) > header.Pixels() ||
        stride < width * static_cast<int>(bytesPerPixel))
        throw CPictureRefusal::Damaged();

    CFreeImageBitmap picture = CFreeImageBitmap::Allocate(
        static_cast<unsigned>(width), static_cast<unsigned>(height), bytesPerPixel * 8);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = plane + std::size_t(row) * static_cast<std::size_t>(stride);
        // Bitmap scanlines run bottom-up, so the first decoded row becomes the last scanline.
        unsigned char* to = picture.GetScanLine(height - 1 - row);
        for (int x = 0; x < width; ++x, from += bytesPerPixel, to += bytesPerPixel) {
            // red, green, blue, alpha in; blue, green, red, alpha kept
            const unsigned a = alpha ? from[3] : 255;
            // FI_RGBA_* gives the byte order the bitmap keeps, whatever order the library handed
            // the samples in.
            to[FI_RGBA_RED] = premultiplied ? Unpremultiplied(from[0], a) : from[0];
            to[FI_RGBA_GREEN] = premultiplied ? Unpremultiplied(from[1], a) : from[1];
            to[FI_RGBA_BLUE] = premultiplied ? Unpremultiplied(from[2], a) : from[2];
            if (alpha)
                to[FI_RGBA_ALPHA] = from[3];
        }
    }
    // An empty vector is also passed on, for sRGB or unusable colour data.
    picture.SetIccProfile(profile);
    return picture;
}

} // namespace characters

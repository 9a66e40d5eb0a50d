#include "characters/pictures/ColourConversion.h"

#include "characters/files/Filesystem.h"
#include "characters/pictures/ImageConversions.h"
#include "characters/pictures/Masks.h"
#include "characters/work/CancelFlag.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <lcms2.h>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <zlib.h>

namespace characters {

namespace {

static_assert(FREEIMAGE_COLORORDER == FREEIMAGE_COLORORDER_BGR,
              "the transforms take the codec's pixels as blue, green, red (and alpha)");

struct ProfileCloser {
    void operator()(cmsHPROFILE profile) const noexcept {
        (void)cmsCloseProfile(profile); // only read from: nothing is lost when closing fails
    }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(cmsHTRANSFORM transform) const noexcept { cmsDeleteTransform(transform); }
};
using TransformHandle = std::unique_ptr<void, TransformDeleter>;

// Relative colorimetric: colours sRGB can show keep their exact values, so skin and the mid
// tones look as they did, and only what lies beyond sRGB is clipped to its edge. The screen
// converts the same way (QColorSpace), so the package shows what the wizard showed. The profiles
// of phones and cameras are matrix-shaper profiles, which carry no perceptual tables anyway:
// asked for perceptual, the library would convert colorimetrically all the same.
constexpr cmsUInt32Number intent = INTENT_RELATIVE_COLORIMETRIC;

// The transform from `profile` to sRGB for the picture's pixels; null for a profile that is
// broken or not RGB, which the library cannot make a transform of.
TransformHandle SrgbTransform(std::span<const unsigned char> profile, bool alpha) {
    const ProfileHandle source(
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData)
        return nullptr;
    const ProfileHandle srgb(cmsCreate_sRGBProfile());
    if (!srgb)
        throw std::runtime_error("colour conversion");
    const cmsUInt32Number format = alpha ? TYPE_BGRA_8 : TYPE_BGR_8;
    return TransformHandle(cmsCreateTransform(source.get(), format, srgb.get(), format, intent,
                                              alpha ? cmsFLAGS_COPY_ALPHA : 0));
}

// Levels of each channel the test of a profile for sRGB tries, every combination of them.
constexpr std::array<std::uint8_t, 6> sampleLevels{0, 51, 102, 153, 204, 255};

// Whether the transform leaves colours as they are: then the profile is sRGB, whoever made it,
// and converting would only cost time. A level of difference is rounding between profiles.
bool LeavesColoursAsTheyAre(cmsHTRANSFORM transform, bool alpha) {
    const std::size_t channels = alpha ? 4 : 3;
    constexpr std::size_t count = sampleLevels.size() * sampleLevels.size() * sampleLevels.size();
    std::array<std::uint8_t, count * 4> samples{};
    std::size_t at = 0;
    for (const std::uint8_t blue : sampleLevels) {
        for (const std::uint8_t green : sampleLevels) {
            for (const std::uint8_t red : sampleLevels) {
                samples[at] = blue;
                samples[at + 1] = green;
                samples[at + 2] = red;
                if (alpha)
                    samples[at + 3] = 255;
                at += channels;
            }
        }
    }
    std::array<std::uint8_t, count * 4> converted{};
    cmsDoTransform(transform, samples.data(), converted.data(),
                   static_cast<cmsUInt32Number>(count));
    for (std::size_t i = 0; i < count * channels; ++i) {
        if (std::abs(int(converted[i]) - int(samples[i])) > 1)
            return false;
    }
    return true;
}

// No real profile comes near this; a larger one is taken for broken.
constexpr std::uint32_t maxProfileBytes = 4u << 20;

std::uint32_t BigEndian32(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

// An iCCP chunk's data: the profile's name, a zero byte, the compression method (0, zlib),
// then the compressed profile.
std::vector<unsigned char> UnpackProfile(const std::vector<unsigned char>& chunk) {
    const auto nameEnd = std::find(chunk.begin(), chunk.end(), 0);
    if (nameEnd == chunk.end() || std::next(nameEnd) == chunk.end() || *std::next(nameEnd) != 0)
        return {};
    const auto compressed = std::next(nameEnd, 2);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    std::vector<unsigned char> profile(maxProfileBytes);
    stream.next_in = const_cast<unsigned char*>(&*compressed);
    stream.avail_in = static_cast<uInt>(chunk.end() - compressed);
    stream.next_out = profile.data();
    stream.avail_out = static_cast<uInt>(profile.size());
    const int result = inflate(&stream, Z_FINISH);
    profile.resize(stream.total_out);
    (void)inflateEnd(&stream); // nothing was written that closing could lose
    if (result != Z_STREAM_END)
        return {};
    return profile;
}

std::vector<unsigned char> PngColourProfile(const std::wstring& path) {
    std::ifstream file(NativePath(path), std::ios::binary);
    std::array<unsigned char, 8> bytes{};
    if (!file.read(reinterpret_cast<char*>(bytes.data()), bytes.size()) ||
        std::memcmp(bytes.data(), "\x89PNG\r\n\x1A\n", bytes.size()) != 0)
        return {};
    // The chunks before the first of the pixels'.
    while (file.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
        const std::uint32_t length = BigEndian32(bytes.data());
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + 4), 4);
        if (type == "IDAT" || type == "IEND" || length > maxProfileBytes)
            return {};
        if (type == "iCCP") {
            std::vector<unsigned char> chunk(length);
            if (!file.read(reinterpret_cast<char*>(chunk.data()), length))
                return {};
            return UnpackProfile(chunk);
        }
        // The data and its checksum.
        file.seekg(std::streamoff{length} + 4, std::ios::cur);
    }
    return {};
}

bool IsColourBitmap(const CFreeImageBitmap& picture) {
    return picture.GetImageType() == FIT_BITMAP &&
           (picture.GetBPP() == 24 || picture.GetBPP() == 32);
}

} // namespace

std::vector<unsigned char> ColourProfileOf(const CFreeImageBitmap& picture) {
    const std::span<const unsigned char> profile = picture.GetIccProfile();
    return {profile.begin(), profile.end()};
}

std::vector<unsigned char> ColourProfileOf(const CFreeImageBitmap& picture,
                                           const std::wstring& path) {
    std::vector<unsigned char> profile = ColourProfileOf(picture);
    if (profile.empty())
        profile = PngColourProfile(path);
    return profile;
}

void ConvertToSrgb(CFreeImageBitmap& picture, std::span<const unsigned char> profile,
                   const CCancelFlag* cancel) {
    if (!picture.IsEmpty())
        FreeImage_DestroyICCProfile(picture.Get());
    if (profile.empty() || picture.IsEmpty())
        return;
    // Alpha travels in the pixels only where the picture has it: a 32-bit picture, or one that
    // becomes 32 bits because it is transparent.
    const bool alpha = IsColourBitmap(picture) ? picture.GetBPP() == 32 : HasTransparency(picture);
    const TransformHandle transform = SrgbTransform(profile, alpha);
    if (!transform || LeavesColoursAsTheyAre(transform.get(), alpha))
        return;
    if (!IsColourBitmap(picture)) {
        picture = alpha ? To32Bits(picture) : To24Bits(picture);
        FreeImage_DestroyICCProfile(picture.Get());
    }
    const unsigned width = picture.GetWidth();
    const unsigned height = picture.GetHeight();
    for (unsigned y = 0; y < height; ++y) {
        ThrowIfCancelled(cancel);
        unsigned char* row = picture.GetScanLine(static_cast<int>(y));
        cmsDoTransform(transform.get(), row, row, width);
    }
}

} // namespace characters

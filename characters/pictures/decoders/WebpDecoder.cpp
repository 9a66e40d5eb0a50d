/*
 * Decodes WebP bytes into a FreeImage bitmap with libwebp. DecodeWebp reads the bitstream features
 * to pick a path. A still picture is decoded incrementally into the bitmap's own rows, with a
 * cancel check between parts of the data. For an animation, the first composed canvas is copied
 * row by row instead. Both paths check the size against the gate's header before allocating. Then
 * any ICC chunk is attached, and the header's orientation turns the result upright. Each libwebp
 * handle lives in a unique_ptr with a matching deleter.
 */
#include "characters/pictures/decoders/WebpDecoder.h"

#include "characters/pictures/Orientation.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/work/CancelFlag.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <webp/decode.h>
#include <webp/demux.h>

namespace characters {

namespace {

struct IncrementalDecoderDeleter {
    void operator()(WebPIDecoder* decoder) const noexcept { WebPIDelete(decoder); }
};

struct AnimationDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const noexcept { WebPAnimDecoderDelete(decoder); }
};

struct DemuxerDeleter {
    void operator()(WebPDemuxer* demuxer) const noexcept { WebPDemuxDelete(demuxer); }
};

// The data is handed over in parts of this size, with a look at the cancel flag between them.
constexpr std::size_t partSize = std::size_t{64} << 10;

// Missing or suspended data means the file ends early, out of memory becomes std::bad_alloc, and
// every other status counts as damage.
[[noreturn]] void Refuse(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
    case VP8_STATUS_SUSPENDED:
        throw CPictureRefusal::EndsEarly();
    case VP8_STATUS_OUT_OF_MEMORY:
        throw std::bad_alloc();
    default:
        throw CPictureRefusal::Damaged();
    }
}

// The 64-bit operands keep width times height from overflowing: a 16384 by 16384 picture gives
// 268435456 pixels, refused if the header promised fewer.
void CheckSize(std::uint64_t width, std::uint64_t height, const PictureHeader& header) {
    if (width == 0 || height == 0 || width * height > header.Pixels())
        throw CPictureRefusal::Damaged();
}

CFreeImageBitmap DecodeStill(std::span<const unsigned char> bytes, const PictureHeader& header,
                             const CCancelFlag* cancel) {
    WebPDecoderConfig config;
    // This fails only when the linked library does not match its headers, not because of the file,
    // so it is not a refusal.
    if (!WebPInitDecoderConfig(&config))
        throw std::runtime_error("webp decoder version");
    if (const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
        status != VP8_STATUS_OK)
        Refuse(status);
    const auto width = static_cast<unsigned>(config.input.width);
    const auto height = static_cast<unsigned>(config.input.height);
    CheckSize(width, height, header);
    const bool alpha = config.input.has_alpha != 0;
    // Allocated first because the codec writes into the bitmap's memory rather than into a buffer
    // of its own.
    CFreeImageBitmap picture = CFreeImageBitmap::Allocate(width, height, alpha ? 32 : 24);
    // Straight into the picture's own rows: the codec keeps them bottom-up, in the byte order
    // blue, green, red, alpha, not premultiplied.
    config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.options.flip = 1;
    // The stride is FreeImage's pitch, padded to whole 32-bit words: a 3-pixel BGR row of 9 bytes
    // has a pitch of 12.
    const unsigned pitch = FreeImage_GetPitch(picture.Get());
    config.output.u.RGBA.rgba = FreeImage_GetBits(picture.Get());
    config.output.u.RGBA.stride = static_cast<int>(pitch);
    config.output.u.RGBA.size = std::size_t{pitch} * height;

    std::unique_ptr<WebPIDecoder, IncrementalDecoderDeleter> decoder(
        WebPIDecode(nullptr, 0, &config));
    if (!decoder)
        throw std::bad_alloc();
    // Starts as not enough data so that an empty span, which never enters the loop, is refused as
    // ending early.
    VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
    // Suspended means the decoder wants more, and any other status stops the feeding. For example,
    // 150000 bytes go in parts of 65536, 65536 and 18928.
    for (std::size_t given = 0; given < bytes.size();) {
        ThrowIfCancelled(cancel);
        const std::size_t part = std::min(partSize, bytes.size() - given);
        status = WebPIAppend(decoder.get(), bytes.data() + given, part);
        given += part;
        if (status != VP8_STATUS_SUSPENDED)
            break;
    }
    if (status != VP8_STATUS_OK)
        Refuse(status);
    return picture;
}

CFreeImageBitmap DecodeFirstFrame(std::span<const unsigned char> bytes, const PictureHeader& header,
                                  bool alpha, const CCancelFlag* cancel) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        throw std::runtime_error("webp decoder version");
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{.bytes = bytes.data(), .size = bytes.size()};
    std::unique_ptr<WebPAnimDecoder, AnimationDecoderDeleter> decoder(
        WebPAnimDecoderNew(&data, &options));
    if (!decoder)
        throw CPictureRefusal::Damaged();
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info))
        throw CPictureRefusal::Damaged();
    CheckSize(info.canvas_width, info.canvas_height, header);
    ThrowIfCancelled(cancel);
    // The canvas belongs to the decoder and is copied out before the decoder is deleted.
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || canvas == nullptr)
        throw CPictureRefusal::Damaged();
    ThrowIfCancelled(cancel);
    const unsigned width = info.canvas_width;
    const unsigned height = info.canvas_height;
    const unsigned bytesPerPixel = alpha ? 4 : 3;
    CFreeImageBitmap picture = CFreeImageBitmap::Allocate(width, height, bytesPerPixel * 8);
    // The canvas is kept top-down, 4 bytes a pixel.
    for (unsigned row = 0; row < height; ++row) {
        const std::uint8_t* from = canvas + std::size_t{row} * width * 4;
        unsigned char* to = picture.GetScanLine(static_cast<int>(height - 1 - row));
        if (alpha) {
            std::memcpy(to, from, std::size_t{width} * 4);
            continue;
        }
        // Without alpha each pixel drops its fourth byte: pixel 2 is read from byte 8 and written
        // at byte 6.
        for (unsigned x = 0; x < width; ++x)
            std::memcpy(to + std::size_t{x} * 3, from + std::size_t{x} * 4, 3);
    }
    return picture;
}

// The ICC profile the file carries, if any, on the picture.
void AttachProfile(std::span<const unsigned char> bytes, CFreeImageBitmap& picture) {
    const WebPData data{.bytes = bytes.data(), .size = bytes.size()};
    const std::unique_ptr<WebPDemuxer, DemuxerDeleter> demuxer(WebPDemux(&data));
    if (!demuxer)
        throw CPictureRefusal::Damaged();
    // Only an extended file's flags can announce an ICC chunk; otherwise the picture keeps no
    // profile.
    if ((WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) == 0)
        return;
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk))
        return;
    // The chunk iterator is released on every path, including when SetIccProfile throws.
    try {
        picture.SetIccProfile({chunk.chunk.bytes, chunk.chunk.size});
    } catch (...) {
        WebPDemuxReleaseChunkIterator(&chunk);
        throw;
    }
    WebPDemuxReleaseChunkIterator(&chunk);
}

} // namespace

CFreeImageBitmap DecodeWebp(std::span<const unsigned char> bytes, const PictureHeader& header,
                            const CCancelFlag* cancel) {
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
        status != VP8_STATUS_OK)
        Refuse(status);
    CFreeImageBitmap picture =
        features.has_animation != 0
            ? DecodeFirstFrame(bytes, header, features.has_alpha != 0, cancel)
            : DecodeStill(bytes, header, cancel);
    AttachProfile(bytes, picture);
    if (header.orientation != 1)
        picture = TurnUpright(picture, header.orientation);
    return picture;
}

} // namespace characters

#include "characters/pictures/ImageConversions.h"

#include "characters/pictures/io/FreeImageIOOstream.h"
#include "characters/work/CancelFlag.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace characters {

namespace {

// The codec would stretch the levels a 16-bit grey picture uses over the whole 8-bit range, so
// a dim scan came out of the package brighter than the wizard showed it. Each level keeps its
// place instead, the nearest of 256.
CFreeImageBitmap Grey16To8(const CFreeImageBitmap& picture) {
    const unsigned width = picture.GetWidth();
    const unsigned height = picture.GetHeight();
    CFreeImageBitmap grey;
    FIBITMAP* made = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8);
    if (made == nullptr)
        throw std::runtime_error("convert to type");
    grey.Attach(made);
    RGBQUAD* palette = FreeImage_GetPalette(grey.Get());
    for (unsigned i = 0; i < 256; ++i)
        palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
    for (unsigned y = 0; y < height; ++y) {
        const auto* source =
            reinterpret_cast<const std::uint16_t*>(picture.GetScanLine(static_cast<int>(y)));
        BYTE* target = grey.GetScanLine(static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x)
            target[x] = static_cast<BYTE>((source[x] + 128u) / 257u);
    }
    return grey;
}

CFreeImageBitmap StandardOf(const CFreeImageBitmap& picture) {
    if (picture.GetImageType() == FIT_UINT16)
        return Grey16To8(picture);
    return picture.ConvertToType(FIT_BITMAP);
}

// Each step makes at most one copy of the picture. A standard bitmap of another depth is
// converted straight from the source (cloning it first would only double the memory of a full
// size photo); one of the wanted depth is cloned, since the result must be a picture of its own.
CFreeImageBitmap ToStandardDepth(const CFreeImageBitmap& picture, unsigned bitsPerPixel,
                                 CFreeImageBitmap (CFreeImageBitmap::*convert)() const) {
    if (picture.GetImageType() == FIT_BITMAP) {
        if (picture.GetBPP() == bitsPerPixel)
            return picture.Clone();
        return (picture.*convert)();
    }
    CFreeImageBitmap standard = StandardOf(picture);
    if (standard.GetBPP() == bitsPerPixel)
        return standard;
    return (standard.*convert)();
}

// Which source pixels make up each destination pixel along one direction, and their weights:
// the box filter of half a pixel's width, widened by the reduction factor when shrinking. The
// arithmetic follows the codec's own resampler step by step, so that the results are the same
// to the last bit.
class CBoxWeights {
public:
    CBoxWeights(unsigned destinationSize, unsigned sourceSize) {
        const double filterWidth = 0.5;
        const double scale = double(destinationSize) / double(sourceSize);
        const double width = scale < 1.0 ? filterWidth / scale : filterWidth;
        const double filterScale = scale < 1.0 ? scale : 1.0;
        window_ = 2 * static_cast<unsigned>(std::ceil(width)) + 1;
        first_.resize(destinationSize);
        count_.resize(destinationSize);
        weights_.assign(std::size_t(destinationSize) * window_, 0.0);

        const double offset = 0.5 / scale;
        for (unsigned u = 0; u < destinationSize; ++u) {
            const double center = double(u) / scale + offset;
            const int left = std::max(0, static_cast<int>(center - width + 0.5));
            int right = std::min(static_cast<int>(center + width + 0.5), int(sourceSize));
            double* w = &weights_[std::size_t(u) * window_];
            double total = 0;
            for (int i = left; i < right; ++i) {
                const double x = filterScale * (double(i) + 0.5 - center);
                const double weight = filterScale * (std::fabs(x) <= filterWidth ? 1.0 : 0.0);
                w[i - left] = weight;
                total += weight;
            }
            if (total > 0 && total != 1)
                for (int i = left; i < right; ++i)
                    w[i - left] /= total;
            // Trailing zero weights add nothing.
            while (right > left && w[right - left - 1] == 0)
                --right;
            first_[u] = static_cast<unsigned>(left);
            count_[u] = static_cast<unsigned>(right - left);
        }
    }

    unsigned Window() const { return window_; }
    unsigned First(unsigned u) const { return first_[u]; }
    unsigned Count(unsigned u) const { return count_[u]; }
    const double* Weights(unsigned u) const { return &weights_[std::size_t(u) * window_]; }

private:
    unsigned window_ = 0;
    std::vector<unsigned> first_;
    std::vector<unsigned> count_;
    std::vector<double> weights_;
};

std::uint8_t ToByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value + 0.5), 0, 255));
}

template <unsigned Channels>
void FilterRow(const std::uint8_t* source, std::uint8_t* target, const CBoxWeights& horizontal,
               unsigned width) {
    for (unsigned x = 0; x < width; ++x) {
        const std::uint8_t* pixel = source + std::size_t(horizontal.First(x)) * Channels;
        const double* weight = horizontal.Weights(x);
        double sum[Channels] = {};
        for (unsigned i = horizontal.Count(x); i > 0; --i, ++weight, pixel += Channels)
            for (unsigned c = 0; c < Channels; ++c)
                sum[c] += *weight * double(pixel[c]);
        for (unsigned c = 0; c < Channels; ++c)
            target[c] = ToByte(sum[c]);
        target += Channels;
    }
}

// Both passes of the codec's resampler, horizontal first with the half-filtered rows rounded to
// bytes, but the vertical pass takes each row as soon as the rows it needs exist: only a window
// of filtered rows is ever held, and every row is read front to back.
template <unsigned Channels>
void RescaleRows(const CFreeImageBitmap& source, CFreeImageBitmap& target,
                 const CCancelFlag* cancel) {
    const unsigned width = target.GetWidth();
    const unsigned height = target.GetHeight();
    const CBoxWeights horizontal(width, source.GetWidth());
    const CBoxWeights vertical(height, source.GetHeight());
    const std::size_t rowBytes = std::size_t(width) * Channels;
    // Rows enter in order and the windows only move forward, so no window reaches further back
    // than its own width: a ring of that many rows suffices.
    const unsigned ringRows = vertical.Window();
    std::vector<std::uint8_t> ring(rowBytes * ringRows);
    std::vector<double> sum(rowBytes);
    unsigned filtered = 0;
    for (unsigned y = 0; y < height; ++y) {
        ThrowIfCancelled(cancel);
        const unsigned first = vertical.First(y);
        const unsigned end = first + vertical.Count(y);
        for (; filtered < end; ++filtered)
            FilterRow<Channels>(source.GetScanLine(static_cast<int>(filtered)),
                                &ring[(filtered % ringRows) * rowBytes], horizontal, width);
        std::fill(sum.begin(), sum.end(), 0.0);
        const double* weight = vertical.Weights(y);
        for (unsigned row = first; row < end; ++row, ++weight) {
            const std::uint8_t* pixels = &ring[(row % ringRows) * rowBytes];
            for (std::size_t i = 0; i < rowBytes; ++i)
                sum[i] += *weight * double(pixels[i]);
        }
        std::uint8_t* out = target.GetScanLine(static_cast<int>(y));
        for (std::size_t i = 0; i < rowBytes; ++i)
            out[i] = ToByte(sum[i]);
    }
}

} // namespace

CFreeImageBitmap RescaleBox(const CFreeImageBitmap& picture, int width, int height,
                            const CCancelFlag* cancel) {
    const unsigned depth = picture.GetBPP();
    if (width < 1 || height < 1 || picture.GetImageType() != FIT_BITMAP)
        return picture.Rescale(width, height, FILTER_BOX);
    const bool grey = depth == 8 && picture.GetColorType() == FIC_MINISBLACK;
    // The codec resamples a palette picture in full colour, with alpha when it has transparency:
    // so does this, row by row, instead of inside the codec where no cancel reaches.
    if (depth == 8 && !grey) {
        ThrowIfCancelled(cancel);
        const CFreeImageBitmap colours = FreeImage_IsTransparent(picture.Get())
                                             ? picture.ConvertTo32Bits()
                                             : picture.ConvertTo24Bits();
        return RescaleBox(colours, width, height, cancel);
    }
    if (depth != 8 && depth != 24 && depth != 32)
        return picture.Rescale(width, height, FILTER_BOX);
    // At its own size every pixel is its own box: the filter would give the very same picture.
    if (static_cast<unsigned>(width) == picture.GetWidth() &&
        static_cast<unsigned>(height) == picture.GetHeight())
        return picture.Clone();

    FIBITMAP* made = FreeImage_Allocate(width, height, static_cast<int>(depth), FI_RGBA_RED_MASK,
                                        FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (made == nullptr)
        throw std::runtime_error("rescale");
    CFreeImageBitmap result;
    result.Attach(made);
    // The resolution and metadata travel along, as with the codec's resampler, so that encoded
    // results match too.
    if (!FreeImage_CloneMetadata(result.Get(), picture.Get()))
        throw std::runtime_error("rescale");
    if (grey) {
        RGBQUAD* palette = FreeImage_GetPalette(result.Get());
        for (unsigned i = 0; i < 256; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = static_cast<BYTE>(i);
        RescaleRows<1>(picture, result, cancel);
    } else if (depth == 24) {
        RescaleRows<3>(picture, result, cancel);
    } else {
        RescaleRows<4>(picture, result, cancel);
    }
    return result;
}

CFreeImageBitmap ToStandardBitmap(const CFreeImageBitmap& picture) {
    if (picture.GetImageType() == FIT_BITMAP)
        return picture.Clone();
    return StandardOf(picture);
}

CFreeImageBitmap To24Bits(const CFreeImageBitmap& picture) {
    return ToStandardDepth(picture, 24, &CFreeImageBitmap::ConvertTo24Bits);
}

CFreeImageBitmap To32Bits(const CFreeImageBitmap& picture) {
    return ToStandardDepth(picture, 32, &CFreeImageBitmap::ConvertTo32Bits);
}

int JpegFlags(int quality) noexcept {
    return quality | JPEG_SUBSAMPLING_444 | JPEG_OPTIMIZE | JPEG_BASELINE;
}

void SaveJpeg(const CFreeImageBitmap& picture, std::ostream& output, int quality,
              const CCancelFlag* cancel) {
    CFreeImageIOOstream adapter(output, cancel);
    // The encoder takes 24-bit pictures only. One that already is one is encoded as it stands:
    // a copy would change nothing but the memory needed.
    if (picture.GetImageType() == FIT_BITMAP && picture.GetBPP() == 24) {
        picture.SaveToHandle(FIF_JPEG, adapter, JpegFlags(quality));
        return;
    }
    To24Bits(picture).SaveToHandle(FIF_JPEG, adapter, JpegFlags(quality));
}

} // namespace characters

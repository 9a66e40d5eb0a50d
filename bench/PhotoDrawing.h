#pragma once

// Photo-like pictures for the benchmarks, drawn rather than shipped: what makes photos hard to
// compress and slow to decode, the same for every benchmark and every run of one seed.

#include <FreeImage.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 16);
    }
    float Uniform() { return static_cast<float>(Next() & 0xFFFFFF) / 16777216.0f; }

private:
    std::uint64_t state_;
};

// Smooth random values on a coarse grid, interpolated: the texture of surfaces and foliage.
class ValueNoise {
public:
    ValueNoise(int width, int height, int cell, float amplitude, Random& random)
        : cell_(cell), columns_(width / cell + 2) {
        values_.resize(static_cast<size_t>(columns_) * (height / cell + 2));
        for (float& v : values_)
            v = (random.Uniform() * 2 - 1) * amplitude;
    }
    float At(int x, int y) const {
        const int cx = x / cell_;
        const int cy = y / cell_;
        const float fx = static_cast<float>(x % cell_) / static_cast<float>(cell_);
        const float fy = static_cast<float>(y % cell_) / static_cast<float>(cell_);
        const float* row0 = &values_[static_cast<size_t>(cy) * columns_ + cx];
        const float* row1 = row0 + columns_;
        const float top = row0[0] + (row0[1] - row0[0]) * fx;
        const float bottom = row1[0] + (row1[1] - row1[0]) * fx;
        return top + (bottom - top) * fy;
    }

private:
    int cell_;
    int columns_;
    std::vector<float> values_;
};

// A picture with what makes photos hard to compress: smooth gradients of light and colour,
// surface texture, and sensor noise in every pixel. With `alpha`, a soft-edged cut-out.
inline Bitmap MakePhoto(int width, int height, bool alpha, unsigned seed) {
    Random random(seed);
    Bitmap bitmap(FreeImage_Allocate(width, height, alpha ? 32 : 24));
    if (!bitmap)
        throw std::runtime_error("allocate picture");
    // Gradients as sums of separable waves: tables per row and per column keep this fast.
    constexpr int waves = 3;
    std::vector<float> columnWave(static_cast<size_t>(width) * waves * 3);
    std::vector<float> rowWave(static_cast<size_t>(height) * waves * 3);
    for (int channel = 0; channel < 3; ++channel) {
        for (int k = 0; k < waves; ++k) {
            const float fx = (0.5f + random.Uniform() * 3) * 6.2831853f / static_cast<float>(width);
            const float fy =
                (0.5f + random.Uniform() * 3) * 6.2831853f / static_cast<float>(height);
            const float px = random.Uniform() * 6.2831853f;
            const float py = random.Uniform() * 6.2831853f;
            const float amplitude = 18 + random.Uniform() * 30;
            for (int x = 0; x < width; ++x)
                columnWave[(static_cast<size_t>(x) * waves + k) * 3 + channel] =
                    std::sin(fx * static_cast<float>(x) + px) * amplitude;
            for (int y = 0; y < height; ++y)
                rowWave[(static_cast<size_t>(y) * waves + k) * 3 + channel] =
                    std::cos(fy * static_cast<float>(y) + py);
        }
    }
    const float base[3] = {90 + random.Uniform() * 70, 90 + random.Uniform() * 70,
                           90 + random.Uniform() * 70};
    const ValueNoise coarse(width, height, 97, 22, random);
    const ValueNoise fine(width, height, 13, 9, random);
    const ValueNoise detail(width, height, 4, 10, random);
    const float cx = static_cast<float>(width) / 2;
    const float cy = static_cast<float>(height) / 2;
    const unsigned step = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
        const float* rowW = &rowWave[static_cast<size_t>(y) * waves * 3];
        for (int x = 0; x < width; ++x) {
            const float* colW = &columnWave[static_cast<size_t>(x) * waves * 3];
            const float texture = coarse.At(x, y) + fine.At(x, y) + detail.At(x, y);
            BYTE* pixel = row + static_cast<unsigned>(x) * step;
            const int channels[3] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE};
            for (int c = 0; c < 3; ++c) {
                float v = base[c] + texture;
                for (int k = 0; k < waves; ++k)
                    v += colW[k * 3 + c] * rowW[k * 3 + c];
                // Sensor noise: roughly normal, a few levels wide.
                const std::uint32_t r = random.Next();
                v += (static_cast<float>(r & 0xFF) + static_cast<float>((r >> 8) & 0xFF) - 255) /
                     32.0f;
                pixel[channels[c]] = static_cast<BYTE>(std::clamp(v, 0.0f, 255.0f));
            }
            if (alpha) {
                const float dx = (static_cast<float>(x) - cx) / cx;
                const float dy = (static_cast<float>(y) - cy) / cy;
                const float edge = 1 - (dx * dx + dy * dy);
                pixel[FI_RGBA_ALPHA] = static_cast<BYTE>(std::clamp(edge * 4, 0.0f, 1.0f) * 255);
            }
        }
    }
    return bitmap;
}

// A PNG when the name ends in ".png" (every fourth seed with a transparent cut-out), a JPEG of
// quality 92 otherwise, as cameras write them.
inline void WritePhoto(const std::string& path, int width, int height, unsigned seed) {
    const bool png = path.ends_with(".png");
    const bool alpha = png && seed % 4 == 0;
    const Bitmap photo = MakePhoto(width, height, alpha, seed);
    if (!FreeImage_Save(png ? FIF_PNG : FIF_JPEG, photo.get(), path.c_str(),
                        png ? PNG_DEFAULT : 92))
        throw std::runtime_error("save " + path);
}

} // namespace bench

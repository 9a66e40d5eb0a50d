#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

// Files of every kind of picture the pages offer, made in code: BMPs of each depth, header and
// compression (written byte by byte, since no encoder at hand writes them all), PNGs of each
// colour type and depth, GIF and JPEG.
namespace picture_variants {

struct PictureVariant {
    QString label;
    QByteArray bytes;
};

// Every variant at this size; odd widths leave rows padded, where decoders go wrong.
std::vector<PictureVariant> MakeVariants(unsigned width, unsigned height);

// The mean difference of the two pictures' channels, 0 to 255, over every pixel and channel
// alike; both must have the same size.
double MeanDifference(const QImage& a, const QImage& b);

} // namespace picture_variants

#pragma once

#include <QImageIOHandler>
#include <QSize>

// Reads a picture of a format the screen's own decoders must never see (HEIF, AVIF, WebP, TIFF)
// for a QImageReader, with the program's decoders: the gate, the format's own library, the turn
// upright, the colour profile kept as the image's colour space. Only files are read, under
// formats named by DecoderFormatKey. The picture comes out whole, or at the scaled size asked.
class CDecoderImageHandler : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage* image) override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;
    bool supportsOption(ImageOption option) const override;

private:
    QSize scaledSize_;
};

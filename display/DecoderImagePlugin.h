#pragma once

#include <QImageIOPlugin>

// Makes the program's own decoders (CDecoderImageHandler) known to QImageReader under formats
// of their own, linked into the program rather than loaded: PreparePictureReader names them for
// the formats the screen's decoders must never see, so every reader of pictures on screen reads
// those too.
class CDecoderImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "DecoderImagePlugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override;
};

// The reader's format under which the program's own decoders read the picture format `name`
// ("heif", "avif", "webp", "tiff").
QByteArray DecoderFormatKey(const char* name);

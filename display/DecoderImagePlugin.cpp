/*
 * Registers the program's decoders with Qt's readers: a key made by DecoderFormatKey that IsOurs
 * accepts is reported readable, and create gives the reader a CDecoderImageHandler bound to its
 * device and format.
 */
#include "display/DecoderImagePlugin.h"

#include "display/DecoderImageHandler.h"

namespace {

constexpr char keyPrefix[] = "velmora-";

bool IsOurs(const QByteArray& format) {
    // These keys must equal keyPrefix plus the names passed to DecoderFormatKey;
    // DecoderFormatKey("webp") gives one of them.
    return format == "velmora-heif" || format == "velmora-avif" || format == "velmora-webp" ||
           format == "velmora-tiff";
}

} // namespace

QImageIOPlugin::Capabilities CDecoderImagePlugin::capabilities(QIODevice*,
                                                               const QByteArray& format) const {
    return IsOurs(format) ? CanRead : Capabilities();
}

QImageIOHandler* CDecoderImagePlugin::create(QIODevice* device, const QByteArray& format) const {
    // Made for any format asked; only capabilities keeps other formats away.
    auto* handler = new CDecoderImageHandler;
    handler->setDevice(device);
    handler->setFormat(format);
    return handler;
}

QByteArray DecoderFormatKey(const char* name) {
    return QByteArray(keyPrefix) + name;
}

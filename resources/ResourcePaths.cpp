/*
 * Builds the application icon from every drawn size among the compiled-in resources, and picks a
 * picture's "@2x" twin on scaled screens, falling back to the plain picture.
 */
#include "resources/ResourcePaths.h"

#include <QString>

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : applicationIconSizes)
        icon.addFile(QStringLiteral(":/icons/%1x%1/velmora-character-wizard.png").arg(size),
                     QSize(size, size));
    return icon;
}

QPixmap SharpPicture(const char* path, qreal devicePixelRatio) {
    const QString plain = QString::fromLatin1(path);
    if (devicePixelRatio <= 1)
        return QPixmap(plain);
    QString twin = plain;
    twin.insert(twin.lastIndexOf(QLatin1Char('.')), QLatin1String("@2x"));
    QPixmap sharp(twin);
    if (sharp.isNull())
        return QPixmap(plain); // a picture without a twin is enlarged as before
    sharp.setDevicePixelRatio(2);
    return sharp;
}

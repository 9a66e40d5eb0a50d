#include "resources/ResourcePaths.h"

#include <QString>

QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : applicationIconSizes)
        icon.addFile(QStringLiteral(":/icons/%1x%1/velmora-character-wizard.png").arg(size),
                     QSize(size, size));
    return icon;
}

#include "support/PrivateSettings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>

namespace testing_support {

PrivateSettings::PrivateSettings() {
    // Whatever the path is not told of still stays out of the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdWString(folder_.WidePath()));
}

PrivateSettings::~PrivateSettings() {
    // Settings made after this one is gone must not land in a removed folder, nor the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

} // namespace testing_support

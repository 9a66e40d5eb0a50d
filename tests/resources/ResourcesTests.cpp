#include "resources/ResourcePaths.h"

#include <QColor>
#include <QImage>
#include <QtTest>

// The pictures are compiled into this test only through linking velmora_resources, so every
// load below also proves that the library carries its resources into an executable.
class ResourcesTests : public QObject {
    Q_OBJECT

private slots:
    void PicturesLoadAtTheirSizes_data();
    void PicturesLoadAtTheirSizes();
    void ApplicationIconHasEveryDrawnSize();
    void PlaceholderIsASilhouetteOnTransparency();
    void SelectedRowHasItsBorderZone();
    void SelectedRowStretchesWithoutSeams();
    void DesktopFileIdNamesTheInstalledLauncher();
};

void ResourcesTests::PicturesLoadAtTheirSizes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("header") << QString(headerPicturePath) << QSize(49, 49);
    QTest::newRow("watermark") << QString(watermarkPicturePath) << QSize(164, 314);
    QTest::newRow("placeholder") << QString(avatarPlaceholderPath) << QSize(96, 96);
    QTest::newRow("selected row") << QString(selectedRowPicturePath) << QSize(120, 156);
    for (const int size : applicationIconSizes) {
        const QString path = QStringLiteral(":/icons/%1x%1/velmora-character-wizard.png").arg(size);
        QTest::newRow(qPrintable(path)) << path << QSize(size, size);
    }
}

void ResourcesTests::PicturesLoadAtTheirSizes() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
}

void ResourcesTests::ApplicationIconHasEveryDrawnSize() {
    const QIcon icon = ApplicationIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : applicationIconSizes) {
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
    }
}

void ResourcesTests::PlaceholderIsASilhouetteOnTransparency() {
    const QImage image = QImage(avatarPlaceholderPath).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(QImage(avatarPlaceholderPath).hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(95, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(48, 35)), 255); // the head
    QCOMPARE(qAlpha(image.pixel(48, 90)), 255); // the shoulders
    QCOMPARE(qAlpha(image.pixel(2, 30)), 0);    // beside the head
}

namespace {

QColor At(const QImage& image, int x, int y) {
    return image.pixelColor(x, y);
}

// Each channel within one step of the expected colour: enough for rounding, not for a mistake.
bool Near(QColor actual, QColor expected) {
    return std::abs(actual.red() - expected.red()) <= 1 &&
           std::abs(actual.green() - expected.green()) <= 1 &&
           std::abs(actual.blue() - expected.blue()) <= 1;
}

} // namespace

void ResourcesTests::SelectedRowHasItsBorderZone() {
    const QImage image(selectedRowPicturePath);
    QVERIFY(!image.hasAlphaChannel());
    const int w = image.width();
    const int h = image.height();
    const QColor frame(125, 162, 206);
    const QColor highlight(235, 244, 253);
    // The frame and the highlight along all four edges, clear of the rounded corners.
    for (int x = 2; x < w - 2; ++x) {
        QCOMPARE(At(image, x, 0), frame);
        QCOMPARE(At(image, x, h - 1), frame);
        QCOMPARE(At(image, x, 1), highlight);
        QCOMPARE(At(image, x, h - 2), highlight);
    }
    for (int y = 2; y < h - 2; ++y) {
        QCOMPARE(At(image, 0, y), frame);
        QCOMPARE(At(image, w - 1, y), frame);
        QCOMPARE(At(image, 1, y), highlight);
        QCOMPARE(At(image, w - 2, y), highlight);
    }
    // Rounded corners: the outermost corner pixels are near-white, the frame turns one pixel in.
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
        const QColor c = At(image, corner.x(), corner.y());
        QVERIFY2(c.red() >= 235 && c.green() >= 235 && c.blue() >= 235,
                 qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        const int inX = corner.x() == 0 ? 1 : w - 2;
        const int inY = corner.y() == 0 ? 1 : h - 2;
        QCOMPARE(At(image, inX, inY), frame);
    }
    // The gradient inside runs from the top colour to the bottom colour, darkening steadily.
    QVERIFY(Near(At(image, w / 2, 2), QColor(220, 234, 252)));
    QVERIFY(Near(At(image, w / 2, h - 3), QColor(193, 220, 252)));
    for (int y = 3; y < h - 2; ++y) {
        QVERIFY(At(image, w / 2, y).red() <= At(image, w / 2, y - 1).red());
        QVERIFY(At(image, w / 2, y).green() <= At(image, w / 2, y - 1).green());
    }
}

// The picture is drawn in nine parts with 3-pixel borders: edges stretch along their length and
// the centre both ways. That is seamless only if every row of the centre and of the left and
// right edges is one colour across, and the third row and column continue the centre.
void ResourcesTests::SelectedRowStretchesWithoutSeams() {
    const QImage image(selectedRowPicturePath);
    const int w = image.width();
    const int h = image.height();
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x)
            QCOMPARE(At(image, x, y), At(image, w / 2, y));
    for (int y = 0; y < 3; ++y)
        for (int x = 3; x < w - 3; ++x) {
            QCOMPARE(At(image, x, y), At(image, 3, y));
            QCOMPARE(At(image, x, h - 1 - y), At(image, 3, h - 1 - y));
        }
}

void ResourcesTests::DesktopFileIdNamesTheInstalledLauncher() {
    QVERIFY(QFile::exists(QStringLiteral(VELMORA_DESKTOP_FOLDER "/%1.desktop").arg(desktopFileId)));
}

QTEST_MAIN(ResourcesTests)
#include "ResourcesTests.moc"

#include "resources/ResourcePaths.h"
#include "support/BuildPaths.h"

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

    void TwinIsThePictureAtTwiceTheDetail_data();
    void TwinIsThePictureAtTwiceTheDetail();
    void SharpPictureFollowsTheScreen_data();
    void SharpPictureFollowsTheScreen();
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
    QVERIFY(QFile::exists(QString::fromUtf8(build_paths::DesktopFolder()) +
                          QStringLiteral("/%1.desktop").arg(desktopFileId)));
}

namespace {

QString Twin(const char* path) {
    QString twin = QString::fromLatin1(path);
    return twin.insert(twin.lastIndexOf(QLatin1Char('.')), QLatin1String("@2x"));
}

QImage Premultiplied(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The 2x picture brought down to 1x by averaging each block of four pixels: what a screen at
// scale 1 would make of it.
QImage Halved(const QImage& twin) {
    const QImage source = Premultiplied(twin);
    QImage half(source.size() / 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < half.height(); ++y) {
        for (int x = 0; x < half.width(); ++x) {
            int sum[4] = {};
            for (const QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
                const QRgb p = source.pixel(2 * x + d.x(), 2 * y + d.y());
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
                sum[3] += qAlpha(p);
            }
            half.setPixel(
                x, y,
                qRgba((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4, (sum[3] + 2) / 4));
        }
    }
    return half;
}

// The average difference per channel, in steps of 255.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage left = Premultiplied(a);
    const QImage right = Premultiplied(b);
    double total = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                     std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return total / (4.0 * left.width() * left.height());
}

// How much the picture changes from each pixel to the next across and down, squared: an edge
// drawn one pixel soft counts for more than the same edge smeared over two.
double EdgeEnergy(const QImage& image) {
    const QImage source = Premultiplied(image);
    double total = 0;
    for (int y = 0; y + 1 < source.height(); ++y) {
        for (int x = 0; x + 1 < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            for (const QRgb q : {source.pixel(x + 1, y), source.pixel(x, y + 1)}) {
                for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q),
                                    qAlpha(p) - qAlpha(q)})
                    total += double(d) * d;
            }
        }
    }
    return total;
}

// The share of the 2x picture's blocks of four whose pixels are not all alike: none in a
// picture that was merely enlarged pixel by pixel.
double ShareOfDetailedBlocks(const QImage& twin) {
    const QImage source = Premultiplied(twin);
    int detailed = 0;
    for (int y = 0; y + 1 < source.height(); y += 2) {
        for (int x = 0; x + 1 < source.width(); x += 2) {
            const QRgb first = source.pixel(x, y);
            for (const QRgb other :
                 {source.pixel(x + 1, y), source.pixel(x, y + 1), source.pixel(x + 1, y + 1)}) {
                if (std::abs(qRed(first) - qRed(other)) + std::abs(qGreen(first) - qGreen(other)) +
                        std::abs(qBlue(first) - qBlue(other)) >
                    24) {
                    ++detailed;
                    break;
                }
            }
        }
    }
    return detailed / (source.width() / 2.0 * (source.height() / 2));
}

} // namespace

void ResourcesTests::TwinIsThePictureAtTwiceTheDetail_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("header") << QString(headerPicturePath);
    QTest::newRow("watermark") << QString(watermarkPicturePath);
    QTest::newRow("placeholder") << QString(avatarPlaceholderPath);
}

void ResourcesTests::TwinIsThePictureAtTwiceTheDetail() {
    QFETCH(QString, path);
    const QImage plain(path);
    const QImage twin(Twin(qPrintable(path)));
    QVERIFY(!twin.isNull());
    QCOMPARE(twin.size(), plain.size() * 2);
    QCOMPARE(twin.hasAlphaChannel(), plain.hasAlphaChannel());

    // The same drawing: brought down to 1x it is the 1x picture, but for the rounding of edges.
    const double difference = MeanDifference(Halved(twin), plain);
    QVERIFY2(difference < 2.5, qPrintable(QString::number(difference)));

    // Not the 1x picture enlarged: its edges are sharper than a smooth enlargement's, and its
    // blocks of four differ where a pixel-by-pixel enlargement's would be alike.
    const QImage smooth =
        plain.scaled(twin.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(
        EdgeEnergy(twin) > 1.5 * EdgeEnergy(smooth),
        qPrintable(QStringLiteral("%1 against %2").arg(EdgeEnergy(twin)).arg(EdgeEnergy(smooth))));
    const double detailed = ShareOfDetailedBlocks(twin);
    QVERIFY2(detailed > 0.02, qPrintable(QString::number(detailed)));
}

void ResourcesTests::SharpPictureFollowsTheScreen_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<qreal>("screenRatio");
    QTest::addColumn<qreal>("pictureRatio");
    QTest::addColumn<QSize>("logicalSize");
    QTest::newRow("header at 1x") << QString(headerPicturePath) << 1.0 << 1.0 << QSize(49, 49);
    QTest::newRow("header at 2x") << QString(headerPicturePath) << 2.0 << 2.0 << QSize(49, 49);
    // Between the two the twin is shrunk rather than the 1x picture enlarged.
    QTest::newRow("header at 1.5x") << QString(headerPicturePath) << 1.5 << 2.0 << QSize(49, 49);
    QTest::newRow("watermark at 2x")
        << QString(watermarkPicturePath) << 2.0 << 2.0 << QSize(164, 314);
    QTest::newRow("watermark at 3x")
        << QString(watermarkPicturePath) << 3.0 << 2.0 << QSize(164, 314);
    QTest::newRow("placeholder at 2x")
        << QString(avatarPlaceholderPath) << 2.0 << 2.0 << QSize(96, 96);
    // Without a twin, the 1x picture serves every screen.
    QTest::newRow("selected row at 2x")
        << QString(selectedRowPicturePath) << 2.0 << 1.0 << QSize(120, 156);
}

void ResourcesTests::SharpPictureFollowsTheScreen() {
    QFETCH(QString, path);
    QFETCH(qreal, screenRatio);
    QFETCH(qreal, pictureRatio);
    QFETCH(QSize, logicalSize);
    const QPixmap picture = SharpPicture(qPrintable(path), screenRatio);
    QCOMPARE(picture.devicePixelRatio(), pictureRatio);
    QCOMPARE(picture.deviceIndependentSize().toSize(), logicalSize);
    QCOMPARE(picture.size(), logicalSize * pictureRatio);
}

QTEST_MAIN(ResourcesTests)
#include "ResourcesTests.moc"

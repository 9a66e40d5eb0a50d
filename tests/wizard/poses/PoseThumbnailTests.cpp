#include "characters/files/Utf8.h"
#include "display/PictureForDisplay.h"
#include "support/PictureVariants.h"
#include "support/ScratchFolder.h"
#include "wizard/poses/PoseRows.h"

#include <QImage>
#include <QtTest>
#include <fstream>
#include <string>

using testing_support::ScratchFolder;

// A thumbnail is read the quick way, scaled while decoding where the format allows; it must
// still look like the picture decoded whole and scaled down, for every kind of picture.
class PoseThumbnailTests : public QObject {
    Q_OBJECT

private slots:
    void thumbnailLooksLikeThePicture_data();
    void thumbnailLooksLikeThePicture();
};

void PoseThumbnailTests::thumbnailLooksLikeThePicture_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Odd widths, and a height that the quickest JPEG scaling can take.
    for (const QSize size : {QSize(37, 61), QSize(97, 183)})
        for (const auto& variant : picture_variants::MakeVariants(
                 static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height())))
            QTest::addRow("%s, %d x %d", variant.label.toUtf8().constData(), size.width(),
                          size.height())
                << variant.bytes;
}

void PoseThumbnailTests::thumbnailLooksLikeThePicture() {
    QFETCH(QByteArray, bytes);
    const ScratchFolder folder;
    const std::wstring path = folder / L"pose";
    {
        std::ofstream file(characters::ToUtf8(path), std::ios::binary);
        file.write(bytes.constData(), bytes.size());
        QVERIFY(file.good());
    }
    constexpr int itemHeight = 40;
    const QImage whole = LoadPictureForDisplay(path);
    QVERIFY(!whole.isNull());
    const QImage thumbnail = MakePoseThumbnail(path, itemHeight);
    QCOMPARE(thumbnail.size(), PoseThumbnailSize(whole.size(), itemHeight));
    // Averaged over areas, which Qt does for opaque and premultiplied 32-bit pictures only.
    const QImage expected =
        whole
            .convertToFormat(whole.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                     : QImage::Format_RGB32)
            .scaled(thumbnail.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Scaling while decoding filters a little differently; noise or lost colour is far beyond.
    QCOMPARE_LT(picture_variants::MeanDifference(thumbnail, expected), 6.0);
}

QTEST_MAIN(PoseThumbnailTests)
#include "PoseThumbnailTests.moc"

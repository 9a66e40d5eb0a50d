/*
 * Checks that the Qt reader set up by PreparePictureReader and the codec-library path used by the
 * save agree on every picture variant: either both refuse it, or both decode it to the same size
 * with pixels that differ by less than 4 on average. A second test writes wide-gamut pictures with
 * Qt and loads each one twice, once for display and once through PreparePicture. The colours on
 * screen must match the re-encoded JPEG to within 4 per channel, and most patches must have moved
 * away from the values written, which shows that a conversion to sRGB took place. Each case works
 * in a ScratchFolder of its own.
 */
#include "characters/export/PictureExport.h"
#include "characters/files/Utf8.h"
#include "characters/pictures/FreeImageBitmap.h"
#include "display/PictureForDisplay.h"
#include "support/PictureVariants.h"
#include "support/ScratchFolder.h"

#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

using characters::CFreeImageBitmap;
using testing_support::ScratchFolder;

// Every picture the pages show has to survive the save, which decodes with the codec library
// rather than with Qt; a picture neither can read is refused by both.

class PictureAgreementTests : public QObject {
    Q_OBJECT

private slots:
    void shownPicturesSaveAsShown_data();
    void shownPicturesSaveAsShown();
    void wideGamutPicturesAreShownInTheColoursSaved_data();
    void wideGamutPicturesAreShownInTheColoursSaved();
};

// Each row is named after its variant's label and carries the encoded bytes of a 37 x 23 picture.
void PictureAgreementTests::shownPicturesSaveAsShown_data() {
    QTest::addColumn<QByteArray>("bytes");
    for (const auto& variant : picture_variants::MakeVariants(37, 23))
        QTest::newRow(variant.label.toUtf8().constData()) << variant.bytes;
}

void PictureAgreementTests::shownPicturesSaveAsShown() {
    QFETCH(QByteArray, bytes);
    const ScratchFolder folder;
    // The file has no extension, so each reader has to decide the format from the content alone.
    const std::wstring path = folder / L"picture";
    {
        // The stream lives in its own block so that it is flushed and closed before either reader
        // opens the file.
        std::ofstream file(characters::ToUtf8(path), std::ios::binary);
        file.write(bytes.constData(), bytes.size());
        QVERIFY(file.good());
    }
    QImageReader reader;
    PreparePictureReader(reader, path);
    const QImage shown = reader.read();
    // When Qt refuses the bytes, the codec bitmap constructor must throw as well, and nothing else
    // is compared.
    if (shown.isNull()) {
        QVERIFY_THROWS_EXCEPTION(std::exception, CFreeImageBitmap{path});
        return;
    }
    QImage saved;
    try {
        // CreateDisplayImage gives the codec's decode. PreparePicture is also run and its result
        // discarded, so a throw anywhere in the save path fails the row.
        saved = CreateDisplayImage(CFreeImageBitmap(path));
        (void)characters::PreparePicture(path, characters::ExportSettings{.keepOriginal = false});
    } catch (const std::exception& error) {
        QFAIL(("shown, but the save cannot read it: " + std::string(error.what())).c_str());
    }
    QCOMPARE(saved.size(), shown.size());
    // The two decoders expand 5-bit channels and smooth JPEG colours a little differently.
    QCOMPARE_LT(
        picture_variants::MeanDifference(saved, shown.convertToFormat(QImage::Format_ARGB32)), 4.0);
}

namespace {

// Saturated colours above, mid tones below, in patches of 16 pixels.
const std::vector<QColor> patchColours{
    QColor(230, 40, 40),   QColor(40, 200, 60),  QColor(30, 60, 220),  QColor(240, 220, 20),
    QColor(128, 128, 128), QColor(180, 120, 90), QColor(60, 120, 180), QColor(150, 170, 110)};
// Side of each square patch; the test picture is 4 patches across and 2 down.
constexpr int patch = 16;

// Centre of a patch in a grid 4 patches wide. For example, index 5 with side 16 gives (1*16+8,
// 1*16+8) = (24, 24).
QPoint PatchCentre(int index, int side) {
    return {(index % 4) * side + side / 2, (index / 4) * side + side / 2};
}

// Largest gap over the three colour channels, with alpha ignored. For example, (230,40,40) against
// (226,43,40) gives 4.
int Difference(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

} // namespace

// Each row gives a named colour space stored as an int, the Qt writer format, and whether an
// opaque mask is written beside the picture.
void PictureAgreementTests::wideGamutPicturesAreShownInTheColoursSaved_data() {
    QTest::addColumn<int>("space");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("masked");
    QTest::newRow("display p3 png") << int(QColorSpace::DisplayP3) << QByteArray("png") << false;
    QTest::newRow("adobe rgb jpeg") << int(QColorSpace::AdobeRgb) << QByteArray("jpeg") << false;
    QTest::newRow("display p3 png with a mask")
        << int(QColorSpace::DisplayP3) << QByteArray("png") << true;
    QTest::newRow("adobe rgb jpeg with a mask")
        << int(QColorSpace::AdobeRgb) << QByteArray("jpeg") << true;
}

// The screen converts to sRGB as the save does, so the package shows what the wizard showed.
void PictureAgreementTests::wideGamutPicturesAreShownInTheColoursSaved() {
    QFETCH(int, space);
    QFETCH(QByteArray, format);
    QFETCH(bool, masked);
    QImage picture(4 * patch, 2 * patch, QImage::Format_RGB32);
    for (int i = 0; i < 8; ++i)
        for (int y = 0; y < patch; ++y)
            for (int x = 0; x < patch; ++x)
                picture.setPixelColor((i % 4) * patch + x, (i / 4) * patch + y, patchColours[i]);
    // Tags the existing pixel values with the wide-gamut space, so the same numbers now stand for
    // different colours.
    picture.setColorSpace(QColorSpace(static_cast<QColorSpace::NamedColorSpace>(space)));
    const ScratchFolder folder;
    const std::wstring path = folder / L"photo";
    QImageWriter writer(QString::fromStdWString(path), format);
    // Quality 100 keeps the JPEG loss inside the tolerances checked below.
    writer.setQuality(100);
    QVERIFY(writer.write(picture));
    if (masked) {
        QImage mask(picture.size(), QImage::Format_Grayscale8);
        // The mask is fully opaque, so the masked rows change only the loading path, not the
        // colours.
        mask.fill(255);
        QVERIFY(mask.save(QString::fromStdWString(folder / L"photo.mask"), "png"));
    }

    const QImage shown = LoadPictureForDisplay(path);
    // Fitted into half the size, so that the save re-encodes it whatever the sizes.
    const characters::PreparedPicture prepared =
        characters::PreparePicture(path, characters::ExportSettings{.keepOriginal = false,
                                                                    .fitIntoDimensions = true,
                                                                    .maxWidth = 2 * patch,
                                                                    .maxHeight = patch,
                                                                    .jpegQuality = 100});
    // With these settings the prepared picture holds re-encoded bytes; std::get throws if it holds
    // the other alternative.
    const std::string& jpeg = std::get<characters::StoredBytes>(prepared.picture).data;
    QImage saved;
    QVERIFY(saved.loadFromData(reinterpret_cast<const uchar*>(jpeg.data()),
                               static_cast<int>(jpeg.size()), "jpeg"));
    int converted = 0;
    for (int i = 0; i < 8; ++i) {
        const QColor onScreen = shown.pixelColor(PatchCentre(i, patch));
        // The saved picture is half the size, so its patches are 8 pixels wide and each one is
        // sampled at its own centre.
        const QColor inPackage = saved.pixelColor(PatchCentre(i, patch / 2));
        QVERIFY2(Difference(onScreen, inPackage) <= 4,
                 qPrintable(QStringLiteral("patch %1: shown %2, saved %3")
                                .arg(i)
                                .arg(onScreen.name(), inPackage.name())));
        // At least 6 of the 8 shown patches must differ from the value written by more than 6,
        // which leaves room for colours that the conversion barely moves.
        converted += Difference(onScreen, patchColours[i]) > 6;
    }
    QCOMPARE_GE(converted, 6);
}

QTEST_MAIN(PictureAgreementTests)
#include "PictureAgreementTests.moc"

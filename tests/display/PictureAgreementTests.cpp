#include "characters/FreeImageBitmap.h"
#include "characters/PictureExport.h"
#include "characters/Utf8.h"
#include "display/PictureForDisplay.h"
#include "support/PictureVariants.h"
#include "support/ScratchFolder.h"

#include <QImageReader>
#include <QtTest>
#include <cstdint>
#include <fstream>
#include <string>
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
};

void PictureAgreementTests::shownPicturesSaveAsShown_data() {
    QTest::addColumn<QByteArray>("bytes");
    for (const auto& variant : picture_variants::MakeVariants(37, 23))
        QTest::newRow(variant.label.toUtf8().constData()) << variant.bytes;
}

void PictureAgreementTests::shownPicturesSaveAsShown() {
    QFETCH(QByteArray, bytes);
    const ScratchFolder folder;
    const std::wstring path = folder / L"picture";
    {
        std::ofstream file(characters::ToUtf8(path), std::ios::binary);
        file.write(bytes.constData(), bytes.size());
        QVERIFY(file.good());
    }
    QImageReader reader;
    PreparePictureReader(reader, path);
    const QImage shown = reader.read();
    if (shown.isNull()) {
        QVERIFY_THROWS_EXCEPTION(std::exception, CFreeImageBitmap{path});
        return;
    }
    QImage saved;
    try {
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

QTEST_MAIN(PictureAgreementTests)
#include "PictureAgreementTests.moc"

/*
 * Tests the display-side loading of pictures. LoadPictureForDisplay is checked as it takes alpha
 * from a mask file beside the picture, raises the failure of the step that could not read its
 * input, and decodes by content rather than by name. Other tests check that PreparePictureReader
 * refuses formats the program does not offer, and that the program's own decoders serve some
 * formats through QImageReader with the same pixels the codec gives. The rest check that
 * CreateDisplayImage turns any depth into top-down ARGB32, and that FitAndCentre places a size
 * inside a box. Helpers write the pictures and masks with the codec library, so the expected
 * pixels come from the same decoder the program uses.
 */
#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/ImageConversions.h"
#include "characters/pictures/Masks.h"
#include "display/FitAndCentre.h"
#include "display/PictureForDisplay.h"
#include "support/BuildPaths.h"
#include "support/PictureMaking.h"
#include "support/Pictures.h"
#include "support/ScratchFolder.h"

#include <QColorSpace>
#include <QImageReader>
#include <QtTest>
#include <boost/filesystem/operations.hpp>
#include <cstdint>
#include <stdexcept>
#include <string>

using characters::CFreeImageBitmap;
using picture_making::Rgba;
using testing_support::ScratchFolder;

namespace {

// Kind of picture that SavePicture writes: a JPEG with no alpha, a PNG with alpha of its own, or a
// GIF whose palette index 0 is transparent.
enum class Source { Jpeg, PngWithOwnAlpha, TransparentGif };

// Differs in every row and column, so a flipped or shifted copy shows.
std::uint8_t MaskValue(unsigned x, unsigned y) {
    // Gives (y*37 + x*11) mod 256. For example, (2,1) gives 37 + 22 = 59.
    return static_cast<std::uint8_t>((y * 37 + x * 11) & 0xFF);
}

// Builds a 32-bit picture whose alpha holds MaskValue, then saves as PNG the mask that SplitAlpha
// separates from it.
void SaveMask(unsigned width, unsigned height, const std::wstring& path) {
    const CFreeImageBitmap carrier =
        picture_making::MakePicture(width, height, 32, [](unsigned x, unsigned y) {
            return Rgba{.r = 0, .g = 0, .b = 0, .a = MaskValue(x, y)};
        });
    picture_making::Save(characters::SplitAlpha(carrier).mask, FIF_PNG, path);
}

std::wstring SavePicture(const ScratchFolder& folder, Source source, unsigned width,
                         unsigned height) {
    // Red grows by 40 per column and green by 25 per row, while alpha falls with the column. This
    // gives the PNG alpha of its own, which the mask has to replace.
    const auto colour = [](unsigned x, unsigned y) {
        return Rgba{.r = static_cast<std::uint8_t>(x * 40),
                    .g = static_cast<std::uint8_t>(y * 25),
                    .b = 200,
                    .a = static_cast<std::uint8_t>(255 - x)};
    };
    switch (source) {
    case Source::Jpeg: {
        const std::wstring path = folder / L"wave.jpg";
        picture_making::Save(picture_making::MakePicture(width, height, 24, colour), FIF_JPEG, path,
                             90);
        return path;
    }
    case Source::PngWithOwnAlpha: {
        const std::wstring path = folder / L"wave.png";
        picture_making::Save(picture_making::MakePicture(width, height, 32, colour), FIF_PNG, path);
        return path;
    }
    // Each pixel holds palette index x + y, and index 0 is marked transparent, so the top-left
    // pixel is transparent until a mask overrides it.
    case Source::TransparentGif: {
        const std::wstring path = folder / L"wave.gif";
        picture_making::Save(
            picture_making::MakePalettized(
                width, height, [](unsigned x, unsigned y) { return std::uint8_t(x + y); }, 0),
            FIF_GIF, path);
        return path;
    }
    }
    // Reached only when source holds a value outside the enumerators.
    throw std::logic_error("unknown source");
}

// Every pixel: the colour as the codec decodes the picture, the alpha as the test defines it.
void ComparePixels(const QImage& shown, const CFreeImageBitmap& picture,
                   const std::function<std::uint8_t(unsigned, unsigned)>& alpha) {
    // The expected colours come from the codec's own 32-bit conversion, so the check is agreement
    // with the codec rather than fixed values.
    const CFreeImageBitmap expected = characters::To32Bits(picture);
    QCOMPARE(shown.format(), QImage::Format_ARGB32);
    QCOMPARE(shown.width(), int(expected.GetWidth()));
    QCOMPARE(shown.height(), int(expected.GetHeight()));
    for (unsigned y = 0; y < expected.GetHeight(); ++y) {
        for (unsigned x = 0; x < expected.GetWidth(); ++x) {
            const Rgba want = picture_making::PixelAt(expected, x, y);
            const QRgb got = shown.pixel(int(x), int(y));
            const QString where = QStringLiteral("at %1,%2").arg(x).arg(y);
            QVERIFY2(qRed(got) == want.r && qGreen(got) == want.g && qBlue(got) == want.b,
                     qPrintable(where));
            // The caller supplies the expected alpha: either the mask pattern or the codec's own
            // alpha.
            QVERIFY2(qAlpha(got) == alpha(x, y), qPrintable(where));
        }
    }
}

} // namespace

// Lets Source be used as a QTest data column.
Q_DECLARE_METATYPE(Source)

class PictureForDisplayTests : public QObject {
    Q_OBJECT

private slots:
    void maskedPictureTakesItsAlphaFromTheMask_data();
    void maskedPictureTakesItsAlphaFromTheMask();
    void unusableMaskRaisesItsStep_data();
    void unusableMaskRaisesItsStep();
    void unmaskedPictureIsDecodedByContent_data();
    void unmaskedPictureIsDecodedByContent();
    void readerRefusesWhatTheGateRefuses_data();
    void readerRefusesWhatTheGateRefuses();
    void formatsOfTheirOwnLibrariesAreReadByOurDecoders_data();
    void formatsOfTheirOwnLibrariesAreReadByOurDecoders();
    void displayImageOfAnyDepthIsArgbTopDown_data();
    void displayImageOfAnyDepthIsArgbTopDown();
    void fitAndCentre_data();
    void fitAndCentre();
};

void PictureForDisplayTests::maskedPictureTakesItsAlphaFromTheMask_data() {
    QTest::addColumn<Source>("source");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Widths stay at 6 or below, so the colour helper's x*40 never exceeds 200.
    QTest::newRow("jpeg") << Source::Jpeg << 6 << 5;
    QTest::newRow("jpeg one pixel wide") << Source::Jpeg << 1 << 7;
    QTest::newRow("png whose own alpha is replaced") << Source::PngWithOwnAlpha << 5 << 3;
    QTest::newRow("gif whose transparent colour is replaced") << Source::TransparentGif << 4 << 6;
}

void PictureForDisplayTests::maskedPictureTakesItsAlphaFromTheMask() {
    QFETCH(Source, source);
    QFETCH(int, width);
    QFETCH(int, height);
    const ScratchFolder folder;
    const std::wstring path = SavePicture(folder, source, unsigned(width), unsigned(height));
    // GetMaskPath gives the mask name that LoadPictureForDisplay looks for beside the picture.
    SaveMask(unsigned(width), unsigned(height), characters::GetMaskPath(path));

    const QImage shown = LoadPictureForDisplay(path);
    // MaskValue must win even where the PNG or the GIF carried transparency of its own.
    ComparePixels(shown, CFreeImageBitmap(path), MaskValue);
}

// Each row gives which mask to write, whether the picture itself decodes, and the exact
// runtime_error message expected.
void PictureForDisplayTests::unusableMaskRaisesItsStep_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("pictureDecodes");
    QTest::addColumn<QString>("failure");
    QTest::newRow("mask one row taller") << "taller" << true << "images size must be equal";
    QTest::newRow("mask in colour") << "colour" << true << "invalid mask";
    QTest::newRow("mask that is not a picture") << "text" << true << "get file type";
    // Here the mask is valid but the picture is text, and the failure carries the same message as
    // a mask that is not a picture.
    QTest::newRow("picture that is not a picture") << "fine" << false << "get file type";
}

void PictureForDisplayTests::unusableMaskRaisesItsStep() {
    QFETCH(QString, mask);
    QFETCH(bool, pictureDecodes);
    QFETCH(QString, failure);
    const ScratchFolder folder;
    const std::wstring picture = folder / L"wave.jpg";
    const std::wstring maskPath = folder / L"wave.mask";
    if (pictureDecodes)
        picture_making::Save(picture_making::MakeFlat(8, 6, 24), FIF_JPEG, picture);
    else
        folder.WriteFile(L"wave.jpg", "not a picture");
    // The masks are an 8 x 7 mask against an 8 x 6 picture, 24-bit colour noise, plain text, or
    // otherwise a valid 8 x 6 mask.
    if (mask == "taller")
        SaveMask(8, 7, maskPath);
    else if (mask == "colour")
        picture_making::Save(picture_making::MakeNoise(8, 6, 24), FIF_PNG, maskPath);
    else if (mask == "text")
        folder.WriteFile(L"wave.mask", "not a picture either");
    else
        SaveMask(8, 6, maskPath);

    // Returning normally reaches QFAIL, and any exception other than runtime_error escapes and
    // fails the test.
    try {
        LoadPictureForDisplay(picture);
        QFAIL("no failure raised");
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString::fromUtf8(error.what()), failure);
    }
}

// Pictures with no usable mask. A 0 x 0 size with alpha -1 marks a null image, returned without a
// throw.
void PictureForDisplayTests::unmaskedPictureIsDecodedByContent_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");        // 0 x 0: no picture
    QTest::addColumn<int>("alphaAtOrigin"); // of the top left pixel
    // Only this picture has a transparent top-left pixel, from its own alpha.
    QTest::newRow("png with its own alpha") << "alpha" << QSize(40, 30) << 0;
    QTest::newRow("png named like a jpeg") << "misnamed" << QSize(12, 9) << 255;
    QTest::newRow("non-ascii name") << "accented" << QSize(10, 10) << 255;
    // A directory at the mask's path is passed over, and the picture loads opaque.
    QTest::newRow("folder where a mask would be") << "mask folder" << QSize(10, 10) << 255;
    QTest::newRow("picture named like a mask") << "named mask" << QSize(8, 6) << 255;
    // A 40 x 20 picture stored with orientation 6 must come back upright as 20 x 40.
    QTest::newRow("jpeg taken sideways") << "exif" << QSize(20, 40) << 255;
    // Both text and a missing file give a null image rather than an exception.
    QTest::newRow("text file") << "text" << QSize(0, 0) << -1;
    QTest::newRow("missing file") << "missing" << QSize(0, 0) << -1;
}

void PictureForDisplayTests::unmaskedPictureIsDecodedByContent() {
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(int, alphaAtOrigin);
    const ScratchFolder folder;
    std::wstring path;
    if (kind == "alpha") {
        path = testing_support::WritePicture(folder, L"wave.png", 40, 30, "png", true);
    } else if (kind == "misnamed") {
        path = folder / L"photo.jpg";
        picture_making::Save(picture_making::MakeNoise(12, 9, 24), FIF_PNG, path);
    } else if (kind == "accented") {
        path = testing_support::WritePicture(folder, L"\u00e9tonn\u00e9e.png", 10, 10);
    } else if (kind == "mask folder") {
        path = testing_support::WritePicture(folder, L"wave.png", 10, 10);
        boost::filesystem::create_directory(folder.Path() / "wave.mask");
    } else if (kind == "named mask") {
        // A mask file chosen as a picture: its grey values stay colours, not transparency.
        path = folder / L"wave.mask";
        SaveMask(8, 6, path);
    } else if (kind == "exif") {
        // Orientation 6: the camera was turned a quarter clockwise.
        path = folder.WriteFile(
            L"photo.jpg",
            picture_making::WithExifOrientation(
                picture_making::Encode(picture_making::MakeFlat(40, 20, 24), FIF_JPEG, 90), 6));
    } else if (kind == "text") {
        path = folder.WriteFile(L"notes.png", "just some words");
    } else {
        path = folder / L"gone.png";
    }

    const QImage shown = LoadPictureForDisplay(path);
    QCOMPARE(shown.size(), size);
    // An alpha of -1 marks the rows whose image must be null; the other rows check the top-left
    // pixel's alpha.
    if (alphaAtOrigin >= 0)
        QCOMPARE(qAlpha(shown.pixel(0, 0)), alphaAtOrigin);
    else
        QVERIFY(shown.isNull());
}

void PictureForDisplayTests::readerRefusesWhatTheGateRefuses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    // Encodes a flat 16 x 16 24-bit picture with the codec library in the given format, using flag
    // 0.
    const auto encoded = [](FREE_IMAGE_FORMAT format) {
        const std::string bytes =
            picture_making::Encode(picture_making::MakeFlat(16, 16, 24), format, 0);
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    };
    QTest::newRow("png") << encoded(FIF_PNG) << true;
    // Qt has decoders of its own for these; the program offers none of them.
    QTest::newRow("ppm") << encoded(FIF_PPMRAW) << false;
    QTest::newRow("ico") << encoded(FIF_ICO) << false;
    QTest::newRow("xpm") << QByteArray(
                                "/* XPM */\nstatic char* x[] = {\"1 1 1 1\", \"a c #FF0000\", "
                                "\"a\"};\n")
                         << false;
    // The header of a PNG of 8193 x 8193 pixels: Qt would take it on.
    QTest::newRow("png beyond the pixel limit")
        << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000020010000200108020000000000")
        << false;
}

void PictureForDisplayTests::readerRefusesWhatTheGateRefuses() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    const ScratchFolder folder;
    // Every row is saved under a .png name, so acceptance has to rest on the bytes.
    const std::wstring path = folder.WriteFile(L"picture.png", bytes.toStdString());
    QImageReader reader;
    PreparePictureReader(reader, path);
    // For each row, canRead, Qt's read and LoadPictureForDisplay must all agree.
    QCOMPARE(reader.canRead(), readable);
    QCOMPARE(reader.read().isNull(), !readable);
    QCOMPARE(LoadPictureForDisplay(path).isNull(), !readable);
}

// The sample files sit in the build's FormatSamples folder. Each row gives the decoder name the
// reader should pick, the size once upright, and whether the read image carries a valid colour
// space.
void PictureForDisplayTests::formatsOfTheirOwnLibrariesAreReadByOurDecoders_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("upright");
    QTest::addColumn<bool>("profiled");
    QTest::newRow("webp with a profile")
        << "icc.webp" << QByteArray("velmora-webp") << QSize(32, 24) << true;
    QTest::newRow("webp turned") << "orientation6.webp" << QByteArray("velmora-webp")
                                 << QSize(24, 32) << false;
    QTest::newRow("tiff with alpha")
        << "alpha.tif" << QByteArray("velmora-tiff") << QSize(32, 24) << false;
    QTest::newRow("heic") << "rgb.heic" << QByteArray("velmora-heif") << QSize(32, 24) << false;
    QTest::newRow("avif with a profile made for it")
        << "bt2020.avif" << QByteArray("velmora-avif") << QSize(32, 24) << true;
    QTest::newRow("avif turned") << "irot1.avif" << QByteArray("velmora-avif") << QSize(24, 32)
                                 << false;
}

// Every reader of pictures on screen (thumbnails, the avatar, the poses list) reads these formats
// through the program's decoders, never Qt's own: the same pixels as the package gets, upright,
// their colour space kept for the screen.
void PictureForDisplayTests::formatsOfTheirOwnLibrariesAreReadByOurDecoders() {
    QFETCH(QString, file);
    QFETCH(QByteArray, format);
    QFETCH(QSize, upright);
    QFETCH(bool, profiled);
    const std::wstring path = QString(build_paths::FormatSamples() + ("/" + file)).toStdWString();
    QImageReader reader;
    PreparePictureReader(reader, path);
    // The prepared reader must report the program's decoder named in the row.
    QCOMPARE(reader.format(), format);
    QVERIFY(reader.canRead());
    // The size is reported upright before reading, so the turned samples give 24 x 32.
    QCOMPARE(reader.size(), upright);
    const QImage read = reader.read();
    QCOMPARE(read.size(), upright);
    QCOMPARE(read.colorSpace().isValid(), profiled);
    const QImage decoded = CreateDisplayImage(CFreeImageBitmap(path));
    // The reader's output, once converted to ARGB32, must equal CreateDisplayImage of the codec
    // bitmap pixel for pixel.
    QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), decoded);
    // Shown on screen in sRGB, as the package stores it.
    QCOMPARE(LoadPictureForDisplay(path), InScreenColours(decoded));

    // A thumbnail asks for a smaller picture.
    QImageReader scaled;
    PreparePictureReader(scaled, path);
    // For example, 32 x 24 asks for 16 x 12, and the read must deliver exactly that size.
    scaled.setScaledSize(upright / 2);
    QCOMPARE(scaled.read().size(), upright / 2);
}

void PictureForDisplayTests::displayImageOfAnyDepthIsArgbTopDown_data() {
    QTest::addColumn<int>("depth");
    QTest::newRow("24-bit colour") << 24;
    QTest::newRow("palette with a transparent colour") << 8;
}

void PictureForDisplayTests::displayImageOfAnyDepthIsArgbTopDown() {
    QFETCH(int, depth);
    // The 8-bit picture holds palette index x*4 + y with index 6 transparent; otherwise the
    // picture is 24-bit noise. Both are 5 x 4.
    const CFreeImageBitmap picture =
        depth == 8 ? picture_making::MakePalettized(
                         5, 4, [](unsigned x, unsigned y) { return std::uint8_t(x * 4 + y); }, 6)
                   : picture_making::MakeNoise(5, 4, 24);
    const CFreeImageBitmap reference = characters::To32Bits(picture);
    // The expected alpha is the codec's own 32-bit conversion, so palette transparency has to come
    // through.
    ComparePixels(CreateDisplayImage(picture), picture, [&](unsigned x, unsigned y) {
        return picture_making::PixelAt(reference, x, y).a;
    });
    if (depth == 8) // index 6 sits at column 1, row 2
        QCOMPARE(qAlpha(CreateDisplayImage(picture).pixel(1, 2)), 0);
}

// Each row gives the picture size, the box and the expected rectangle; an empty QRect means
// nothing is drawn.
void PictureForDisplayTests::fitAndCentre_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QRect>("drawn");
    QTest::newRow("square shrunk to the box")
        << QSize(96, 96) << QRect(1, 1, 48, 48) << QRect(1, 1, 48, 48);
    // 200 x 100 scales to 48 x 24, which leaves 24 rows spare. Half of them go above, so y = 1 +
    // 12 = 13.
    QTest::newRow("wide picture centred down")
        << QSize(200, 100) << QRect(1, 1, 48, 48) << QRect(1, 13, 48, 24);
    // 30 x 40 fits unscaled. (100-30)/2 = 35 gives x = 45, and (52-40)/2 = 6 gives y = 26.
    QTest::newRow("small picture kept at its size")
        << QSize(30, 40) << QRect(10, 20, 100, 52) << QRect(45, 26, 30, 40);
    // 5 columns spare put 2 on the left, so x = 5; 6 rows spare put 3 above, so y = 8.
    QTest::newRow("odd room rounds toward the top left")
        << QSize(10, 10) << QRect(3, 5, 15, 16) << QRect(5, 8, 10, 10);
    // Scaling by 40/800 gives 40 x 5, and (52-5)/2 rounds down to 23, so y = 64 + 23 = 87.
    QTest::newRow("box away from the origin")
        << QSize(800, 100) << QRect(102, 64, 40, 52) << QRect(102, 87, 40, 5);
    // A width of 192/5000 of a pixel rounds to 0, leaving an empty rectangle at x = (192-0)/2 =
    // 96.
    QTest::newRow("thin picture rounds away")
        << QSize(1, 5000) << QRect(0, 0, 192, 192) << QRect(96, 0, 0, 192);
    QTest::newRow("picture without pixels") << QSize(0, 0) << QRect(0, 0, 48, 48) << QRect();
    QTest::newRow("box without room") << QSize(10, 10) << QRect(1, 1, 0, 5) << QRect();
}

void PictureForDisplayTests::fitAndCentre() {
    QFETCH(QSize, picture);
    QFETCH(QRect, box);
    QFETCH(QRect, drawn);
    const QRect result = FitAndCentre(picture, box);
    QCOMPARE(result, drawn);
    // Whatever is drawn must lie inside the box.
    QVERIFY(result.isEmpty() || box.contains(result));
}

QTEST_GUILESS_MAIN(PictureForDisplayTests)
#include "PictureForDisplayTests.moc"

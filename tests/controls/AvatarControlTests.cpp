/*
 * Qt tests for CAvatarControl, which draws a one-pixel frame around a white ground holding the
 * current picture. Each test grabs the widget as an image and checks the frame and where non-white
 * pixels land. Pictures are shrunk to fit inside the frame, never enlarged, and centred, and
 * shrinking averages rather than samples. A picture made beforehand with Drawn is used until the
 * size changes. Only one dropped local file is taken, and it is reported through FileDropped.
 */
#include "controls/AvatarControl.h"
#include "support/Drops.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Expected colour of every pixel on the outer ring; white is the ground inside it.
const QRgb frame = qRgb(171, 173, 179);
const QRgb white = qRgb(255, 255, 255);

// grab() paints the widget into a pixmap; converting to RGB32 makes every pixel opaque so it
// compares equal to qRgb values.
QImage Render(CAvatarControl& control) {
    return control.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Filled(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// The outermost ring of pixels is the frame, whatever is drawn inside.
bool HasFrame(const QImage& shot) {
    // Checks the top and bottom rows, then the left and right columns, returning false at the
    // first pixel that is not the frame colour.
    const int right = shot.width() - 1;
    const int bottom = shot.height() - 1;
    for (int x = 0; x <= right; ++x) {
        if (shot.pixel(x, 0) != frame || shot.pixel(x, bottom) != frame)
            return false;
    }
    for (int y = 0; y <= bottom; ++y) {
        if (shot.pixel(0, y) != frame || shot.pixel(right, y) != frame)
            return false;
    }
    return true;
}

// The smallest rectangle holding every pixel inside the frame that is not the white ground.
QRect PaintedBounds(const QImage& shot) {
    // A default QRect is null and |= with a null rect yields the other rect, so an image with
    // nothing painted gives back QRect().
    QRect bounds;
    // Starting at 1 and stopping one short of each edge skips the frame ring.
    for (int y = 1; y < shot.height() - 1; ++y) {
        for (int x = 1; x < shot.width() - 1; ++x) {
            if (shot.pixel(x, y) != white)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

class AvatarControlTests : public QObject {
    Q_OBJECT

private slots:
    void withoutAPictureShowsTheEmptyFrame_data();
    void withoutAPictureShowsTheEmptyFrame();
    void pictureIsShrunkToFitAndCentred_data();
    void pictureIsShrunkToFitAndCentred();
    void shrinkingAveragesFineDetail();
    void transparentPixelsShowTheWhiteGround();
    void followsTheCurrentPictureAndSize();
    void aPictureMadeReadyBeforehandIsDrawnAsItWasMade();
    void takesOneDroppedLocalFile_data();
    void takesOneDroppedLocalFile();
};

// Never calling SetImage and calling it with a null QImage must look the same.
void AvatarControlTests::withoutAPictureShowsTheEmptyFrame_data() {
    QTest::addColumn<bool>("setsAnEmptyPicture");
    QTest::newRow("nothing set") << false;
    QTest::newRow("picture without pixels") << true;
}

void AvatarControlTests::withoutAPictureShowsTheEmptyFrame() {
    QFETCH(bool, setsAnEmptyPicture);
    const QImage empty;
    CAvatarControl control;
    control.resize(40, 30);
    if (setsAnEmptyPicture)
        control.SetImage(&empty);

    const QImage shot = Render(control);
    QCOMPARE(shot.size(), QSize(40, 30));
    QVERIFY(HasFrame(shot));
    QCOMPARE(PaintedBounds(shot), QRect());
}

void AvatarControlTests::pictureIsShrunkToFitAndCentred_data() {
    QTest::addColumn<QSize>("control");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("drawn");
    // The space inside the frame is the control less 2 each way, 48x48 here, so 96x96 halves to
    // 48x48 at 1,1. For the wide row, 200x100 becomes 48x24, and its top is 1 + (48-24)/2 = 13.
    QTest::newRow("square into a square") << QSize(50, 50) << QSize(96, 96) << QRect(1, 1, 48, 48);
    QTest::newRow("wide picture") << QSize(50, 50) << QSize(200, 100) << QRect(1, 13, 48, 24);
    // Inside is 98x48; 96x192 becomes 24x48 and its left is 1 + (98-24)/2 = 38.
    QTest::newRow("tall picture, wide control")
        << QSize(100, 50) << QSize(96, 192) << QRect(38, 1, 24, 48);
    // 30x40 fits in 49x48 and is not enlarged; its left is 1 + 19/2 = 10 with the half dropped,
    // and its top is 1 + 8/2 = 5.
    QTest::newRow("small picture at its own size")
        << QSize(51, 50) << QSize(30, 40) << QRect(10, 5, 30, 40);
    QTest::newRow("picture larger than the control")
        << QSize(20, 20) << QSize(400, 400) << QRect(1, 1, 18, 18);
    // 1x500 scaled to a height of 48 is under a tenth of a pixel wide, so nothing is drawn.
    QTest::newRow("picture so thin it rounds away") << QSize(50, 50) << QSize(1, 500) << QRect();
}

void AvatarControlTests::pictureIsShrunkToFitAndCentred() {
    QFETCH(QSize, control);
    QFETCH(QSize, picture);
    QFETCH(QRect, drawn);
    const QImage red = Filled(picture, Qt::red);
    CAvatarControl avatar;
    avatar.resize(control);
    avatar.SetImage(&red);

    const QImage shot = Render(avatar);
    QVERIFY(HasFrame(shot));
    QCOMPARE(PaintedBounds(shot), drawn);
    // Pure red at both corners shows the picture's edges are not blended with the ground.
    if (!drawn.isEmpty()) {
        QCOMPARE(shot.pixel(drawn.topLeft()), qRgb(255, 0, 0));
        QCOMPARE(shot.pixel(drawn.bottomRight()), qRgb(255, 0, 0));
    }
}

void AvatarControlTests::shrinkingAveragesFineDetail() {
    // One-pixel black and white columns, shrunk five times: every drawn pixel covers two columns
    // of one colour and three of the other, so a good shrink gives greys, where sampling only the
    // nearest source pixels gives black and white stripes.
    QImage stripes(240, 240, QImage::Format_ARGB32);
    // Even columns black, odd columns white; 240 / 48 = 5 source columns per drawn pixel.
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    CAvatarControl control;
    control.resize(50, 50);
    control.SetImage(&stripes);

    const QImage shot = Render(control);
    // Covers every pixel inside the frame of the 50x50 control.
    for (int y = 1; y <= 48; ++y) {
        for (int x = 1; x <= 48; ++x) {
            const int grey = qGray(shot.pixel(x, y));
            QVERIFY2(grey > 80 && grey < 175,
                     qPrintable(QStringLiteral("grey %1 at %2,%3").arg(grey).arg(x).arg(y)));
        }
    }
}

void AvatarControlTests::transparentPixelsShowTheWhiteGround() {
    // Left half fully transparent (its stored colour must not show), right half opaque blue.
    QImage picture(20, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x)
            picture.setPixel(x, y, x < 10 ? qRgba(255, 0, 0, 0) : qRgba(0, 0, 255, 255));
    }
    CAvatarControl control;
    control.resize(50, 50); // drawn at its own size, at 15,20
    control.SetImage(&picture);

    const QImage shot = Render(control);
    // Drawn at 15,20 at its own size, the transparent left half stays white, so painting starts
    // ten pixels in, at 25.
    QCOMPARE(PaintedBounds(shot), QRect(25, 20, 10, 10));
    QCOMPARE(shot.pixel(25, 25), qRgb(0, 0, 255));
}

void AvatarControlTests::followsTheCurrentPictureAndSize() {
    QImage picture = Filled({96, 96}, Qt::red);
    CAvatarControl control;
    control.resize(50, 50);
    // Image() returns the very pointer given.
    control.SetImage(&picture);
    QCOMPARE(control.Image(), &picture);
    QCOMPARE(Render(control).pixel(25, 25), qRgb(255, 0, 0));

    // Another picture at the same address.
    picture = Filled({96, 96}, Qt::blue);
    // Calling SetImage again with the same pointer redraws from the current pixels, whether the
    // picture was replaced or changed in place.
    control.SetImage(&picture);
    QCOMPARE(Render(control).pixel(25, 25), qRgb(0, 0, 255));

    // The same picture changed in place.
    picture.fill(Qt::green);
    control.SetImage(&picture);
    QCOMPARE(Render(control).pixel(25, 25), qRgb(0, 255, 0));

    // 100x50 leaves 98x48 inside; 96x96 becomes 48x48 at 1 + (98-48)/2 = 26.
    control.resize(100, 50);
    QCOMPARE(PaintedBounds(Render(control)), QRect(26, 1, 48, 48));

    // nullptr returns the control to the empty frame.
    control.SetImage(nullptr);
    QCOMPARE(control.Image(), nullptr);
    const QImage shot = Render(control);
    QVERIFY(HasFrame(shot));
    QCOMPARE(PaintedBounds(shot), QRect());
}

void AvatarControlTests::aPictureMadeReadyBeforehandIsDrawnAsItWasMade() {
    QImage picture(400, 300, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    }
    CAvatarControl itself;
    itself.resize(66, 66);
    itself.SetImage(&picture);

    // Made beforehand, it has the very pixels the control would make.
    CAvatarControl ready;
    ready.resize(66, 66);
    const QImage drawn = CAvatarControl::Drawn(picture, ready.size(), ready.devicePixelRatioF());
    // 66x66 leaves 64x64 inside; 400x300 scaled by 64/400 gives 64x48.
    QCOMPARE(drawn.size(), QSize(64, 48));
    ready.SetImage(&picture, drawn);
    QCOMPARE(Render(ready), Render(itself));

    // And it is what is drawn, not made again.
    const QImage marked = Filled(drawn.size(), Qt::blue);
    ready.SetImage(&picture, marked);
    QCOMPARE(Render(ready).pixel(33, 33), qRgb(0, 0, 255));
    // Until the control's size changes.
    ready.resize(60, 60);
    itself.resize(60, 60);
    QCOMPARE(Render(ready), Render(itself));
}

// Only a single local file is taken; two files, a web address or nothing are all refused at both
// enter and drop.
void AvatarControlTests::takesOneDroppedLocalFile_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("taken");
    QTest::newRow("one local file") << QStringList{"/tmp/a.png"} << QList<QUrl>{} << true;
    QTest::newRow("two local files")
        << QStringList{"/tmp/a.png", "/tmp/b.png"} << QList<QUrl>{} << false;
    QTest::newRow("a web address")
        << QStringList{} << QList<QUrl>{QUrl("https://example.org/a.png")} << false;
    QTest::newRow("nothing") << QStringList{} << QList<QUrl>{} << false;
}

void AvatarControlTests::takesOneDroppedLocalFile() {
    QFETCH(QStringList, files);
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, taken);
    CAvatarControl control;
    control.resize(60, 60);
    control.show();
    QSignalSpy dropped(&control, &CAvatarControl::FileDropped);

    // FilesData builds the drag's data from the local paths and URLs; DragAndDrop delivers it at
    // the control's centre and returns the answers checked below.
    const std::unique_ptr<QMimeData> data = testing_support::FilesData(files, urls);
    const testing_support::DragAnswers answers =
        testing_support::DragAndDrop(&control, {30, 30}, *data);
    QCOMPARE(answers.entered, taken);
    QCOMPARE(answers.dropped, taken);
    QCOMPARE(dropped.size(), taken ? 1 : 0);
    if (taken)
        QCOMPARE(dropped[0][0].toString(), files.first());
}

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(AvatarControlTests)
#include "AvatarControlTests.moc"

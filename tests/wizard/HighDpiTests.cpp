// The wizard on a screen that scales by two (CTest sets QT_SCALE_FACTOR): its own pictures are
// the ones drawn for such a screen, not the 1x ones enlarged into a blur.
#include "controls/AvatarControl.h"
#include "wizard/ControlIds.h"
#include "wizard/PageIds.h"
#include "wizard/WizardFixture.h"

#include <FreeImage.h>
#include <QApplication>
#include <QtTest>

class HighDpiTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void picturesHaveTwoPixelsToEachPoint_data();
    void picturesHaveTwoPixelsToEachPoint();
    void avatarPlaceholderHasTwoPixelsToEachPoint();
};

void HighDpiTests::initTestCase() {
    FreeImage_Initialise(TRUE);
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void HighDpiTests::picturesHaveTwoPixelsToEachPoint_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("which");
    QTest::addColumn<QSize>("logicalSize");
    QTest::newRow("header logo") << int{page_id::action} << int{QWizard::LogoPixmap}
                                 << QSize(49, 49);
    QTest::newRow("welcome watermark")
        << int{page_id::welcome} << int{QWizard::WatermarkPixmap} << QSize(164, 314);
    QTest::newRow("finish watermark")
        << int{page_id::finish} << int{QWizard::WatermarkPixmap} << QSize(164, 314);
}

void HighDpiTests::picturesHaveTwoPixelsToEachPoint() {
    QFETCH(int, page);
    QFETCH(int, which);
    QFETCH(QSize, logicalSize);
    WizardFixture f;
    f.Start();
    // Where the page has none of its own, the wizard's shows.
    const auto kind = static_cast<QWizard::WizardPixmap>(which);
    QPixmap picture = f.wizard.page(page)->pixmap(kind);
    if (picture.isNull())
        picture = f.wizard.pixmap(kind);
    QCOMPARE(picture.devicePixelRatio(), 2.0);
    QCOMPARE(picture.size(), logicalSize * 2);
    QCOMPARE(picture.deviceIndependentSize().toSize(), logicalSize);
}

void HighDpiTests::avatarPlaceholderHasTwoPixelsToEachPoint() {
    WizardFixture f;
    f.wizard.StartOnDetailsPage();
    f.Start();
    const QImage* shown = f.Control<CAvatarControl>(control_id::details::avatar)->Image();
    QVERIFY(shown);
    QCOMPARE(shown->devicePixelRatio(), 2.0);
    QCOMPARE(shown->size(), QSize(192, 192));
}

QTEST_MAIN(HighDpiTests)
#include "HighDpiTests.moc"

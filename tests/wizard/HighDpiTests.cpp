// The wizard on a screen that scales by two (CTest sets QT_SCALE_FACTOR): its own pictures are
// the ones drawn for such a screen, not the 1x ones enlarged into a blur, and a size remembered
// at a smaller scale still fits on it.
#include "app/CharacterDocument.h"
#include "controls/AvatarControl.h"
#include "support/PrivateSettings.h"
#include "wizard/PageIds.h"
#include "wizard/Wizard.h"
#include "wizard/WizardFixture.h"

#include <FreeImage.h>
#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QtTest>

class HighDpiTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void picturesHaveTwoPixelsToEachPoint_data();
    void picturesHaveTwoPixelsToEachPoint();
    void avatarPlaceholderHasTwoPixelsToEachPoint();
    void restoredSheetFitsOnTheScreen_data();
    void restoredSheetFitsOnTheScreen();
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
    const QImage* shown = f.Control<CAvatarControl>("avatar")->Image();
    QVERIFY(shown);
    QCOMPARE(shown->devicePixelRatio(), 2.0);
    QCOMPARE(shown->size(), QSize(192, 192));
}

void HighDpiTests::restoredSheetFitsOnTheScreen_data() {
    QTest::addColumn<QSize>("remembered");
    QTest::addColumn<bool>("kept");
    QTest::newRow("larger than the screen") << QSize(1400, 1000) << false;
    QTest::newRow("taller than the screen") << QSize(700, 900) << false;
    // The window alone fits, not with the frame around it.
    QTest::newRow("as large as the screen") << QSize(960, 540) << false;
    QTest::newRow("smaller") << QSize(700, 450) << true;
}

void HighDpiTests::restoredSheetFitsOnTheScreen() {
    QFETCH(QSize, remembered);
    QFETCH(bool, kept);
    const testing_support::PrivateSettings settings;
    QSettings().setValue("sheet/size", remembered);
    CCharacterDocument document;
    CWizard wizard(document);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));

    const QRect available = wizard.screen()->availableGeometry();
    QCOMPARE(available.size(), QSize(960, 540));
    const QRect outer = wizard.frameGeometry();
    QVERIFY(outer.size() != wizard.size()); // framed
    QVERIFY2(available.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(outer.x())
                                                       .arg(outer.y())
                                                       .arg(outer.width())
                                                       .arg(outer.height())));
    if (kept)
        QCOMPARE(wizard.size(), remembered);
    // Only the window is fitted: on a larger screen the remembered size comes back.
    QCOMPARE(QSettings().value("sheet/size").toSize(), remembered);
}

QTEST_MAIN(HighDpiTests)
#include "HighDpiTests.moc"

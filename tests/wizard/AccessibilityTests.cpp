// The wizard as a screen reader meets it: every control named for what it is, with the role it
// plays; read-only fields read-only and out of the Tab order; while work runs the focus on the
// one control that answers.
#include "controls/AvatarControl.h"
#include "wizard/ActionPage.h"
#include "wizard/PageIds.h"
#include "wizard/UpDown.h"
#include "wizard/WizardFixture.h"

#include <FreeImage.h>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <boost/filesystem/operations.hpp>

namespace {

QAccessibleInterface* Accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

class AccessibilityTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FreeImage_Initialise(TRUE); }
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void everyControlHasAName_data();
    void everyControlHasAName();
    void controlsSayWhatTheyAre_data();
    void controlsSayWhatTheyAre();
    void readOnlyPathsAreReadOnlyAndSkippedByTab_data();
    void readOnlyPathsAreReadOnlyAndSkippedByTab();
    void whileSavingTheFocusIsOnCancel();
};

void AccessibilityTests::everyControlHasAName_data() {
    AddPageRows(false);
}

// The progress panel's controls too, though hidden until work runs.
void AccessibilityTests::everyControlHasAName() {
    QFETCH(int, page);
    WizardFixture f;
    f.ShowPage(page);
    QCOMPARE(f.Current(), page);
    int controls = 0;
    for (QWidget* widget : f.wizard.currentPage()->findChildren<QWidget*>()) {
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QProgressBar*>(widget) || qobject_cast<CAvatarControl*>(widget);
        // The arrows beside the JPEG quality carry no text: the Up and Down keys in the field
        // step it as they do.
        if (!control || qobject_cast<CUpDown*>(widget->parentWidget()))
            continue;
        ++controls;
        QVERIFY2(!Accessible(widget)->text(QAccessible::Name).isEmpty(),
                 qPrintable(widget->objectName()));
    }
    QVERIFY(page == page_id::welcome || controls > 0);
}

void AccessibilityTests::controlsSayWhatTheyAre_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    using namespace page_id;
    QTest::newRow("avatar box") << int{details} << "avatar" << int(QAccessible::Graphic)
                                << "Avatar";
    QTest::newRow("name, by its label")
        << int{details} << "characterName" << int(QAccessible::EditableText) << "Character name:";
    QTest::newRow("fit width") << int{quality} << "fitWidth" << int(QAccessible::EditableText)
                               << "Width";
    QTest::newRow("fit height") << int{quality} << "fitHeight" << int(QAccessible::EditableText)
                                << "Height";
    QTest::newRow("package path") << int{openPackage} << "packagePath"
                                  << int(QAccessible::EditableText) << "Choose file to open:";
    QTest::newRow("progress of an open")
        << int{openPackage} << "progressBar" << int(QAccessible::ProgressBar)
        << "Opening the character package…";
    QTest::newRow("progress of a load")
        << int{openDescription} << "progressBar" << int(QAccessible::ProgressBar)
        << "Loading the description file…";
    QTest::newRow("progress of a save")
        << int{save} << "progressBar" << int(QAccessible::ProgressBar)
        << "Saving the character package…";
}

void AccessibilityTests::controlsSayWhatTheyAre() {
    QFETCH(int, page);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    WizardFixture f;
    f.ShowPage(page);
    QAccessibleInterface* accessible = Accessible(f.Control<QWidget>(control));
    QCOMPARE(int(accessible->role()), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void AccessibilityTests::readOnlyPathsAreReadOnlyAndSkippedByTab_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("package") << int{page_id::openPackage};
    QTest::newRow("description") << int{page_id::openDescription};
}

void AccessibilityTests::readOnlyPathsAreReadOnlyAndSkippedByTab() {
    QFETCH(int, page);
    WizardFixture f;
    f.ShowPage(page);
    QWidget* path = f.Control<QLineEdit>(f.OpenPagePath());
    QVERIFY(Accessible(path)->state().readOnly);

    // Round the whole window and back to where it started, never through the path.
    QWidget* start = QApplication::focusWidget();
    QCOMPARE(start, f.Control<QWidget>(f.OpenPageBrowse()));
    for (int press = 0; press < 12; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != path);
    }
    // Still there for a click, which may select the path to copy it.
    QTest::mouseClick(path, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), path);
}

void AccessibilityTests::whileSavingTheFocusIsOnCancel() {
    WizardFixture f;
    UntilCancelledWork work;
    f.wizard.SetDocumentWork(work);
    f.ShowPage(page_id::save);
    auto* cancel = f.Control<QPushButton>("cancelWork");

    QSignalSpy focusMoves(qApp, &QApplication::focusChanged);
    f.wizard.button(QWizard::CommitButton)->click();
    QTRY_VERIFY(work.started);
    QTRY_VERIFY(cancel->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cancel));
    // Straight there: never through the controls as they are disabled one by one.
    for (const QList<QVariant>& move : focusMoves) {
        auto* now = move.at(1).value<QWidget*>();
        QVERIFY2(!now || now == cancel, qPrintable(now ? now->objectName() : QString()));
    }

    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(f.WaitForWork());
    // Back where the save was asked for, on a control that answers again.
    QCOMPARE(f.Current(), page_id::save);
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused && focused->isEnabled() && focused->isVisible());
}

QTEST_MAIN(AccessibilityTests)
#include "AccessibilityTests.moc"

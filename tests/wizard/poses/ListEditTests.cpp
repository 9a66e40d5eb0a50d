/*
 * Tests that the list editor passes Enter, Escape, Tab and Shift+Tab to its IInfo listener instead
 * of acting on them or letting the dialog around it act on them. They also check that it reports
 * losing focus, except when focus goes to a popup. A Recorder listener logs each callback as a
 * word. The fixture puts the editor beside a default button in a shown dialog, so a key that
 * reached the dialog would press that button or close the dialog. Each test compares the recorded
 * words with the words expected.
 */
#include "wizard/poses/ListEdit.h"

#include <QDialog>
#include <QFocusEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Appends one word per callback to events, in call order, so a test can compare the whole sequence
// at once; the widget handed to OnFocusLost is not recorded.
class Recorder : public CListEdit::IInfo {
public:
    void OnTabKey(bool backwards) override { events.append(backwards ? "back tab" : "tab"); }
    void OnFocusLost(QWidget*) override { events.append("focus lost"); }
    void OnEnterKey() override { events.append("enter"); }
    void OnEscapeKey() override { events.append("escape"); }
    QStringList events;
};

// The editor in a dialog with a default button, as on a wizard page.
struct DialogFixture {
    // Members are built in declaration order, so recorder and dialog exist before edit is made
    // from them. The dialog is the Qt parent of the editor, button and layout and deletes them
    // with itself. Focus is set after show so the key clicks go to the editor.
    DialogFixture() : edit(new CListEdit(recorder, &dialog)) {
        auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
        button->setDefault(true);
        // Counts presses of the default button; Enter let through by the editor would raise this
        // above zero.
        QObject::connect(button, &QPushButton::clicked, [this] { ++defaultPressed; });
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(button);
        dialog.show();
        edit->setFocus();
    }
    Recorder recorder;
    QDialog dialog;
    CListEdit* edit;
    int defaultPressed = 0;
};

} // namespace

class ListEditTests : public QObject {
    Q_OBJECT

private slots:
    void keysAreReportedAndKeptFromTheDialog_data();
    void keysAreReportedAndKeptFromTheDialog();
    void focusLossIsReportedExceptToItsOwnMenu();
};

// Each row gives a key, its modifiers and the word expected. Shift+Tab appears both as Key_Backtab
// and as Key_Tab with Shift, and both must give "back tab". Keypad Enter carries KeypadModifier.
void ListEditTests::keysAreReportedAndKeptFromTheDialog_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("reported");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << "enter";
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "enter";
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << "escape";
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "tab";
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "back tab";
    QTest::newRow("Tab with Shift") << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << "back tab";
}

// Typing "ab" first shows that the key is not typed into the text. A result of 0 and a visible
// dialog show that the dialog neither accepted nor closed.
void ListEditTests::keysAreReportedAndKeptFromTheDialog() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, reported);
    DialogFixture f;
    QTest::keyClicks(f.edit, "ab");
    QTest::keyClick(f.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(f.recorder.events, QStringList{reported});
    QCOMPARE(f.edit->text(), QString("ab")); // nothing typed into the text
    QCOMPARE(f.defaultPressed, 0);
    QVERIFY(f.dialog.isVisible()); // Escape did not cancel the dialog
    QCOMPARE(f.dialog.result(), 0);
}

// The events are sent straight to the editor, so no real change of focus is needed. A focus-out
// for a popup, such as the editor's own menu, must record nothing. One for any other reason, here
// the mouse, records "focus lost" once.
void ListEditTests::focusLossIsReportedExceptToItsOwnMenu() {
    DialogFixture f;
    QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(f.edit, &toMenu);
    QVERIFY(f.recorder.events.isEmpty());
    QFocusEvent away(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(f.edit, &away);
    QCOMPARE(f.recorder.events, QStringList{"focus lost"});
}

QTEST_MAIN(ListEditTests)
#include "ListEditTests.moc"

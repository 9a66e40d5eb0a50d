// The description editor the poses list's delegate makes: its keys and the loss of its focus end
// the editing as the list expects, and none of its keys reaches the dialog around it.
#include "wizard/poses/ListEdit.h"
#include "wizard/poses/PoseRowDelegate.h"
#include "wizard/poses/PosesList.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QString HintName(QAbstractItemDelegate::EndEditHint hint) {
    switch (hint) {
    case QAbstractItemDelegate::NoHint:
        return "close";
    case QAbstractItemDelegate::EditNextItem:
        return "close, next";
    case QAbstractItemDelegate::EditPreviousItem:
        return "close, previous";
    case QAbstractItemDelegate::SubmitModelCache:
        return "close, submit";
    case QAbstractItemDelegate::RevertModelCache:
        return "close, revert";
    }
    return "close, unknown";
}

// The editor over a poses list in a dialog with a default button, as on a wizard page, watched
// by the delegate that made it as the list would have it watched; what the delegate tells the
// list is recorded.
struct DialogFixture {
    DialogFixture() : list(new CPosesList(&dialog)), delegate(*list) {
        auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
        button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, [this] { ++defaultPressed; });
        other = button;
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(list);
        layout->addWidget(button);
        edit = qobject_cast<CListEdit*>(
            delegate.createEditor(list->viewport(), QStyleOptionViewItem(), QModelIndex()));
        edit->installEventFilter(&delegate);
        QObject::connect(&delegate, &QAbstractItemDelegate::commitData, [this](QWidget* editor) {
            events.append(editor == edit ? "commit" : "commit, another editor");
        });
        QObject::connect(&delegate, &QAbstractItemDelegate::closeEditor,
                         [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                             events.append(editor == edit ? HintName(hint) : "another editor");
                         });
        dialog.show();
        edit->show();
        QApplication::setActiveWindow(&dialog);
        edit->setFocus();
    }
    QDialog dialog;
    CPosesList* list;
    CPoseRowDelegate delegate;
    CListEdit* edit = nullptr;
    QWidget* other = nullptr;
    QStringList events;
    int defaultPressed = 0;
};

} // namespace

class PoseRowDelegateTests : public QObject {
    Q_OBJECT

private slots:
    void theEditorIsTheListsOwnChild();
    void keysEndTheEditingAndStayOutOfTheDialog_data();
    void keysEndTheEditingAndStayOutOfTheDialog();
    void losingTheFocusKeepsTheTextButToItsMenuOrTheList_data();
    void losingTheFocusKeepsTheTextButToItsMenuOrTheList();
};

// To assistive technology it is one of the list's children, beside the rows.
void PoseRowDelegateTests::theEditorIsTheListsOwnChild() {
    DialogFixture f;
    QVERIFY(f.edit);
    QCOMPARE(f.edit->parentWidget(), static_cast<QWidget*>(f.list));
    QCOMPARE(f.edit->font(), f.list->font());
    QVERIFY(f.events.isEmpty());
}

void PoseRowDelegateTests::keysEndTheEditingAndStayOutOfTheDialog_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("told");
    const QStringList kept{"commit", "close, submit"};
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << kept;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << kept;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier)
                            << QStringList{"close, revert"};
    QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier)
                         << QStringList{"commit", "close, next"};
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                               << QStringList{"commit", "close, previous"};
    QTest::newRow("Tab with Shift")
        << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << QStringList{"commit", "close, previous"};
}

void PoseRowDelegateTests::keysEndTheEditingAndStayOutOfTheDialog() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, told);
    DialogFixture f;
    QTest::keyClicks(f.edit, "ab");
    QTest::keyClick(f.edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(f.events, told);
    QCOMPARE(f.edit->text(), QString("ab")); // nothing typed into the text
    QCOMPARE(f.defaultPressed, 0);
    QVERIFY(f.dialog.isVisible()); // Escape did not cancel the dialog
    QCOMPARE(f.dialog.result(), 0);
}

void PoseRowDelegateTests::losingTheFocusKeepsTheTextButToItsMenuOrTheList_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("its own context menu") << "menu" << QStringList{};
    // A click on the list took the focus: the list decides once it has the click.
    QTest::newRow("the list") << "list" << QStringList{};
    QTest::newRow("a button") << "button" << QStringList{"commit", "close"};
}

void PoseRowDelegateTests::losingTheFocusKeepsTheTextButToItsMenuOrTheList() {
    QFETCH(QString, to);
    QFETCH(QStringList, told);
    DialogFixture f;
    QTRY_VERIFY(f.edit->hasFocus());
    if (to == "menu") {
        QFocusEvent toMenu(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(f.edit, &toMenu);
    } else {
        (to == "list" ? static_cast<QWidget*>(f.list) : f.other)->setFocus(Qt::MouseFocusReason);
        QVERIFY(!f.edit->hasFocus());
    }
    QCOMPARE(f.events, told);
}

QTEST_MAIN(PoseRowDelegateTests)
#include "PoseRowDelegateTests.moc"

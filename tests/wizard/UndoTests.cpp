// Undo and redo in the wizard: every change to the character comes back with Ctrl+Z and goes
// again with Ctrl+Shift+Z or Ctrl+Y, a burst of typing as one step, from every page; a text field
// undoes its own typing first; the question before closing follows the undo stack's clean state.
#include "support/Drops.h"
#include "support/Pictures.h"
#include "wizard/ActionPage.h"
#include "wizard/ChangeCommand.h"
#include "wizard/PageIds.h"
#include "wizard/WizardFixture.h"

#include <FreeImage.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>
#include <boost/filesystem/operations.hpp>

namespace {

// What a change may touch, as the document holds it.
struct Edited {
    // A snapshot of the document fields that a change may touch. The defaulted == compares all
    // four, to tell whether a change happened and whether undo or redo restored it.
    std::wstring name;
    std::wstring keywords;
    std::wstring avatar;
    characters::ExportSettings settings;

    static Edited Of(const WizardFixture& f) {
        const characters::CCharacter& character = f.document.record.character;
        return Edited{.name = character.name,
                      .keywords = character.keywords,
                      .avatar = character.avatar,
                      .settings = f.document.exportSettings};
    }
    bool operator==(const Edited&) const = default;
};

// Presses the keys where the focus is, as the user's fingers would.
void Press(WizardFixture& f, QKeyCombination keys) {
    // Keys go to the focused widget, so a focused text field handles its own undo first. The
    // wizard receives them when nothing has focus.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &f.wizard, keys.key(), keys.keyboardModifiers());
}

const QKeyCombination undoKeys(Qt::CTRL | Qt::Key_Z);
const QKeyCombination redoKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
const QKeyCombination otherRedoKeys(Qt::CTRL | Qt::Key_Y);

// Types into `field` as the user would, having clicked into it, and moves on with Tab.
void TypeAndLeave(WizardFixture& f, const QString& field, const QString& text, bool replace) {
    // Focus is set with the mouse reason, as a click would set it. Tab then leaves the field;
    // typing that has not been left does not reach the document, as aFieldUndoesItsOwnTypingFirst
    // shows.
    auto* edit = f.Control<QLineEdit>(field);
    edit->setFocus(Qt::MouseFocusReason);
    if (replace)
        edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Makes the change named, on the page where it is made.
void MakeChange(WizardFixture& f, const QString& change) {
    // An unknown change name does nothing, so a misspelt row fails at the check that the document
    // changed.
    if (change == "name") {
        TypeAndLeave(f, "characterName", "Robot", true);
    } else if (change == "keywords in two visits") {
        // Left and come back to, with nothing else done between: still one burst.
        TypeAndLeave(f, "keywords", ", shiny", false);
        TypeAndLeave(f, "keywords", ", tall", false);
    } else if (change == "avatar browsed") {
        f.dialogs.files.push_back(f.Picture(L"new/face.png"));
        f.Click("browseAvatar");
    } else if (change == "avatar dropped") {
        auto* avatar = f.Control<QWidget>("avatar");
        const auto data =
            testing_support::FilesData({QString::fromStdWString(f.Picture(L"d.png"))});
        // A failing QVERIFY here returns only from this helper; the caller checks
        // currentTestFailed afterwards.
        QVERIFY(testing_support::DragAndDrop(avatar, avatar->rect().center(), *data).dropped);
    } else if (change == "optimised") {
        f.Control<QRadioButton>("optimizeImages")->click();
    } else if (change == "fitting turned off") {
        f.Control<QCheckBox>("fitIntoDimensions")->click();
    } else if (change == "width typed") {
        TypeAndLeave(f, "fitWidth", "640", true);
    } else if (change == "height typed out of range") {
        TypeAndLeave(f, "fitHeight", "0", true); // pulled into range as it is left
    } else if (change == "size limit turned on") {
        f.Control<QCheckBox>("limitPackageSize")->click();
    } else if (change == "size limit typed") {
        TypeAndLeave(f, "packageSizeLimit", "750", true);
    } else if (change == "size unit chosen") {
        auto* unit = f.Control<QComboBox>("packageSizeUnit");
        unit->setFocus(Qt::MouseFocusReason);
        // Index 0 is KiB in CompareShown's mapping, so Up from index 1 selects it.
        QTest::keyClick(unit, Qt::Key_Up); // from MiB to KiB
    } else if (change == "quality stepped three times") {
        // The first tool button is taken as the up arrow. The three clicks must still give one
        // undo step.
        auto* up = f.Control<QWidget>("jpegQualityArrows")->findChildren<QToolButton*>().first();
        for (int step = 0; step < 3; ++step)
            up->click();
    }
}

// The page shows what the document holds.
void CompareShown(const WizardFixture& f, const Edited& edited) {
    // Only the details and quality pages are compared; the avatar is checked through the document
    // alone.
    if (f.Current() == page_id::details) {
        QCOMPARE(f.Control<QLineEdit>("characterName")->text().toStdWString(), edited.name);
        QCOMPARE(f.Control<QLineEdit>("keywords")->text().toStdWString(), edited.keywords);
    } else if (f.Current() == page_id::quality) {
        QCOMPARE(f.Control<QRadioButton>("keepOriginal")->isChecked(),
                 edited.settings.keepOriginal);
        QCOMPARE(f.Control<QCheckBox>("fitIntoDimensions")->isChecked(),
                 edited.settings.fitIntoDimensions);
        QCOMPARE(f.Control<QLineEdit>("fitWidth")->text().toInt(), edited.settings.maxWidth);
        QCOMPARE(f.Control<QLineEdit>("fitHeight")->text().toInt(), edited.settings.maxHeight);
        QCOMPARE(f.Control<QLineEdit>("jpegQuality")->text().toInt(), edited.settings.jpegQuality);
        QCOMPARE(f.Control<QCheckBox>("limitPackageSize")->isChecked(), edited.settings.limitSize);
        QCOMPARE(f.Control<QLineEdit>("packageSizeLimit")->text().toLongLong(),
                 edited.settings.sizeLimit);
        QCOMPARE(f.Control<QComboBox>("packageSizeUnit")->currentIndex(),
                 edited.settings.sizeLimitUnit == characters::SizeUnit::kibibytes ? 0 : 1);
    }
}

} // namespace

class UndoTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FreeImage_Initialise(TRUE); }
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void eachChangeIsOneStepBackAndForth_data();
    void eachChangeIsOneStepBackAndForth();
    void aFieldUndoesItsOwnTypingFirst();
    void aChosenPictureThatDoesNotDecodeLeavesNoStep();
    void theShortcutsWorkOnEveryPage_data();
    void theShortcutsWorkOnEveryPage();
    void closingAsksFromTheCleanState_data();
    void closingAsksFromTheCleanState();
    void aFreshCharacterOrAnotherOpenedStartsAfresh_data();
    void aFreshCharacterOrAnotherOpenedStartsAfresh();
    void theActionPageIsToldWhichWay_data();
    void theActionPageIsToldWhichWay();
};

void UndoTests::eachChangeIsOneStepBackAndForth_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("change");
    for (const char* change :
         {"name", "keywords in two visits", "avatar browsed", "avatar dropped"})
        QTest::newRow(change) << int{page_id::details} << change;
    for (const char* change :
         {"optimised", "width typed", "height typed out of range", "quality stepped three times",
          "size limit turned on", "size limit typed", "size unit chosen"})
        QTest::newRow(change) << int{page_id::quality} << change;
}

void UndoTests::eachChangeIsOneStepBackAndForth() {
    QFETCH(int, page);
    QFETCH(QString, change);
    WizardFixture f;
    f.ShowPage(page);
    // Turning optimising and the size limit on are undo steps themselves. setClean marks the state
    // after them as clean, and stepsBefore is read afterwards, so only the change under test is
    // counted.
    if (page == page_id::quality && change != "optimised") {
        // The fields are in use only when optimising, which is a step of its own; so are the
        // size limit's only once it is turned on.
        f.Control<QRadioButton>("optimizeImages")->click();
        if (change.startsWith("size") && change != "size limit turned on")
            f.Control<QCheckBox>("limitPackageSize")->click();
        f.wizard.UndoStack().setClean();
    }
    const Edited before = Edited::Of(f);
    const int stepsBefore = f.wizard.UndoStack().index();

    MakeChange(f, change);
    // MakeChange cannot stop the test itself when its drop fails, so the test returns here.
    if (QTest::currentTestFailed())
        return;
    const Edited after = Edited::Of(f);
    QVERIFY(!(after == before));
    // Exactly one step, which is how the two visits to the keywords field and the three quality
    // clicks are seen to merge.
    QCOMPARE(f.wizard.UndoStack().index(), stepsBefore + 1);
    CompareShown(f, after);

    Press(f, undoKeys);
    QVERIFY(Edited::Of(f) == before);
    CompareShown(f, before);
    QCOMPARE(f.wizard.UndoStack().index(), stepsBefore);
    // Each redo combination is tried in turn, each followed by an undo, so the loop ends back at
    // the state before the change.
    for (const QKeyCombination redo : {redoKeys, otherRedoKeys}) {
        Press(f, redo);
        QVERIFY(Edited::Of(f) == after);
        CompareShown(f, after);
        Press(f, undoKeys);
        QVERIFY(Edited::Of(f) == before);
    }
    // Back at the state marked clean, so nothing counts as unkept.
    QVERIFY(!f.wizard.HasUnkeptChanges());
}

void UndoTests::aFieldUndoesItsOwnTypingFirst() {
    WizardFixture f;
    f.ShowPage(page_id::details);
    TypeAndLeave(f, "keywords", ", shiny", false);
    auto* name = f.Control<QLineEdit>("characterName");
    name->setFocus(Qt::MouseFocusReason);
    // Typed without leaving the field, so it is not in the document; the wizard still reports
    // unkept changes.
    QTest::keyClicks(name, "t");
    QVERIFY(f.wizard.HasUnkeptChanges());

    // The typing first, which never reached the document...
    Press(f, undoKeys);
    // The field's own undo removes the "t" and leaves the document's keywords alone.
    QCOMPARE(name->text(), QString("Robo"));
    QCOMPARE(f.document.record.character.keywords, std::wstring(L"metal, shiny"));
    // ...then, with nothing left to undo in the field, the window's last change.
    Press(f, undoKeys);
    QCOMPARE(f.document.record.character.keywords, std::wstring(L"metal"));
    QCOMPARE(f.Control<QLineEdit>("keywords")->text(), QString("metal"));
    // Undoing in the window keeps the focus on the name field.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(name));
    // Redo likewise goes to the window once the field has nothing to redo.
    Press(f, redoKeys);
    // The field's redo comes first and brings back the "t".
    QCOMPARE(name->text(), QString("Robot"));
    QCOMPARE(f.document.record.character.keywords, std::wstring(L"metal"));
    Press(f, redoKeys);
    QCOMPARE(f.document.record.character.keywords, std::wstring(L"metal, shiny"));
}

// A picture whose header reads but which fails to decode must show a message without pushing a
// step or changing the avatar.
void UndoTests::aChosenPictureThatDoesNotDecodeLeavesNoStep() {
    WizardFixture f;
    f.ShowPage(page_id::details);
    const std::wstring before = f.document.record.character.avatar;
    // Its header reads as a picture; only decoding it shows that its mask does not fit.
    const std::wstring odd = testing_support::WritePicture(f.folder, L"new/odd.png", 40, 30);
    testing_support::WritePicture(f.folder, L"new/odd.mask", 5, 5);
    f.dialogs.files.push_back(odd);
    f.Click("browseAvatar");
    // Waits, processing events, until the message has been shown, so the state is checked after
    // the rejection has been handled.
    QTRY_COMPARE(f.dialogs.shown.size(), std::size_t{1});
    QCOMPARE(f.document.record.character.avatar, before);
    QVERIFY(!f.wizard.UndoStack().canUndo());
    QVERIFY(!f.wizard.UndoStack().canRedo());
    QVERIFY(!f.wizard.HasUnkeptChanges());
}

void UndoTests::theShortcutsWorkOnEveryPage_data() {
    // Supplies the rows, including the "page" column read below.
    AddPageRows();
}

// Whatever has the focus where a page puts it, the keys reach the window's stack.
void UndoTests::theShortcutsWorkOnEveryPage() {
    QFETCH(int, page);
    WizardFixture f;
    f.ShowPage(page);
    QCOMPARE(f.Current(), page);
    const auto applyKeywords = [](CCharacterDocument& document, const std::wstring& keywords) {
        document.record.character.keywords = keywords;
    };
    const std::wstring before = f.document.record.character.keywords;
    // QUndoStack::push runs the command's redo, so the keywords are "pushed" straight away, and
    // the stack owns the command from then on.
    f.wizard.UndoStack().push(
        new CChangeCommand<std::wstring>(f.document, applyKeywords, before, L"pushed"));

    Press(f, undoKeys);
    QCOMPARE(f.document.record.character.keywords, before);
    Press(f, redoKeys);
    QCOMPARE(f.document.record.character.keywords, std::wstring(L"pushed"));
    // The undo puts the keywords back, so the Ctrl+Y that follows is seen to redo.
    Press(f, undoKeys);
    Press(f, otherRedoKeys);
    QCOMPARE(f.document.record.character.keywords, std::wstring(L"pushed"));
}

void UndoTests::closingAsksFromTheCleanState_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("asks");
    QTest::newRow("changed") << QStringList{"change"} << true;
    QTest::newRow("changed, undone back to clean") << QStringList{"change", "undo"} << false;
    // Clicking keepOriginal again is a new step rather than a return to the clean index, so
    // closing still asks.
    QTest::newRow("changed back by hand") << QStringList{"change", "change back"} << true;
    // Going Next twice from the quality page reaches finish, which marks the state clean.
    QTest::newRow("saved") << QStringList{"change", "save"} << false;
    QTest::newRow("saved, undone past the save") << QStringList{"change", "save", "undo"} << true;
    QTest::newRow("saved, undone and redone")
        << QStringList{"change", "save", "undo", "redo"} << false;
}

void UndoTests::closingAsksFromTheCleanState() {
    QFETCH(QStringList, steps);
    QFETCH(bool, asks);
    WizardFixture f;
    f.ShowPage(page_id::quality);
    for (const QString& step : steps) {
        if (step == "change") {
            f.Control<QRadioButton>("optimizeImages")->click();
        } else if (step == "change back") {
            f.Control<QRadioButton>("keepOriginal")->click();
        } else if (step == "save") {
            QVERIFY(f.Next());
            QVERIFY(f.Next());
            QCOMPARE(f.Current(), page_id::finish);
        } else {
            Press(f, step == "undo" ? undoKeys : redoKeys);
        }
    }
    // Noted before reject so that, when the question is asked, the setting can be shown to be
    // unchanged by it.
    const bool optimised = !f.document.exportSettings.keepOriginal;

    f.wizard.reject();

    // Either the one discard question or no dialog. The wizard stays visible exactly when it
    // asked.
    QCOMPARE(f.dialogs.Texts().size(), std::size_t(asks ? 1 : 0));
    QCOMPARE(f.wizard.isVisible(), asks);
    if (!asks)
        return;
    QCOMPARE(f.dialogs.Texts().back(), std::wstring(L"Discard the changes to this character?"));
    QCOMPARE(!f.document.exportSettings.keepOriginal, optimised);
}

void UndoTests::aFreshCharacterOrAnotherOpenedStartsAfresh_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("new character") << "new";
    QTest::newRow("another package opened") << "package";
}

void UndoTests::aFreshCharacterOrAnotherOpenedStartsAfresh() {
    QFETCH(QString, way);
    WizardFixture f;
    f.Start();
    QApplication::setActiveWindow(&f.wizard);
    QVERIFY(f.Next());
    f.wizard.ActionPage().ChooseWay(CActionPage::Way::editPackage);
    QVERIFY(f.Next());
    f.dialogs.files.push_back(f.Package(L"in/ann.vmcharacter"));
    f.Click("browsePackage");
    QVERIFY(f.Next());
    // Gives the stack a step, so emptying it below is observable.
    TypeAndLeave(f, "characterName", "Anna", true);
    QVERIFY(f.wizard.UndoStack().canUndo());

    // Back from details to the package page. For "new", a second Back reaches the action page.
    QVERIFY(f.Back());
    if (way == "new") {
        QVERIFY(f.Back());
        f.wizard.ActionPage().ChooseWay(CActionPage::Way::createCharacter);
        QVERIFY(f.Next());
    } else {
        f.dialogs.files.push_back(f.Package(L"in/other.vmcharacter"));
        f.Click("browsePackage");
        QVERIFY(f.Next());
    }
    QCOMPARE(f.Current(), page_id::details);
    // Either way the stack starts empty and clean, and Ctrl+Z leaves the name as the new start put
    // it.
    QVERIFY(!f.wizard.UndoStack().canUndo());
    QVERIFY(f.wizard.UndoStack().isClean());
    const std::wstring name = f.document.record.character.name;
    Press(f, undoKeys);
    QCOMPARE(f.document.record.character.name, name);
}

void UndoTests::theActionPageIsToldWhichWay_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("leadsTo");
    // Each row gives the way chosen, the radio button expected checked, and the page Next must
    // lead to.
    QTest::newRow("create") << int(CActionPage::Way::createCharacter) << "createCharacter"
                            << int{page_id::details};
    QTest::newRow("edit") << int(CActionPage::Way::editPackage) << "editPackage"
                          << int{page_id::openPackage};
    QTest::newRow("from a description") << int(CActionPage::Way::fromDescription)
                                        << "fromDescription" << int{page_id::openDescription};
}

void UndoTests::theActionPageIsToldWhichWay() {
    QFETCH(int, way);
    QFETCH(QString, checked);
    QFETCH(int, leadsTo);
    WizardFixture f;
    f.Start();
    QVERIFY(f.Next());
    // From another way chosen first, so that the choice is seen to change.
    f.wizard.ActionPage().ChooseWay(way == int(CActionPage::Way::editPackage)
                                        ? CActionPage::Way::fromDescription
                                        : CActionPage::Way::editPackage);
    f.wizard.ActionPage().ChooseWay(static_cast<CActionPage::Way>(way));
    // Exactly the expected radio button is checked and the other two are not.
    for (const QString name : {"createCharacter", "editPackage", "fromDescription"})
        QCOMPARE(f.Control<QRadioButton>(name)->isChecked(), name == checked);
    QVERIFY(f.Next());
    QCOMPARE(f.Current(), leadsTo);
}

QTEST_MAIN(UndoTests)
#include "UndoTests.moc"

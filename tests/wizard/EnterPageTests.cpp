// The details page: a picture dropped on its avatar box is taken as a chosen one would be, with
// the same checks and the same message for what is no picture; a larger window keeps its fields
// in place.
#include "app/MessageText.h"
#include "controls/AvatarControl.h"
#include "support/Drops.h"
#include "wizard/PageIds.h"
#include "wizard/WizardFixture.h"

#include <FreeImage.h>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class EnterPageTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FreeImage_Initialise(TRUE); }
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void aDroppedFileIsChosenAsBrowseChoosesIt_data();
    void aDroppedFileIsChosenAsBrowseChoosesIt();
    void fieldsStayInPlaceInALargerWindow();
};

void EnterPageTests::aDroppedFileIsChosenAsBrowseChoosesIt_data() {
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a picture becomes the avatar") << "picture" << true;
    QTest::newRow("words are refused, the avatar kept") << "words" << false;
    QTest::newRow("a missing file is refused, the avatar kept") << "missing" << false;
}

void EnterPageTests::aDroppedFileIsChosenAsBrowseChoosesIt() {
    QFETCH(QString, dropped);
    QFETCH(bool, taken);
    WizardFixture f;
    characters::CCharacter& character = f.document.record.character;
    character.name = L"Robo";
    character.avatar = f.Picture(L"art/robo.png");
    const std::wstring before = character.avatar;
    f.wizard.StartOnDetailsPage();
    f.Start();
    QCOMPARE(f.Current(), page_id::details);

    std::wstring path;
    if (dropped == "picture")
        path = f.Picture(L"new/face.png");
    else if (dropped == "words")
        path = f.folder.WriteFile(L"new/face.png", "just words");
    else
        path = f.folder / L"new/gone.png";
    auto* avatar = f.Control<CAvatarControl>("avatar");
    const auto data = testing_support::FilesData({QString::fromStdWString(path)});
    QVERIFY(testing_support::DragAndDrop(avatar, avatar->rect().center(), *data).dropped);

    if (taken) {
        QVERIFY(f.dialogs.shown.empty());
        QCOMPARE(character.avatar, path);
        // The picture decodes as Next waits for it, and the wizard goes on with it.
        QVERIFY(f.Next());
        QCOMPARE(character.avatar, path);
    } else {
        QCOMPARE(f.dialogs.shown.size(), std::size_t{1});
        QCOMPARE(f.dialogs.shown[0].text, InvalidPictureMessage(path));
        QCOMPARE(f.dialogs.shown[0].owner, static_cast<QWidget*>(f.wizard.currentPage()));
        QCOMPARE(character.avatar, before);
    }
}

void EnterPageTests::fieldsStayInPlaceInALargerWindow() {
    WizardFixture f;
    f.wizard.StartOnDetailsPage();
    f.Start();
    const QList<QWidget*> controls{
        f.Control<QLineEdit>("characterName"), f.Control<QLineEdit>("keywords"),
        f.Control<CAvatarControl>("avatar"), f.Control<QPushButton>("browseAvatar")};
    QList<QRect> before;
    for (const QWidget* control : controls)
        before.append(control->geometry());

    const int grownBy = 300;
    f.wizard.resize(f.wizard.size() + QSize(grownBy, grownBy));
    QTRY_VERIFY(controls[0]->width() >= before[0].width() + grownBy - 10);
    // The text fields take the width; nothing moves down or changes height, and the avatar box
    // keeps its size beside its button.
    for (int i = 0; i < controls.size(); ++i) {
        QCOMPARE(controls[i]->geometry().top(), before[i].top());
        QCOMPARE(controls[i]->height(), before[i].height());
    }
    QCOMPARE(controls[1]->width(), controls[0]->width());
    QCOMPARE(controls[2]->size(), before[2].size());
    QCOMPARE(controls[3]->geometry(), before[3]);
}

QTEST_MAIN(EnterPageTests)
#include "EnterPageTests.moc"

/*
 * Drives a CWizard through its pages by pressing its own buttons, and builds test material in the
 * scratch folder: pictures, a package and a description. Next, Back, Click and ShowPage all act
 * through the wizard's buttons, so the wizard's own checks decide whether a page changes. Next and
 * Click then wait until the wizard reports no background work, so the caller sees the page that
 * the finished work leads to. UntilCancelledWork is an IDocumentWork whose three operations all
 * block on their worker thread until the cancel flag or `released` is set.
 */
#include "wizard/WizardFixture.h"

#include "app/PackageSave.h"
#include "characters/files/Filesystem.h"
#include "characters/work/CancelFlag.h"
#include "support/Pictures.h"
#include "wizard/ActionPage.h"
#include "wizard/PageIds.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <thread>
#include <utility>

WizardFixture::WizardFixture() = default;

// Runs before any member is destroyed. Members then go in reverse order of declaration, so the
// wizard goes first, before the document it was built on.
WizardFixture::~WizardFixture() {
    wizard.hide();
}

void WizardFixture::Start() {
    wizard.show();
}

// A button counts only if the wizard has it and it is both visible and enabled, so a hidden Next
// on a commit page does not count.
bool WizardFixture::Usable(QWizard::WizardButton which) const {
    const QAbstractButton* button = wizard.button(which);
    return button && button->isVisible() && button->isEnabled();
}

// Tries Next first, then Commit, which takes Next's place on a commit page; at most one of them is
// pressed. The result compares page ids, so a refused press, or work that ends on the same page,
// gives false.
bool WizardFixture::Next() {
    const int before = Current();
    for (QWizard::WizardButton which : {QWizard::NextButton, QWizard::CommitButton}) {
        if (Usable(which)) {
            wizard.button(which)->click();
            break;
        }
    }
    // Pressing on an open page or the save page starts background work, and the page changes only
    // when it ends. Without this wait, Current would still report the old page.
    WaitForWork();
    return Current() != before;
}

// Back starts no work, so unlike Next it does not wait.
bool WizardFixture::Back() {
    const int before = Current();
    if (Usable(QWizard::BackButton))
        wizard.button(QWizard::BackButton)->click();
    return Current() != before;
}

// qWaitFor keeps processing events while it polls, so signals from the finished work are
// delivered. It gives false after 120000 ms if the wizard is still working.
bool WizardFixture::WaitForWork() {
    // Generous: a loaded machine may take long over a real package, and a test that hangs
    // should still end.
    return QTest::qWaitFor([this] { return !wizard.IsWorking(); }, 120000);
}

// Every page other than openDescription gives the package page's names, including pages that are
// not open pages.
QString WizardFixture::OpenPagePath() const {
    return Current() == page_id::openDescription ? "descriptionPath" : "packagePath";
}

QString WizardFixture::OpenPageBrowse() const {
    return Current() == page_id::openDescription ? "browseDescription" : "browsePackage";
}

// The button is looked up only among the current page's children, so a name on another page is not
// found.
void WizardFixture::Click(const QString& name) {
    Control<QPushButton>(name)->click();
    WaitForWork();
}

void WizardFixture::Click(const char* name) {
    Click(QString::fromLatin1(name));
}

// Writes a 64×48 picture at `relative` under the scratch folder and returns its full path.
std::wstring WizardFixture::Picture(const std::wstring& relative) const {
    return testing_support::WritePicture(folder, relative, 64, 48);
}

// The pictures are written first, because the package is built from them. The two poses keep their
// order, wave then sit, which the flow tests expect in the written [Poses] section.
std::wstring WizardFixture::Package(const std::wstring& relative) const {
    CCharacterDocument source;
    characters::CCharacter& character = source.record.character;
    character.name = L"Ann";
    character.keywords = L"brave, tall";
    character.avatar = Picture(L"package-art/avatar.png");
    character.poses = {{Picture(L"package-art/wave.png"), L"Waving"},
                       {Picture(L"package-art/sit.png"), L"Sitting"}};
    // The parent folder is created because `relative` may be nested, as in "in/ann.vmcharacter".
    const std::wstring path = folder / relative;
    boost::filesystem::create_directories(characters::ToPath(path).parent_path());
    WritePackage(path, source);
    return path;
}

// The description names bea.png and run.png without a folder, so both pictures are written beside
// it.
std::wstring WizardFixture::Description(const std::wstring& relative) const {
    const std::wstring path = folder.WriteFile(
        relative,
        "[Character]\nName=Bea\nAvatar=bea.png\nKeywords=calm\n[Poses]\nrun.png=Running\n");
    // For example, "desc/bea.txt" gives the parent ".../desc" and relativeParent "desc", so the
    // pictures land at "desc/bea.png" and "desc/run.png".
    const boost::filesystem::path parent = characters::ToPath(path).parent_path();
    const auto relativeParent = parent.lexically_relative(folder.Path()).wstring();
    Picture(relativeParent + L"/bea.png");
    Picture(relativeParent + L"/run.png");
    return path;
}

// Every operation ignores its file and document and only blocks, so a started write, open or load
// behaves the same.
void UntilCancelledWork::WritePackage(const std::wstring&, const CCharacterDocument&,
                                      const characters::WorkControl& control) {
    Wait(control);
}

void UntilCancelledWork::OpenPackage(const std::wstring&, CCharacterDocument&,
                                     const characters::WorkControl& control) {
    Wait(control);
}

void UntilCancelledWork::LoadDescription(const std::wstring&, CCharacterDocument&,
                                         const characters::WorkControl& control) {
    Wait(control);
}

// `started` is set before the loop, so a test polling it knows the worker thread is inside. The
// loop polls every 2 ms.
void UntilCancelledWork::Wait(const characters::WorkControl& control) {
    started = true;
    while (!control.cancel->IsCancelled() && !released)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // `released` wins even when the flag was also cancelled: the work returns normally, having
    // done nothing.
    if (released)
        return;
    // Reached only when cancelled and not released, so the work ends by throwing the cancellation.
    control.cancel->ThrowIfCancelled();
}

// Pages up to the open pages are reached from the start page with Next, choosing the way on the
// action page. The other pages start on the details page with a complete character and press Next
// until `page` is current. QVERIFY here returns from ShowPage on the first failure.
void WizardFixture::ShowPage(int page) {
    if (page == page_id::welcome || page == page_id::action || page == page_id::openPackage ||
        page == page_id::openDescription) {
        Start();
        // Makes the wizard the active window, so key and focus events in the tests reach it.
        QApplication::setActiveWindow(&wizard);
        if (page == page_id::welcome)
            return;
        QVERIFY(Next());
        if (page == page_id::action)
            return;
        // Any page other than openPackage that gets here is openDescription.
        wizard.ActionPage().ChooseWay(page == page_id::openPackage
                                          ? CActionPage::Way::editPackage
                                          : CActionPage::Way::fromDescription);
        QVERIFY(Next());
        return;
    }
    characters::CCharacter& character = document.record.character;
    character.name = L"Robo";
    character.keywords = L"metal";
    character.avatar = Picture(L"art/robo.png");
    character.poses = {{Picture(L"art/walk.png"), L"Walking"}};
    // The folder is created as well as named, so the save page writes into a folder that exists.
    document.record.destinationFolder = folder / L"out";
    boost::filesystem::create_directories(folder.Path() / "out");
    wizard.StartOnDetailsPage();
    Start();
    QApplication::setActiveWindow(&wizard);
    // Past the finish page no button can be pressed, so Next gives false and QVERIFY ends the loop
    // instead of spinning.
    while (Current() != page)
        QVERIFY(Next());
}

// The bool parameter `poses` hides page_id::poses inside this function, so the page is written in
// full.
void AddPageRows(bool poses) {
    QTest::addColumn<int>("page");
    using namespace page_id;
    // Rows are added in page order; `poses` only filters out the poses row.
    for (const auto& [name, page] :
         std::initializer_list<std::pair<const char*, int>>{{"welcome", welcome},
                                                            {"action", action},
                                                            {"open package", openPackage},
                                                            {"open description", openDescription},
                                                            {"details", details},
                                                            {"poses", page_id::poses},
                                                            {"quality", quality},
                                                            {"save", save},
                                                            {"finish", finish}})
        if (poses || page != page_id::poses)
            QTest::newRow(name) << page;
}

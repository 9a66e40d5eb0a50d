// Saving, opening a package and loading a description run in the background: while they run
// only the progress panel's Cancel answers, the panel counts up to the end, and a cancel or a
// failure leaves the document, the files and the wizard as they were.
#include "app/CharacterDocument.h"
#include "app/DocumentOperation.h"
#include "app/DocumentWork.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"
#include "characters/work/Progress.h"
#include "support/OpenFiles.h"
#include "support/RecordingDialogs.h"
#include "support/ScratchFolder.h"
#include "wizard/PageIds.h"
#include "wizard/WizardFixture.h"
#include "wizard/WorkRunner.h"

#include <FreeImage.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <atomic>
#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

namespace fs = boost::filesystem;

// Stands in for the application's operations at a pace the test sets: reports `steps` named
// steps, each held until the test releases it or the work is cancelled, then hands over to the
// real operation with the same cancel flag. The real operation's own reports are left out, so
// every count the wizard shows is one of these.
class CPacedWork : public IDocumentWork {
public:
    explicit CPacedWork(std::size_t steps) : steps_(steps) {}

    // Lets the first `steps` steps go on.
    void Release(std::size_t steps) {
        const std::lock_guard lock(mutex_);
        released_ = steps;
        wake_.notify_all();
    }
    void ReleaseAll() { Release(steps_); }
    // Makes the work fail once its steps are done, as a full disk would.
    void FailAtTheEnd() { fail_ = true; }
    // How many steps the work has reported so far.
    std::size_t Reached() const { return reached_; }

    void WritePackage(const std::wstring& packagePath, const CCharacterDocument& document,
                      const characters::WorkControl& control) override {
        Pace(control);
        ApplicationWork().WritePackage(packagePath, document, Quiet(control));
    }
    void OpenPackage(const std::wstring& packagePath, CCharacterDocument& document,
                     const characters::WorkControl& control) override {
        Pace(control);
        ApplicationWork().OpenPackage(packagePath, document, Quiet(control));
    }
    void LoadDescription(const std::wstring& descriptionPath, CCharacterDocument& document,
                         const characters::WorkControl& control) override {
        Pace(control);
        ApplicationWork().LoadDescription(descriptionPath, document, Quiet(control));
    }

private:
    static characters::WorkControl Quiet(const characters::WorkControl& control) {
        return characters::WorkControl{
            .cancel = control.cancel, .progress = nullptr, .workers = control.workers};
    }

    void Pace(const characters::WorkControl& control) {
        for (std::size_t step = 0; step < steps_; ++step) {
            control.progress->Advance(step, steps_, L"pose" + std::to_wstring(step) + L".png");
            reached_ = step + 1;
            std::unique_lock lock(mutex_);
            // The flag has no way to wake anyone; looking at it often is enough.
            while (released_ <= step && !control.cancel->IsCancelled())
                wake_.wait_for(lock, std::chrono::milliseconds(5));
            if (control.cancel->IsCancelled())
                return; // the real operation sees the flag and stops
        }
        control.progress->Advance(steps_, steps_, std::wstring());
        if (fail_)
            throw std::runtime_error("disk full");
    }

    const std::size_t steps_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t released_ = 0;
    std::atomic<std::size_t> reached_{0};
    std::atomic<bool> fail_{false};
};

// The application's own operations, with the worker held inside one at its first report of a
// finished step until the work is cancelled: a cancel in the middle of real work, with a
// picture already written or unpacked.
class CHeldWork : public IDocumentWork {
public:
    bool Held() const { return held_; }

    void WritePackage(const std::wstring& packagePath, const CCharacterDocument& document,
                      const characters::WorkControl& control) override {
        CHold hold(control, held_);
        ApplicationWork().WritePackage(packagePath, document, hold.Control());
    }
    void OpenPackage(const std::wstring& packagePath, CCharacterDocument& document,
                     const characters::WorkControl& control) override {
        CHold hold(control, held_);
        ApplicationWork().OpenPackage(packagePath, document, hold.Control());
    }
    void LoadDescription(const std::wstring& descriptionPath, CCharacterDocument& document,
                         const characters::WorkControl& control) override {
        CHold hold(control, held_);
        ApplicationWork().LoadDescription(descriptionPath, document, hold.Control());
    }

private:
    class CHold : public characters::IProgress {
    public:
        CHold(const characters::WorkControl& control, std::atomic<bool>& held)
            : control_(control), held_(held) {}
        characters::WorkControl Control() {
            characters::WorkControl control = control_;
            control.progress = this;
            return control;
        }
        void Advance(std::size_t done, std::size_t total, const std::wstring& current) override {
            control_.progress->Advance(done, total, current);
            if (done == 0 || held_)
                return;
            held_ = true;
            while (!control_.cancel->IsCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }

    private:
        characters::WorkControl control_;
        std::atomic<bool>& held_;
    };

    std::atomic<bool> held_{false};
};

// Every file below `folder` with its content.
std::map<std::wstring, std::string> Files(const fs::path& folder) {
    std::map<std::wstring, std::string> files;
    if (folder.empty() || !fs::exists(folder))
        return files;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        if (fs::is_regular_file(it->symlink_status()))
            files[it->path().wstring()] = testing_support::ReadFileBytes(it->path());
    }
    return files;
}

struct Snapshot {
    CCharacterRecord record;
    std::map<std::wstring, std::string> files;

    static Snapshot Of(const WizardFixture& f) {
        return Snapshot{.record = f.document.record, .files = Files(f.folder.Path())};
    }
};

void CompareRecords(const CCharacterRecord& actual, const CCharacterRecord& expected) {
    QVERIFY(actual.character == expected.character);
    QCOMPARE(actual.descriptionPath, expected.descriptionPath);
    QCOMPARE(actual.destinationFolder, expected.destinationFolder);
    QCOMPARE(actual.packageName, expected.packageName);
    QCOMPARE(actual.packagePath, expected.packagePath);
}

// Brings the wizard to the page of `operation` ("save", "open" or "description") with a
// document worth keeping, and returns the page.
int GoToPage(WizardFixture& f, const QString& operation) {
    if (operation == "save") {
        // The package opened is the one the save replaces.
        const std::wstring package = f.Package(L"out/ann.vmcharacter");
        if (!CDocumentOperation::Open(package, f.document).Perform(nullptr))
            return -1;
        f.wizard.StartOnDetailsPage();
        f.Start();
        while (f.Current() != page_id::save && f.Next()) {
        }
        f.dialogs.answers.push_back(true); // replace it
        return f.Current();
    }
    f.Start();
    f.Next();
    f.Control<QRadioButton>(operation == "open" ? "editPackage" : "fromDescription")
        ->setChecked(true);
    f.Next();
    // Something already opened, for the failed or cancelled one to leave in place.
    f.dialogs.files.push_back(operation == "open" ? f.Package(L"in/first.vmcharacter")
                                                  : f.Description(L"first/bea.txt"));
    f.Click(f.OpenPageBrowse());
    f.dialogs.files.push_back(operation == "open" ? f.Package(L"in/second.vmcharacter")
                                                  : f.Description(L"second/bea.txt"));
    return f.Current();
}

// Starts the work of the page without waiting for it.
void StartWork(WizardFixture& f, const QString& operation) {
    if (operation == "save")
        f.wizard.button(QWizard::CommitButton)->click();
    else
        f.Control<QPushButton>(f.OpenPageBrowse())->click();
}

// The error messages shown so far; the question before replacing a package is none.
std::vector<std::wstring> Errors(const WizardFixture& f) {
    std::vector<std::wstring> errors;
    for (const testing_support::RecordingDialogs::Shown& shown : f.dialogs.shown) {
        if (shown.kind == testing_support::RecordingDialogs::Shown::Kind::Error)
            errors.push_back(shown.text);
    }
    return errors;
}

QPushButton* PanelCancel(const WizardFixture& f) {
    return f.Control<QPushButton>("cancelWork");
}

} // namespace

class BackgroundWorkTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FreeImage_Initialise(TRUE); }
    void cleanupTestCase() { FreeImage_DeInitialise(); }

    void operations_data();
    void workThatDoesNotFinishLeavesEverythingAsItWas_data() { operations_data(); }
    void workThatDoesNotFinishLeavesEverythingAsItWas();
    void progressOnlyGrowsAndEndsAtTheTotal_data() { operations_data(); }
    void progressOnlyGrowsAndEndsAtTheTotal();
    void closingTheWindowCancelsTheWorkAndWaitsForIt();
    void cancelInTheMiddleOfRealWorkLeavesEverythingAsItWas_data() { operations_data(); }
    void cancelInTheMiddleOfRealWorkLeavesEverythingAsItWas();
    void runnerTellsHowTheWorkEnded_data();
    void runnerTellsHowTheWorkEnded();
};

void BackgroundWorkTests::operations_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("save") << "save";
    QTest::newRow("open a package") << "open";
    QTest::newRow("load a description") << "description";
}

void BackgroundWorkTests::workThatDoesNotFinishLeavesEverythingAsItWas() {
    QFETCH(QString, operation);
    const std::map<QString, std::wstring> failureMessages{
        {"save", L"Unable to save file."},
        {"open", L"This is not a Velmora Character package."},
        {"description", L"An error occurred with this Character description file."}};

    for (const bool cancel : {true, false}) {
        WizardFixture f;
        CPacedWork work(5);
        const int page = GoToPage(f, operation);
        f.wizard.SetDocumentWork(work);
        const Snapshot before = Snapshot::Of(f);
        const std::size_t errorsBefore = Errors(f).size();

        work.Release(1);
        StartWork(f, operation);
        QTRY_COMPARE(work.Reached(), std::size_t{2});
        // Only the panel answers while the work runs, and it shows how far the work has come.
        QVERIFY(!f.CanGoBack());
        QVERIFY(!f.CanGoNext());
        QVERIFY(!f.wizard.button(QWizard::CancelButton)->isEnabled());
        for (QPushButton* button : f.wizard.currentPage()->findChildren<QPushButton*>()) {
            if (button != PanelCancel(f))
                QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
        }
        QTRY_VERIFY(PanelCancel(f)->isVisible());
        QVERIFY(PanelCancel(f)->isEnabled());
        QTRY_COMPARE(f.Control<QLabel>("progressCount")->text(), QString("1 of 5"));
        QCOMPARE(f.Control<QLabel>("progressItem")->text(), QString("pose1.png"));

        if (cancel)
            QTest::mouseClick(PanelCancel(f), Qt::LeftButton);
        else {
            work.FailAtTheEnd();
            work.ReleaseAll();
        }
        QVERIFY(f.WaitForWork());

        // A cancel says nothing; a failure its one message, owned by the wizard.
        const std::vector<std::wstring> errors = Errors(f);
        if (cancel) {
            QCOMPARE(errors.size(), errorsBefore);
        } else {
            QCOMPARE(errors.size(), errorsBefore + 1);
            QCOMPARE(errors.back(), failureMessages.at(operation));
            QCOMPARE(f.dialogs.shown.back().owner, static_cast<QWidget*>(&f.wizard));
        }
        // The old package byte for byte and nothing beside it; the document as it was.
        const Snapshot after = Snapshot::Of(f);
        QVERIFY(after.files == before.files);
        CompareRecords(after.record, before.record);
        // Still on the page, which answers again.
        QCOMPARE(f.Current(), page);
        QVERIFY(!PanelCancel(f)->isVisible());
        QVERIFY(f.CanGoBack());
        QVERIFY(f.CanGoNext());
        QVERIFY(f.wizard.button(QWizard::CancelButton)->isEnabled());
        for (QPushButton* button : f.wizard.currentPage()->findChildren<QPushButton*>()) {
            if (button != PanelCancel(f))
                QVERIFY2(button->isEnabled(), qPrintable(button->text()));
        }
    }
}

void BackgroundWorkTests::progressOnlyGrowsAndEndsAtTheTotal() {
    QFETCH(QString, operation);
    constexpr qulonglong steps = 7;
    WizardFixture f;
    CPacedWork work(steps);
    const int page = GoToPage(f, operation);
    f.wizard.SetDocumentWork(work);
    QList<std::pair<qulonglong, qulonglong>> reports;
    connect(&f.wizard.Runner(), &CWorkRunner::Progressed, this,
            [&](qulonglong done, qulonglong total) {
                reports.append({done, total});
            });

    StartWork(f, operation);
    work.ReleaseAll();
    QVERIFY(f.WaitForWork());

    QCOMPARE(reports.size(), qsizetype{steps + 1});
    for (qsizetype i = 0; i < reports.size(); ++i) {
        QCOMPARE(reports[i].second, steps);
        if (i > 0)
            QVERIFY(reports[i].first >= reports[i - 1].first);
    }
    QCOMPARE(reports.back().first, steps);
    // Done: the save went on to the finish page, an open shows what it opened.
    if (operation == "save") {
        QCOMPARE(f.Current(), page_id::finish);
    } else {
        QCOMPARE(f.Current(), page);
        QCOMPARE(f.Control<QLabel>("progressCount")->text(), QString("7 of 7"));
        QCOMPARE(f.Control<QLineEdit>(f.OpenPagePath())->text().toStdWString(),
                 operation == "open" ? f.document.record.packagePath
                                     : f.document.record.descriptionPath);
        QVERIFY(f.Control<QLineEdit>(f.OpenPagePath())->text().contains("second"));
    }
}

void BackgroundWorkTests::closingTheWindowCancelsTheWorkAndWaitsForIt() {
    WizardFixture f;
    CPacedWork work(5);
    QCOMPARE(GoToPage(f, "save"), int(page_id::save));
    f.wizard.SetDocumentWork(work);
    const Snapshot before = Snapshot::Of(f);
    StartWork(f, "save");
    QTRY_COMPARE(work.Reached(), std::size_t{1});
    f.dialogs.answers.push_back(true); // stop saving
    QTest::keyClick(&f.wizard, Qt::Key_Escape);

    // Back from closing, the worker is gone: whoever runs the wizard may drop the document.
    QVERIFY(!f.wizard.IsWorking());
    QVERIFY(!f.wizard.isVisible());
    QVERIFY(Snapshot::Of(f).files == before.files);
    QVERIFY(Errors(f).empty());
}

void BackgroundWorkTests::cancelInTheMiddleOfRealWorkLeavesEverythingAsItWas() {
    QFETCH(QString, operation);
    WizardFixture f;
    CHeldWork work;
    const int page = GoToPage(f, operation);
    f.wizard.SetDocumentWork(work);
    const Snapshot before = Snapshot::Of(f);
    const fs::path unpacked = f.document.workingFolder;
    const std::map<std::wstring, std::string> unpackedBefore = Files(unpacked);
    QList<std::pair<qulonglong, qulonglong>> reports;
    connect(&f.wizard.Runner(), &CWorkRunner::Progressed, this,
            [&](qulonglong done, qulonglong total) {
                reports.append({done, total});
            });

    StartWork(f, operation);
    QTRY_VERIFY(work.Held());
    // Caught in the middle: the save has its file open beside the old package (a file that
    // may have no name yet).
    if (operation == "save")
        QVERIFY(testing_support::HasFileOpenIn(::getpid(), f.folder.Path()));
    QTRY_VERIFY(PanelCancel(f)->isVisible());
    QTest::mouseClick(PanelCancel(f), Qt::LeftButton);
    QVERIFY(f.WaitForWork());

    QVERIFY(Errors(f).empty());
    const Snapshot after = Snapshot::Of(f);
    QVERIFY(after.files == before.files);
    QVERIFY(Files(unpacked) == unpackedBefore);
    CompareRecords(after.record, before.record);
    QCOMPARE(f.Current(), page);
    QVERIFY(f.CanGoNext());
    // What the real work reported before the cancel only grew.
    QVERIFY(!reports.isEmpty());
    for (qsizetype i = 1; i < reports.size(); ++i) {
        QVERIFY(reports[i].first >= reports[i - 1].first);
        QCOMPARE(reports[i].second, reports[0].second);
    }
}

void BackgroundWorkTests::runnerTellsHowTheWorkEnded_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("ending"); // how the work leaves: "return", "fail" or "stop"
    QTest::addColumn<bool>("wait");      // CancelAndWait instead of Cancel
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("message");
    QTest::newRow("done") << false << "return" << false << true << false;
    QTest::newRow("failed") << false << "fail" << false << false << true;
    QTest::newRow("cancelled") << true << "stop" << false << false << false;
    QTest::newRow("cancelled and waited for") << true << "stop" << true << false << false;
    // Asked to stop, the user hears of no failure on the way out.
    QTest::newRow("failed after the cancel") << true << "fail" << false << false << false;
    // Finished all the same: whatever it did stands, a written package say.
    QTest::newRow("done despite the cancel") << true << "return" << false << true << false;
}

void BackgroundWorkTests::runnerTellsHowTheWorkEnded() {
    QFETCH(bool, cancel);
    QFETCH(QString, ending);
    QFETCH(bool, wait);
    QFETCH(bool, done);
    QFETCH(bool, message);
    testing_support::RecordingDialogs dialogs;
    QWidget owner;
    CWorkRunner runner(&owner);
    QList<bool> finished;
    connect(&runner, &CWorkRunner::Finished, this, [&](bool result) { finished.append(result); });
    std::atomic<bool> started{false};

    runner.Start(CDocumentOperation(
        [&](const characters::WorkControl& control) {
            started = true;
            while (cancel && !control.cancel->IsCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (ending == "fail")
                throw std::runtime_error("disk full");
            if (ending == "stop")
                control.cancel->ThrowIfCancelled();
        },
        L"It went wrong."));
    QVERIFY(runner.IsRunning());
    QTRY_VERIFY(started);
    if (cancel && wait) {
        runner.CancelAndWait();
        QVERIFY(!runner.IsRunning());
        QCOMPARE(finished.size(), 1);
    } else {
        if (cancel)
            runner.Cancel();
        QTRY_VERIFY(!runner.IsRunning());
    }
    // The worker's own report of its end, still queued, is not taken for a second end.
    QCoreApplication::processEvents();
    QCOMPARE(finished, QList<bool>{done});
    QCOMPARE(dialogs.shown.size(), std::size_t{message ? 1u : 0u});
    if (message) {
        QCOMPARE(dialogs.shown[0].text, std::wstring(L"It went wrong."));
        QCOMPARE(dialogs.shown[0].owner, &owner);
    }
}

QTEST_MAIN(BackgroundWorkTests)
#include "BackgroundWorkTests.moc"

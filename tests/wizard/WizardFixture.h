#pragma once

#include "app/CharacterDocument.h"
#include "app/DocumentWork.h"
#include "support/PrivateSettings.h"
#include "support/RecordingDialogs.h"
#include "support/ScratchFolder.h"
#include "wizard/Wizard.h"

#include <QAbstractButton>
#include <QWizardPage>
#include <atomic>
#include <string>

// A wizard on its own document, shown off screen, with a recorder answering every dialog, a
// scratch folder for the files it opens and writes, and settings of its own.
class WizardFixture {
public:
    WizardFixture();
    ~WizardFixture();
    WizardFixture(const WizardFixture&) = delete;
    WizardFixture& operator=(const WizardFixture&) = delete;

    // Shows the wizard at its start page.
    void Start();

    int Current() const { return wizard.currentId(); }
    bool CanGoBack() const { return Usable(QWizard::BackButton); }
    // Next, or the button that takes its place on the save page.
    bool CanGoNext() const { return Usable(QWizard::NextButton) || Usable(QWizard::CommitButton); }
    bool CanFinish() const { return Usable(QWizard::FinishButton); }
    // Presses the button, if it can be pressed, and lets the work it starts finish; true when
    // another page became current.
    bool Next();
    // Shows `page` the quickest way: a character that passes every page (named Robo, with
    // keywords, an avatar, a pose and a destination folder), started on the details page, or
    // the way in that leads to the page.
    void ShowPage(int page);
    bool Back();
    // Runs the event loop until no work runs in the background; false if it never stopped.
    bool WaitForWork();

    // A control of the current page by its object name.
    template <typename T>
    T* Control(const QString& name) const {
        return wizard.currentPage()->findChild<T*>(name);
    }
    template <typename T>
    T* Control(const char* name) const {
        return Control<T>(QString::fromLatin1(name));
    }
    // The object names of the path and the Browse of the open page in sight: the package's or
    // the description's.
    QString OpenPagePath() const;
    QString OpenPageBrowse() const;
    // Clicks the button, then lets the work it starts finish.
    void Click(const QString& name);
    void Click(const char* name);

    // Test material in the scratch folder, returned as full paths.
    std::wstring Picture(const std::wstring& relative) const;
    // A package of "Ann" with an avatar and two poses.
    std::wstring Package(const std::wstring& relative) const;
    // A description of "Bea" with one pose, beside its pictures.
    std::wstring Description(const std::wstring& relative) const;

    testing_support::ScratchFolder folder;
    // Made before the wizard, which reads its size from the settings.
    testing_support::PrivateSettings settings;
    CCharacterDocument document;
    testing_support::RecordingDialogs dialogs;
    CWizard wizard{document};

private:
    bool Usable(QWizard::WizardButton which) const;
};

// Work that runs until it is cancelled, and then ends as cancelled work does, or until it is
// released, and then ends as done, having done nothing.
class UntilCancelledWork : public IDocumentWork {
public:
    void WritePackage(const std::wstring&, const CCharacterDocument&,
                      const characters::WorkControl& control) override;
    void OpenPackage(const std::wstring&, CCharacterDocument&,
                     const characters::WorkControl& control) override;
    void LoadDescription(const std::wstring&, CCharacterDocument&,
                         const characters::WorkControl& control) override;

    // Set once the work runs, from its thread.
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};

private:
    void Wait(const characters::WorkControl& control);
};

// One data row per page of the wizard, named after it, in the column "page"; `poses` false
// leaves the poses page out.
void AddPageRows(bool poses = true);

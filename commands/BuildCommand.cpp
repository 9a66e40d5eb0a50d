#include "commands/BuildCommand.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/DocumentOperation.h"
#include "app/DocumentWork.h"
#include "app/LoadNotice.h"
#include "app/PackageCheck.h"
#include "app/PackageSave.h"
#include "characters/files/Utf8.h"
#include "commands/AbsolutePaths.h"
#include "commands/BuildSummary.h"
#include "commands/CommandLine.h"
#include "commands/Findings.h"
#include "commands/InterruptCancel.h"
#include "commands/StandardOutput.h"
#include "commands/TerminalProgress.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// The save of build mode, which checks the archive it has written before it takes the package's
// place: a package that fails its check is never renamed into place. The findings wait for the
// progress line to go (Tell).
class CCheckedSave : public IDocumentWork {
public:
    CCheckedSave(std::string shownPath, bool strict)
        : shownPath_(std::move(shownPath)), strict_(strict) {}

    void WritePackage(const std::wstring& packagePath, const CCharacterDocument& document,
                      const characters::WorkControl& control) override {
        qualities_ = ::WritePackage(
            packagePath, document, control,
            [this](const std::wstring& archive, const characters::CCancelFlag* cancel) {
                findings_ = CheckPackage(archive, cancel);
                if (FailsCheck(findings_, strict_))
                    throw std::runtime_error(strict_ ? "the package written fails its "
                                                       "check (--strict)"
                                                     : "the package written fails its "
                                                       "check");
            },
            &stored_);
    }
    void OpenPackage(const std::wstring& packagePath, CCharacterDocument& document,
                     const characters::WorkControl& control) override {
        ApplicationWork().OpenPackage(packagePath, document, control);
    }
    void LoadDescription(const std::wstring& descriptionPath, CCharacterDocument& document,
                         const characters::WorkControl& control) override {
        ApplicationWork().LoadDescription(descriptionPath, document, control);
    }

    const std::vector<CheckFinding>& Findings() const { return findings_; }
    // How each picture went in (WritePackage).
    const std::vector<characters::PictureStorage>& Stored() const { return stored_; }
    // The quality each picture went in at (WritePackage).
    const std::vector<int>& Qualities() const { return qualities_; }
    // The findings on standard error, a line each.
    void Tell() const {
        for (const CheckFinding& finding : findings_)
            GetDialogs().ShowError(nullptr, characters::FromUtf8(FindingLine(shownPath_, finding)));
    }

private:
    std::string shownPath_;
    bool strict_;
    std::vector<CheckFinding> findings_;
    std::vector<characters::PictureStorage> stored_;
    std::vector<int> qualities_;
};

} // namespace

int BuildPackage(const CCommandLine& commandLine) {
    const std::wstring& package = commandLine.GetPaths()[1];
    const std::wstring descriptionPath = AbsolutePath(commandLine.GetPaths()[0], "description");
    const std::wstring packagePath = AbsolutePath(package, "package");

    CCharacterDocument document;
    document.exportSettings = commandLine.GetExportSettings();
    if (!CDocumentOperation::LoadDescription(descriptionPath, document).Perform(nullptr))
        return 1;
    // The warnings are out already; what a script asked to be strict about fails before anything
    // is written.
    if (commandLine.IsStrict() && !LoadWarnings(document.record).empty()) {
        GetDialogs().ShowError(nullptr, L"not built: --strict turns the warnings into a failure");
        return 1;
    }
    CCheckedSave work(characters::ToUtf8(package), commandLine.IsStrict());
    CDocumentOperation save = CDocumentOperation::Save(packagePath, document, work);
    // Until the questions are answered nothing is written, so an interrupt may end the process
    // at once; from here on it cancels the save instead.
    if (!save.Confirm(nullptr))
        return 1;
    CInterruptCancel interrupts;
    CTerminalProgress progress;
    save.Run({.cancel = &interrupts.Flag(), .progress = &progress});
    progress.Clear();
    // Only a signal cancels, and the process ends by it here.
    interrupts.EndIfInterrupted();
    // What the check found, and a failure, are told once the progress line is gone.
    work.Tell();
    save.Report(nullptr);
    if (save.GetOutcome() != CDocumentOperation::Outcome::Done)
        return 1;
    // What the save did to pictures that it could not store as the settings asked.
    if (const std::vector<std::wstring> warnings = StorageWarnings(document, work.Stored());
        !warnings.empty())
        GetDialogs().ShowWarnings(nullptr, L"", warnings);
    for (const std::string& line :
         SizeLimitLines(packagePath, characters::ToUtf8(package), document, work.Qualities()))
        GetDialogs().ShowError(nullptr, characters::FromUtf8(line));
    if (commandLine.IsJson())
        PrintJson(BuildSummaryJson(packagePath, characters::ToUtf8(package), document,
                                   work.Stored(), work.Findings(), work.Qualities()));
    return 0;
}

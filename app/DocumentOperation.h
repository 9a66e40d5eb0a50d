#pragma once

#include "app/DocumentWork.h"
#include "characters/work/WorkControl.h"

#include <exception>
#include <functional>
#include <string>

class CCharacterDocument;
class QWidget;

// One thing the user asks of the document that reads or writes a file: saving a package, opening
// one, loading a description. The wizard runs it on its worker thread (CWorkRunner), build mode
// where it stands; either way this is where the work runs and the user hears how it went. A
// failure is told in the operation's one fixed message, with the file at fault and why on the
// line below (WithCause), in the user's language; a cancel says nothing; an open or a load that
// worked tells what it could not take as it was (ReportLoad).
//
// The document must outlive the operation, and nothing else may touch it while the work runs.
class CDocumentOperation {
public:
    enum class Outcome { NotRun, Done, Cancelled, Failed };
    using Work = std::function<void(const characters::WorkControl& control)>;

    // Work that may run on any thread, and the message that tells its failure.
    CDocumentOperation(Work work, std::wstring failureMessage);

    // Writes the document as a package at `packagePath`, then takes it for unchanged. Before
    // that it asks whether to leave out the poses the package cannot hold and whether to
    // replace a file already there (ConfirmLeftOut, ConfirmReplace).
    static CDocumentOperation Save(const std::wstring& packagePath, CCharacterDocument& document,
                                   IDocumentWork& work = ApplicationWork());
    // Makes the package's character the document's, unchanged (LoadPackageContents).
    static CDocumentOperation Open(const std::wstring& packagePath, CCharacterDocument& document,
                                   IDocumentWork& work = ApplicationWork());
    // Makes the description's character the document's, unchanged (LoadDescriptionFile).
    static CDocumentOperation LoadDescription(const std::wstring& descriptionPath,
                                              CCharacterDocument& document,
                                              IDocumentWork& work = ApplicationWork());

    // Asks what the user must agree to before the work starts, on the window's thread: true when
    // the work may go ahead. A failure while asking (the test for a file already there, say) is
    // the operation's, and is told at once.
    bool Confirm(QWidget* owner);
    // Runs the work on the calling thread, whichever it is, and keeps how it ended. Work that
    // fails once it was asked to stop counts as cancelled: the user expects no message then.
    Outcome Run(const characters::WorkControl& control) noexcept;
    Outcome GetOutcome() const { return outcome_; }
    // Tells the user how the run went, in a message owned by `owner` (may be null); on the
    // window's thread.
    void Report(QWidget* owner) const;

    // The whole operation where it stands: Confirm, Run with the busy cursor, Report. True when
    // the work was done.
    bool Perform(QWidget* owner, const characters::WorkControl& control = {});

private:
    Work work_;
    std::wstring failureMessage_;
    std::function<bool(QWidget* owner)> confirm_;
    std::function<void(QWidget* owner)> reportDone_;
    Outcome outcome_ = Outcome::NotRun;
    std::exception_ptr failure_;
};

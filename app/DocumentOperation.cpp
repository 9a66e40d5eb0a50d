/*
 * Builds the three document operations from a work function, a failure message and optional hooks
 * to ask first and to report success, then drives them. Run keeps the outcome and any exception in
 * the object, so Report says something only after Run or after a Confirm that failed. Each
 * factory's work marks the document unchanged only once the write or load has returned, so a
 * failed or cancelled run leaves that mark alone.
 */
#include "app/DocumentOperation.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/LoadNotice.h"
#include "app/MessageText.h"
#include "app/PackageSave.h"
#include "app/WaitCursor.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"

#include <utility>

CDocumentOperation::CDocumentOperation(Work work, std::wstring failureMessage)
    : work_(std::move(work)), failureMessage_(std::move(failureMessage)) {}

CDocumentOperation CDocumentOperation::Save(const std::wstring& packagePath,
                                            CCharacterDocument& document, IDocumentWork& work) {
    // Paths are captured by value and the document and work by reference, so the operation may
    // outlive the caller's strings but not those two.
    CDocumentOperation save(
        [&work, &document, packagePath](const characters::WorkControl& control) {
            work.WritePackage(packagePath, std::as_const(document), control);
            MarkUnchanged(document);
        },
        SaveFailedMessage());
    // Short-circuit: a No to leaving poses out stops before the replace question is asked.
    save.confirm_ = [&document, packagePath](QWidget* owner) {
        return ConfirmLeftOut(owner, document) && ConfirmReplace(owner, packagePath);
    };
    return save;
}

CDocumentOperation CDocumentOperation::Open(const std::wstring& packagePath,
                                            CCharacterDocument& document, IDocumentWork& work) {
    CDocumentOperation open(
        [&work, &document, packagePath](const characters::WorkControl& control) {
            work.OpenPackage(packagePath, document, control);
            MarkUnchanged(document);
        },
        NotAPackageMessage());
    // Reads document.record after the load filled it, so the warnings are those of the character
    // just loaded.
    open.reportDone_ = [&document](QWidget* owner) { ReportLoad(owner, document.record); };
    return open;
}

CDocumentOperation CDocumentOperation::LoadDescription(const std::wstring& descriptionPath,
                                                       CCharacterDocument& document,
                                                       IDocumentWork& work) {
    CDocumentOperation load(
        [&work, &document, descriptionPath](const characters::WorkControl& control) {
            work.LoadDescription(descriptionPath, document, control);
            MarkUnchanged(document);
        },
        InvalidDescriptionMessage());
    load.reportDone_ = [&document](QWidget* owner) { ReportLoad(owner, document.record); };
    return load;
}

bool CDocumentOperation::Confirm(QWidget* owner) {
    if (!confirm_)
        return true;
    try {
        return confirm_(owner);
    } catch (...) {
        outcome_ = Outcome::Failed;
        failure_ = std::current_exception();
        Report(owner);
        return false;
    }
}

CDocumentOperation::Outcome
CDocumentOperation::Run(const characters::WorkControl& control) noexcept {
    // Cleared so that a second run cannot report the cause of an earlier one.
    failure_ = nullptr;
    try {
        work_(control);
        outcome_ = Outcome::Done;
    } catch (const characters::CCancelled&) {
        outcome_ = Outcome::Cancelled;
    } catch (...) {
        // With no cancel flag given, every exception but CCancelled is a failure.
        const bool stopping = control.cancel && control.cancel->IsCancelled();
        outcome_ = stopping ? Outcome::Cancelled : Outcome::Failed;
        if (!stopping)
            failure_ = std::current_exception();
    }
    return outcome_;
}

void CDocumentOperation::Report(QWidget* owner) const {
    if (outcome_ == Outcome::Failed)
        GetDialogs().ShowError(owner, WithCause(failureMessage_, failure_));
    else if (outcome_ == Outcome::Done && reportDone_)
        reportDone_(owner);
}

bool CDocumentOperation::Perform(QWidget* owner, const characters::WorkControl& control) {
    if (!Confirm(owner))
        return false;
    {
        // The block ends the busy cursor before Report shows its message.
        const CWaitCursor waitCursor;
        Run(control);
    }
    Report(owner);
    return outcome_ == Outcome::Done;
}

/*
 * Starts the document operations on the one runner and, for each run started, hooks a one-shot
 * reaction to its Finished signal that resets the undo stack when the run ends well. A save marks
 * the stack clean; an open or a load clears it. The operations go through work_, which starts as
 * the application's own and can be swapped with SetWork.
 */
#include "wizard/BackgroundWork.h"

#include "app/DocumentOperation.h"
#include "app/DocumentWork.h"
#include "wizard/WorkRunner.h"

#include <QUndoStack>
#include <utility>

CBackgroundWork::CBackgroundWork(CCharacterDocument& document, CWorkRunner& runner,
                                 QUndoStack& undoStack, QWidget& owner)
    : document_(document), runner_(runner), undoStack_(undoStack), owner_(owner),
      work_(&ApplicationWork()) {}

CWorkRunner* CBackgroundWork::StartSave(const std::wstring& packagePath) {
    CDocumentOperation save = CDocumentOperation::Save(packagePath, document_, *work_);
    // A save the user declines, or that fails to confirm, never reaches the runner, so no Finished
    // reaction is hooked for it.
    if (!save.Confirm(&owner_))
        return nullptr;
    runner_.Start(std::move(save));
    WhenDone(Afterwards::clean);
    return &runner_;
}

CWorkRunner* CBackgroundWork::StartOpenPackage(const std::wstring& packagePath) {
    runner_.Start(CDocumentOperation::Open(packagePath, document_, *work_));
    WhenDone(Afterwards::newHistory);
    return &runner_;
}

CWorkRunner* CBackgroundWork::StartLoadDescription(const std::wstring& descriptionPath) {
    runner_.Start(CDocumentOperation::LoadDescription(descriptionPath, document_, *work_));
    WhenDone(Afterwards::newHistory);
    return &runner_;
}

void CBackgroundWork::WhenDone(Afterwards afterwards) {
    // Made before the page that started the work connects, so the stack is settled before the
    // page goes on from there.
    QObject::connect(
        &runner_, &CWorkRunner::Finished, &undoStack_,
        [this, afterwards](bool done) {
            // A run that did not end well leaves the stack, history included, as it was.
            if (!done)
                return;
            // setClean keeps the history undoable past the save, while clear drops it entirely.
            if (afterwards == Afterwards::clean)
                undoStack_.setClean();
            else
                undoStack_.clear();
        },
        Qt::SingleShotConnection);
}

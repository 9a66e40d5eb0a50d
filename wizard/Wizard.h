#pragma once

#include "wizard/poses/PosesPage.h"

#include <QPointer>
#include <QUndoStack>
#include <QWizard>
#include <memory>
#include <vector>

class CActionPage;
class CBackgroundWork;
class CCharacterDocument;
class CEnterPage;
class CFinishPage;
class COpenDescriptionPage;
class COpenPage;
class CQualityPage;
class CSavePage;
class CUndoShortcuts;
class CWayBack;
class CWelcomePage;
class CWorkRunner;
class IDocumentWork;

// The wizard window: owns the pages and decides their order. Each page is handed what it edits
// or uses: the document, the undo stack every change to the character goes through, the
// background work, the way back from the details page.
//
// Saving, opening a package and loading a description run on a worker thread, one at a time.
// Meanwhile the document belongs to the worker: the wizard's buttons, undo and redo and the
// page's controls are disabled, so nothing on the window thread reads or changes it, and only
// the progress panel's Cancel answers, with the focus. Closing the window cancels the work and
// waits for it to stop, a save once the user agrees.
class CWizard : public QWizard {
    Q_OBJECT

public:
    explicit CWizard(CCharacterDocument& document, QWidget* parent = nullptr);
    ~CWizard() override;

    // Runs the long operations through `work` instead of the application's own (not owned; it
    // must outlive the wizard).
    void SetDocumentWork(IDocumentWork& work);
    // The runner of the background work, and whether it is busy.
    CWorkRunner& Runner() const { return *runner_; }
    bool IsWorking() const;
    // Every change to the character is made through this stack, so that it can be undone; its
    // clean state is the character as it was last opened, loaded or saved.
    QUndoStack& UndoStack() const { return *undoStack_; }
    CActionPage& ActionPage() const { return *actionPage_; }
    // Where Back on the details page leads, while a way forward has set it.
    const CWayBack& WayBack() const { return *wayBack_; }

    // Escape, Cancel and closing the window: cancels running work and waits for it, then
    // closes, once the user agrees to lose whatever changed since the character was last
    // opened, loaded or saved; on the finish page that is only what was undone past the save.
    // A save under way is stopped only once the user agrees, and otherwise goes on to its end.
    void reject() override;
    // Whether closing now would lose anything: the undo stack is away from its clean state, or
    // a field of the current page holds an edit not yet made a change.
    bool HasUnkeptChanges() const;

    // Opens a package or a description file dropped on a page before the details page, as
    // the matching way in does: through its open page, on to the details page once it opened.
    // Any other file is refused with a message.
    void OpenDropped(const std::wstring& path);
    // What a dropped file is taken for: a zip archive or a .vmcharacter is a package, a .txt
    // a description, anything else neither.
    enum class DroppedKind { Package, Description, Neither };
    static DroppedKind KindOfDropped(const std::wstring& path);

    // Opens on the character details page instead of the welcome page, for a package that was
    // opened before the wizard runs. No way back is engaged then, and nothing to undo.
    void StartOnDetailsPage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void OnCurrentIdChanged(int id);
    void RestoreSize();
    void FitIntoScreen();
    void SetBusy(bool busy);
    void Undo();
    void Redo();

    CCharacterDocument& document_;
    // Made before the pages, which are handed them.
    QUndoStack* undoStack_;
    CWorkRunner* runner_;
    std::unique_ptr<CWayBack> wayBack_;
    std::unique_ptr<CBackgroundWork> work_;
    CUndoShortcuts* undoShortcuts_;
    // The pages belong to the wizard window, which deletes them with itself.
    CWelcomePage* welcomePage_;
    CActionPage* actionPage_;
    COpenPage* openPage_;
    COpenDescriptionPage* openDescriptionPage_;
    CEnterPage* enterPage_;
    CPosesPage* posesPage_;
    CSavePage* savePage_;
    CQualityPage* qualityPage_;
    CFinishPage* finishPage_;
    // From the first show until the window system has put its frame around the window: the
    // size it had is fitted into the screen, and is no choice of the user's to remember.
    bool fitting_ = false;
    // The page's controls disabled while work runs, to be enabled again after it, and the one
    // that had the focus.
    std::vector<QPointer<QWidget>> disabled_;
    QPointer<QWidget> focusedBeforeWork_;
};

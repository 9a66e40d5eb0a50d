#pragma once

#include "wizard/ActionPage.h"
#include "wizard/EnterPage.h"
#include "wizard/FinishPage.h"
#include "wizard/OpenDescriptionPage.h"
#include "wizard/OpenPage.h"
#include "wizard/PosesPage.h"
#include "wizard/QualityPage.h"
#include "wizard/SavePage.h"

#include <QPointer>
#include <QUndoStack>
#include <QWizard>
#include <optional>
#include <vector>

class CCharacterDocument;
class CWelcomePage;
class CWorkRunner;
class IDocumentWork;

// The wizard window: owns the pages, decides their order, and is the pages' only way to the
// document. Each page sees nothing but its own IInfo.
//
// Saving, opening a package and loading a description run on a worker thread, one at a time.
// Meanwhile the document belongs to the worker: the wizard's buttons and the page's controls are
// disabled, so nothing on the window thread reads or changes it, and only the progress panel's
// Cancel answers. Closing the window cancels the work and waits for it to stop, a save once the
// user agrees.
class CWizard : public QWizard,
                public CEnterPage::IInfo,
                public CActionPage::IInfo,
                public COpenPage::IInfo,
                public COpenDescriptionPage::IInfo,
                public CSavePage::IInfo,
                public CQualityPage::IInfo,
                public CFinishPage::IInfo {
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

    // Escape, Cancel and closing the window: cancels running work and waits for it, then
    // closes, once the user agrees to lose whatever changed since the character was last
    // opened, loaded or saved. Nothing is asked once the package is written. A save under way
    // is stopped only once the user agrees, and otherwise goes on to its end.
    void reject() override;
    // Whether closing now would lose anything: the document changed, or a field of the current
    // page holds an edit not yet stored.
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
    // opened before the wizard runs. No way back is engaged then.
    void StartOnDetailsPage();

    // Shared by the action page and both open pages: where Back on the details page leads.
    void SetBackPage(int pageId) override;

    // CActionPage::IInfo
    void ResetCharacter() override;

    // COpenPage::IInfo
    std::wstring GetPackagePath() const override;
    CWorkRunner* StartOpenPackage(const std::wstring& packagePath) override;

    // COpenDescriptionPage::IInfo
    std::wstring GetDescriptionPath() const override;
    CWorkRunner* StartLoadDescription(const std::wstring& descriptionPath) override;

    // CEnterPage::IInfo
    int TakeBackPage() override;
    bool HasBackPage() const override;
    std::wstring GetName() const override;
    void SetName(const std::wstring& name) override;
    std::wstring GetAvatar() const override;
    void SetAvatar(const std::wstring& avatar) override;
    characters::PictureTrouble GetAvatarTrouble() const override;
    void SetAvatarTrouble(const characters::PictureTrouble& trouble) override;
    std::wstring GetKeywords() const override;
    void SetKeywords(const std::wstring& keywords) override;

    // CSavePage::IInfo
    std::wstring GetPackageName() const override;
    void SetPackageName(const std::wstring& packageName) override;
    std::wstring GetDestinationFolder() const override;
    void SetDestinationFolder(const std::wstring& folder) override;
    CWorkRunner* StartSave(const std::wstring& packagePath) override;

    // CQualityPage::IInfo
    characters::ExportSettings& GetExportSettings() override;

    // CFinishPage::IInfo
    std::wstring GetSavedPackagePath() const override;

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

    // Made before the pages, which are handed it.
    QUndoStack* undoStack_;
    // The pages belong to the wizard window, which deletes them with itself.
    CWelcomePage* welcomePage_;
    CActionPage* actionPage_;
    COpenPage* openPage_;
    COpenDescriptionPage* openDescriptionPage_;
    CEnterPage* enterPage_;
    CPosesPage* posesPage_;
    CSavePage* savePage_;
    CFinishPage* finishPage_;
    std::optional<int> backPage_;
    CCharacterDocument& document_;
    CQualityPage* qualityPage_;
    CWorkRunner* runner_;
    IDocumentWork* work_;
    // From the first show until the window system has put its frame around the window: the
    // size it had is fitted into the screen, and is no choice of the user's to remember.
    bool fitting_ = false;
    // The page's controls disabled while work runs, to be enabled again after it.
    std::vector<QPointer<QWidget>> disabled_;
};

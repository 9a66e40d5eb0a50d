#pragma once

#include "controls/ListEdit.h"
#include "controls/PosesList.h"
#include "wizard/InteriorPage.h"
#include "wizard/PoseRowPainter.h"

#include <QBasicTimer>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

class QPushButton;

// The character's poses in order: pictures added from files, removed, moved, and described in
// place in the list. The page keeps no pose of its own: every change goes to the character at
// once (descriptions when committed), and the rows are built again from the character each time
// the page is shown. Row i shows pose i and thumbnail i, always.
class CPosesPage : public CInteriorPage,
                   public CListEdit::IInfo,
                   public CPosesList::IInfo,
                   public CPosesList::IOwnerDraw {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        virtual int GetPoseCount() const = 0;
        virtual std::wstring GetPoseDescription(int index) const = 0;
        virtual std::wstring GetPosePicture(int index) const = 0;
        virtual void RemovePose(int index) = 0;
        // `index` equal to the count appends.
        virtual void InsertPose(int index, const std::wstring& picture) = 0;
        virtual void MovePose(int from, int to) = 0;
        virtual void SetPoseDescription(int index, const std::wstring& description) = 0;
    };

    explicit CPosesPage(IInfo& info);
    ~CPosesPage() override;

    void Activate() override;
    bool isComplete() const override;
    bool validatePage() override;
    void cleanupPage() override;

    // Height of every row, known once the page has first been shown.
    int ItemHeight() const { return itemHeight_; }
    // Row `row`'s thumbnail; null when the row has none.
    const QImage* Thumbnail(int row) const;
    // Where the description editor of `row` sits, and where its hint frame is drawn.
    QRect EditorRect(int row) const;
    // The row whose description is being edited, or -1.
    int EditingRow() const;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // CListEdit::IInfo
    void OnTabKey() override;
    void OnFocusLost(QWidget* next) override;
    void OnEnterKey() override;
    void OnEscapeKey() override;
    // CPosesList::IInfo
    void OnHotCellChanged() override;
    void OnListScrolled() override;
    // CPosesList::IOwnerDraw
    void DrawItem(QPainter& painter, int row, const QRect& bounds, bool selected) const override;

    void Initialise();
    void SetWizardButtons();
    void UpdateButtons();
    void SelectRow(int row);
    void Renumber(int from);
    // Raises what the picture loader raises; then nothing has changed.
    void AddRow(int row);
    void SetRowTexts(int row);

    void Add();
    void Remove();
    void Move(int offset);

    void OnLeftClicked(int row, int column);
    void OpenEditor(int row);
    void Commit();
    void CloseEditor();
    bool EditorOpen() const;

    IInfo& info_;
    CPosesList* list_;
    CPoseRowPainter rowPainter_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* moveUp_;
    QPushButton* moveDown_;
    int itemHeight_ = 0;
    std::vector<std::unique_ptr<QImage>> thumbnails_;
    CListEdit* editor_;
    int editingRow_ = -1;
    int hotDescriptionRow_ = -1;
    int nextEditRow_ = -1;
    bool closing_ = false;
    bool initialised_ = false;
    QBasicTimer startEditTimer_;
    QBasicTimer deferredCommitTimer_;
};

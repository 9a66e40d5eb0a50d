#pragma once

#include "characters/PictureTrouble.h"
#include "controls/ListEdit.h"
#include "controls/PictureMarks.h"
#include "controls/PosesList.h"
#include "wizard/InteriorPage.h"
#include "wizard/PoseRowPainter.h"

#include <QBasicTimer>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPictureLoader;
struct LoadedPicture;
class QKeyEvent;
class QPushButton;

// The character's poses in order: pictures added from files, removed, moved, and described in
// place in the list. The page keeps no pose of its own: every change goes to the character at
// once (descriptions when committed), and the rows are built again from the character each time
// the page is shown. Row i shows pose i and thumbnail i, always.
//
// The rows show at once; their thumbnails are made on worker threads, the rows in sight first,
// and each fills in its row when it is ready. Pictures just added are checked there too: one that
// is no picture leaves again with a message. A pose the character holds stays whatever becomes
// of its picture: one whose picture is missing or cannot be shown has a mark in place of its
// thumbnail, which says why when it is pointed at or read out.
class CPosesPage : public CInteriorPage,
                   public CListEdit::IInfo,
                   public CPosesList::IInfo,
                   public CPosesList::IOwnerDraw {
    Q_OBJECT

public:
    // Makes the thumbnail of the picture at `path` for rows of `itemHeight` (MakePoseThumbnail).
    // Called on worker threads.
    using ThumbnailMaker = std::function<QImage(const std::wstring& path, int itemHeight)>;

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
        // What keeps the picture of pose `index` from being shown; none when nothing does.
        virtual characters::PictureTrouble GetPoseTrouble(int index) const = 0;
        // Notes that the picture of pose `index` turned out not to decode after all.
        virtual void SetPoseTrouble(int index, const characters::PictureTrouble& trouble) = 0;
    };

    explicit CPosesPage(IInfo& info);
    ~CPosesPage() override;

    void Activate() override;
    bool isComplete() const override;
    bool validatePage() override;
    void cleanupPage() override;
    // The description being typed, if the editor is open.
    void AddUnstored(characters::CCharacter& character,
                     characters::ExportSettings& settings) const override;

    // Height of every row, known once the page has first been shown.
    int ItemHeight() const { return itemHeight_; }
    // Row `row`'s thumbnail; null when there is no such row. A row keeps the same image while
    // it moves, and the image is null until the thumbnail is ready (or for good when the file
    // does not decode, and for a row with a mark).
    const QImage* Thumbnail(int row) const;
    // Whether a thumbnail is still being made, or a picture just added still being checked.
    bool ThumbnailsPending() const;
    // Replaces the thumbnail maker, for the rows made from now on.
    void SetThumbnailMaker(ThumbnailMaker make);
    // Where the description editor of `row` sits, and where its hint frame is drawn.
    QRect EditorRect(int row) const;
    // The row whose description is being edited, or -1.
    int EditingRow() const;

protected:
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    // The file and description columns share what the list's width leaves them.
    void LayOutColumns();
    // F2 and Enter describe the selected row, Delete removes it, Ctrl+Up and Ctrl+Down move it;
    // true when the key was one of these.
    bool ListKey(const QKeyEvent& key);
    void SetWizardButtons();
    void UpdateButtons();
    void SelectRow(int row);
    void Renumber(int from);
    // A row for pose `row`, its thumbnail queued; `check` first makes sure the file is a
    // picture at all.
    void InsertRow(int row, bool check);
    void SetRowTexts(int row);
    // The mark of a pose whose picture is missing or cannot be shown, and what it says.
    void ShowTrouble(int row, const characters::PictureTrouble& trouble);
    int RowOf(quint64 key) const;
    void OnThumbnailLoaded(quint64 key, const LoadedPicture& picture);
    // Takes a pose that cannot stay out of the character and its row out of the list.
    void DropRow(int row);
    // The rows in sight get their thumbnails first.
    void PutVisibleRowsFirst();
    // The checks of pictures just added, and the thumbnails of pictures with a mask, end before
    // the page is left, so that no picture that is none, and no pose whose mask does not fit,
    // reaches the character's next steps.
    void FinishChecks();

    void Add();
    // Pictures chosen or dropped, to go in from `row` on in the order given; each is checked.
    void AddPictures(int row, const std::vector<std::wstring>& paths);
    void Remove();
    void Move(int offset);
    void MoveRow(int from, int to);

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
    QSize listDesignSize_;
    int itemHeight_ = 0;
    struct Row {
        // Who the row is to the loader, kept however the row moves.
        quint64 key;
        // The same image all the row's life; filled when the thumbnail lands.
        std::unique_ptr<QImage> thumbnail;
        bool waiting;
        // Added just now and not yet known to be a picture.
        bool checking;
        // With a mask beside it, which may not fit: then the pose cannot be shown either.
        bool masked;
        // In place of a thumbnail, for a picture that is missing or cannot be shown.
        std::optional<PictureMark> mark{};
    };
    std::vector<Row> rows_;
    quint64 nextKey_ = 1;
    CPictureLoader* loader_;
    ThumbnailMaker makeThumbnail_;
    CListEdit* editor_;
    int editingRow_ = -1;
    int hotDescriptionRow_ = -1;
    int nextEditRow_ = -1;
    bool closing_ = false;
    bool initialised_ = false;
    QBasicTimer startEditTimer_;
    QBasicTimer deferredCommitTimer_;
};

#pragma once

#include "wizard/InteriorPage.h"
#include "wizard/poses/PosesModel.h"

#include <QImage>
#include <optional>

class CCharacterDocument;
class CPosePreview;
class CPoseRowDelegate;
class CPosesList;
class QKeyEvent;
class QPushButton;
class QSplitter;
class QUndoStack;

// The character's poses in order: pictures added from files, removed, moved, and described in
// place in the list. The page edits the document it is handed, through a model of its poses
// (CPosesModel) that puts every change onto the wizard's undo stack; the rows are read from the
// document again each time the page is shown.
//
// The rows show at once; their thumbnails are made on worker threads, the rows in sight first,
// and each fills in its row when it is ready. Pictures just added are checked there too: one that
// is no picture leaves again with a message. A pose the character holds stays whatever becomes
// of its picture: one whose picture is missing or cannot be shown has a mark in place of its
// thumbnail, which says why when it is pointed at or read out.
//
// Beside the list, at the user's choice, the selected pose is shown as the package will hold it
// (CPosePreview), following the selection and the document's settings for storing pictures,
// which an undo or a redo can change while the page is in sight.
class CPosesPage : public CInteriorPage {
    Q_OBJECT

public:
    using ThumbnailMaker = CPosesModel::ThumbnailMaker;

    CPosesPage(CCharacterDocument& document, QUndoStack& undoStack);
    ~CPosesPage() override;

    void Activate() override;
    QWidget* FirstField() const override;
    bool isComplete() const override;
    bool validatePage() override;
    void cleanupPage() override;
    // The description being typed, if the editor is open.
    bool HoldsUncommittedEdit() const override;

    // Height of every row, known once the page has first been shown.
    int ItemHeight() const { return itemHeight_; }
    // Row `row`'s thumbnail, null until it is ready (and for good when the file does not decode,
    // and for a row with a mark); nothing for a row there is not.
    std::optional<QImage> Thumbnail(int row) const;
    // Whether a thumbnail is still being made, or a picture just added still being checked.
    bool ThumbnailsPending() const;
    // Replaces the thumbnail maker, for the rows made from now on.
    void SetThumbnailMaker(ThumbnailMaker make);
    // Where the description editor of `row` sits in the list's viewport, and where its hint
    // frame is drawn.
    QRect EditorRect(int row) const;
    // The row whose description is being edited, or -1.
    int EditingRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Initialise();
    // The file and description columns share what the list's width leaves them.
    void LayOutColumns();
    // F2 and Enter describe the selected row, Delete removes it, Ctrl+Up and Ctrl+Down move it;
    // true when the key was one of these.
    bool ListKey(const QKeyEvent& key);
    void UpdateButtons();
    // The preview pane follows the selected pose and the way pictures are stored.
    void FollowSelection();
    void ShowPreview(bool shown);
    // The window grows by the preview's width when it opens, as far as the screen has room, and
    // gives back the `taken` width when it closes.
    void MakeRoomForPreview(bool shown, int taken);
    // The rows in sight get their thumbnails first.
    void PutVisibleRowsFirst();
    void ShowContextMenu(const QPoint& point);
    void OnPictureRefused(int row, const std::wstring& path);

    void Add();
    void Remove();
    void Move(int offset);

    CCharacterDocument& document_;
    QUndoStack& undoStack_;
    CPosesModel* model_;
    CPosesList* list_;
    CPoseRowDelegate* delegate_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* moveUp_;
    QPushButton* moveDown_;
    QPushButton* showPreview_;
    QSplitter* splitter_;
    CPosePreview* preview_;
    QSize listDesignSize_;
    int itemHeight_ = 0;
    bool initialised_ = false;
    // Whether the selected row was among those about to go.
    bool selectedGoing_ = false;
};

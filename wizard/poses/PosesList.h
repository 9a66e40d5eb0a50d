#pragma once

#include "wizard/poses/ListEdit.h"

#include <QBasicTimer>
#include <QPen>
#include <QPersistentModelIndex>
#include <QTreeView>

class QMimeData;
class QScrollBar;

// The list of the poses page: a report-style view over a table model, one row a pose, each row
// drawn whole by the item delegate, with dashed separators between the columns and the cell under
// the pointer tracked. Editable cells are edited in place with the list's own one-line editor: a
// click on one opens it, Enter or a click elsewhere keeps the text, Tab and Shift+Tab keep it and
// go on to the same cell of the next or the previous row, Escape drops it, and a scroll by the
// user keeps it. The delegate hands this editor out and fills it from the model and back. Rows
// can be dragged to another place and local files dropped between them; the list only says
// where, and its owner has the model move and add.
class CPosesList : public QTreeView, private CListEdit::IInfo {
    Q_OBJECT

public:
    explicit CPosesList(QWidget* parent = nullptr);
    ~CPosesList() override;

    using QTreeView::edit;

    // The cell under the pointer: both -1 when there is none.
    int HotItem() const { return hotItem_; }
    int HotSubItem() const { return hotSubItem_; }

    int RowCount() const;
    // Row and cell rectangles in viewport coordinates, scrolling applied; the row spans every
    // column, whether the viewport shows them or not.
    QRect ItemBounds(int row) const;
    QRect SubItemBounds(int row, int column) const;
    // The selected row, or -1.
    int SelectedRow() const;
    // Selects `row` and brings it into sight; -1 selects nothing.
    void SelectRow(int row);
    // The row and column under `point` (viewport coordinates), or (-1, -1).
    std::pair<int, int> SubItemHitTest(const QPoint& point) const;
    // Where something dropped at `point` (viewport coordinates) goes: before the row under it,
    // or after the last row.
    int DropRow(const QPoint& point) const;
    // What a drag of `row` carries; only this list takes it.
    QMimeData* RowDragData(int row) const;

    // The in-place editor, the same all the list's life; hidden while nothing is edited.
    CListEdit* Editor() const { return editor_; }
    // The cell being edited, invalid when none is.
    QModelIndex EditingIndex() const;
    int EditingRow() const;
    // Keeps the text being edited, if any, selects `row` and opens the editor on its cell.
    void EditCell(int row, int column);
    // Keeps the text being edited and closes the editor; nothing when none is open.
    void CommitEdit();
    // Closes the editor, dropping what was typed.
    void CancelEdit();

    // As small as the design allows, when it names a minimum: the room a larger window gives
    // goes to the list, but the window does not grow to suit the list.
    QSize sizeHint() const override;

signals:
    // HotItem() and HotSubItem() have new values.
    void HotCellChanged();
    // The user scrolled the list (wheel or scroll bars); the list has already moved.
    void Scrolled();
    // Local files dropped to go in before `row` (the row count: at the end), in the order given.
    void FilesDropped(int row, const QStringList& paths);
    // Row `from` dragged to become row `to`.
    void RowMoved(int from, int to);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    // CListEdit::IInfo
    void OnTabKey(bool backwards) override;
    void OnFocusLost(QWidget* next) override;
    void OnEnterKey() override;
    void OnEscapeKey() override;

    bool EditorOpen() const;
    void OnScrollBarAction(QScrollBar* bar);
    void SetHotCell(int item, int subItem);
    // What `data` brings that this list takes: local files, or one of its own rows.
    QStringList DroppedFiles(const QMimeData* mime) const;
    int DraggedRow(const QMimeData* mime) const;
    bool Takes(const QMimeData* mime) const;
    void ShowDropAt(int row);
    void StartRowDrag(int row);

    QPen separatorPen_;
    int hotItem_ = -1;
    int hotSubItem_ = -1;
    bool inWheel_ = false;
    // Where a left press fell, for telling a drag from a click.
    QPoint pressPoint_;
    int pressRow_ = -1;
    // Where a drag in progress would drop, -1 for nowhere.
    int dropRow_ = -1;

    CListEdit* editor_;
    QPersistentModelIndex editing_;
    // Set while the list itself takes the focus from the editor, whose loss of it is no news.
    bool closing_ = false;
    // A Tab opens the next editor once the key has been handled to its end.
    QBasicTimer startEditTimer_;
    QPersistentModelIndex nextEdit_;
    // The focus went from the editor to the list: the click that follows decides.
    QBasicTimer deferredCommitTimer_;
};

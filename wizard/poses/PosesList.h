#pragma once

#include <QBasicTimer>
#include <QPen>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

class QScrollBar;

// The list of the poses page: a report-style view over a table model (CPosesModel), one row a
// pose, each row drawn whole by the item delegate, with dashed separators between the columns and
// the cell under the pointer tracked.
//
// Editable cells are edited in place, in an editor the delegate makes for each (Qt's edit(),
// commitData() and closeEditor()): a click on one opens it, Enter or a click elsewhere keeps the
// text, Tab and Shift+Tab keep it and go on to the same cell of the next or the previous row,
// Escape drops it, and a scroll by the user keeps it.
//
// Drags and drops are the model's: a row pressed and dragged carries what the model gives for it
// (Qt's own drag), and what is dropped goes to the model, which decides what it takes. A drop goes
// in before the row under the pointer, or after the last row, where a line shows it while the drag
// is over the list; near the top and bottom edges the list scrolls on.
class CPosesList : public QTreeView {
    Q_OBJECT

public:
    explicit CPosesList(QWidget* parent = nullptr);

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

    // The open editor, null while nothing is edited.
    QWidget* Editor() const;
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

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void timerEvent(QTimerEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    bool EditorOpen() const;
    void OnScrollBarAction(QScrollBar* bar);
    void SetHotCell(int item, int subItem);
    void ShowDropAt(int row);

    QPen separatorPen_;
    int hotItem_ = -1;
    int hotSubItem_ = -1;
    bool inWheel_ = false;
    // The left button went down on a row, which a drag may take along.
    bool pressOnRow_ = false;
    // The cell a left press fell on and where, for telling a click on it.
    QPersistentModelIndex pressed_;
    QPoint pressPoint_;
    // The press went to the editor on its own cell: the editing goes on, with no click of the
    // list's.
    bool pressKeptEditor_ = false;
    // Where a drag in progress would drop, -1 for nowhere.
    int dropRow_ = -1;

    // The editor open and its cell, as the list opened them (edit()).
    QPointer<QWidget> editor_;
    QPersistentModelIndex editing_;
    // The focus came to the list from the editor: the click that follows decides.
    QBasicTimer deferredCommitTimer_;
};

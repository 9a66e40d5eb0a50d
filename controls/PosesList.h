#pragma once

#include <QPen>
#include <QTreeWidget>

class QMimeData;
class QScrollBar;

// The list of the poses page: a report-style list whose rows its owner draws, with dashed
// separators between the columns, the cell under the pointer tracked, and every scroll the user
// makes reported. It neither fills nor draws its rows: the owner does both. Rows can be dragged
// to another place and local files dropped between them; the list only says where, the owner
// moves and adds.
class CPosesList : public QTreeWidget {
    Q_OBJECT

public:
    class IInfo {
    public:
        virtual ~IInfo() = default;
        // HotItem() and HotSubItem() have new values.
        virtual void OnHotCellChanged() = 0;
        // The user scrolled the list (wheel or scroll bars); the list has already moved.
        virtual void OnListScrolled() = 0;
    };

    // Draws one whole row, all columns, into `bounds` (viewport coordinates).
    class IOwnerDraw {
    public:
        virtual ~IOwnerDraw() = default;
        virtual void DrawItem(QPainter& painter, int row, const QRect& bounds,
                              bool selected) const = 0;
    };

    CPosesList(IInfo& info, const IOwnerDraw& owner, QWidget* parent = nullptr);

    // The cell under the pointer: both -1 when there is none.
    int HotItem() const { return hotItem_; }
    int HotSubItem() const { return hotSubItem_; }

    // Row and cell rectangles in viewport coordinates, scrolling applied; the row spans every
    // column, whether the viewport shows them or not.
    QRect ItemBounds(int row) const;
    QRect SubItemBounds(int row, int column) const;
    // The selected row, or -1.
    int SelectedRow() const;
    // The row and column under `point` (viewport coordinates), or (-1, -1).
    std::pair<int, int> SubItemHitTest(const QPoint& point) const;
    // Where something dropped at `point` (viewport coordinates) goes: before the row under it,
    // or after the last row.
    int DropRow(const QPoint& point) const;
    // What a drag of `row` carries; only this list takes it.
    QMimeData* RowDragData(int row) const;

    // As small as the design allows, when it names a minimum: the room a larger window gives
    // goes to the list, but the window does not grow to suit the list.
    QSize sizeHint() const override;

signals:
    // A left button press on the list, reported after the list has handled it (selection
    // changed). `row` and `column` are -1 off the rows.
    void LeftClicked(int row, int column);
    // Local files dropped to go in before `row` (the row count: at the end), in the order given.
    void FilesDropped(int row, const QStringList& paths);
    // Row `from` dragged to become row `to`.
    void RowMoved(int from, int to);

protected:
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
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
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
    IInfo& info_;
    const IOwnerDraw& owner_;
    bool inWheel_ = false;
    // Where a left press fell, for telling a drag from a click.
    QPoint pressPoint_;
    int pressRow_ = -1;
    // Where a drag in progress would drop, -1 for nowhere.
    int dropRow_ = -1;
};

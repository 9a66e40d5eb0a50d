#include "wizard/poses/PosesList.h"

#include "wizard/poses/PosesListAccessible.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

namespace {

const QColor separatorColour(196, 198, 201);
// The dash pattern repeats every this many pixels; separators keep their phase to the rows.
constexpr int dashPeriod = 4;
constexpr int dropLineWidth = 2;

// What comes from elsewhere is taken as a copy, never as a move: a file manager that handed
// files over keeps them. Only the list's own rows move.
void CopyUnlessOwn(QDropEvent& event, const QObject* list) {
    if (event.source() != list)
        event.setDropAction(Qt::CopyAction);
}

} // namespace

CPosesList::CPosesList(QWidget* parent) : QTreeView(parent) {
    InstallPosesListAccessibility();
    separatorPen_ = QPen(separatorColour, 1.0);
    separatorPen_.setDashPattern({2.0, 2.0});
    // Dashes of exactly two pixels: square caps would lengthen each by a pixel.
    separatorPen_.setCapStyle(Qt::FlatCap);

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list opens its editor itself, on the clicks and keys it takes for that.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // The list draws its own line where a drop goes in (paintEvent).
    setDropIndicatorShown(false);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewport()->setMouseTracking(true);

    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar] { OnScrollBarAction(bar); });
    connect(this, &CPosesList::Scrolled, this, &CPosesList::CommitEdit);
}

int CPosesList::RowCount() const {
    return model() ? model()->rowCount() : 0;
}

QRect CPosesList::ItemBounds(int row) const {
    if (row < 0 || row >= RowCount())
        return {};
    const QRect cell = visualRect(model()->index(row, 0));
    if (cell.isEmpty())
        return {};
    return {-horizontalOffset(), cell.top(), header()->length(), cell.height()};
}

QRect CPosesList::SubItemBounds(int row, int column) const {
    if (row < 0 || row >= RowCount())
        return {};
    const QRect cell = visualRect(model()->index(row, 0));
    if (cell.isEmpty() || column < 0 || column >= header()->count())
        return {};
    return {header()->sectionViewportPosition(column), cell.top(), header()->sectionSize(column),
            cell.height()};
}

int CPosesList::SelectedRow() const {
    if (!selectionModel())
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CPosesList::SelectRow(int row) {
    if (row < 0 || row >= RowCount()) {
        clearSelection();
        return;
    }
    // The row already current keeps its current cell: moving that off a cell being edited would
    // close the editor, as a change that the editor itself stored selects its row again.
    const QModelIndex current = currentIndex();
    const QModelIndex index =
        current.isValid() && current.row() == row ? current : model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(model()->index(row, 0), QAbstractItemView::EnsureVisible);
}

std::pair<int, int> CPosesList::SubItemHitTest(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {-1, -1};
    return {index.row(), index.column()};
}

int CPosesList::DropRow(const QPoint& point) const {
    const int row = SubItemHitTest(point).first;
    return row >= 0 ? row : RowCount();
}

QSize CPosesList::sizeHint() const {
    return minimumSize().isEmpty() ? QTreeView::sizeHint() : minimumSize();
}

// Editing in place.

bool CPosesList::EditorOpen() const {
    return editor_ && editing_.isValid();
}

QWidget* CPosesList::Editor() const {
    return EditorOpen() ? editor_.data() : nullptr;
}

QModelIndex CPosesList::EditingIndex() const {
    return EditorOpen() ? QModelIndex(editing_) : QModelIndex();
}

int CPosesList::EditingRow() const {
    return EditorOpen() ? editing_.row() : -1;
}

void CPosesList::EditCell(int row, int column) {
    CommitEdit();
    if (row < 0 || row >= RowCount())
        return;
    const QModelIndex index = model()->index(row, column);
    // The cell edited is the current one, so that selecting its row again leaves it open.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::EnsureVisible);
    edit(index);
}

bool CPosesList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!QTreeView::edit(index, trigger, event))
        return false;
    if (QWidget* opened = indexWidget(index); opened && opened != editor_) {
        editor_ = opened;
        editing_ = index;
    }
    return true;
}

void CPosesList::CommitEdit() {
    deferredCommitTimer_.stop();
    if (!EditorOpen())
        return;
    QWidget* editor = editor_;
    commitData(editor);
    // Storing the text may have closed the editor already (its row went under it).
    if (EditorOpen())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CPosesList::CancelEdit() {
    deferredCommitTimer_.stop();
    if (EditorOpen())
        closeEditor(editor_, QAbstractItemDelegate::RevertModelCache);
}

void CPosesList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const QPersistentModelIndex closed = editor == editor_ ? editing_ : QPersistentModelIndex();
    if (editor == editor_) {
        editor_ = nullptr;
        editing_ = QPersistentModelIndex();
        deferredCommitTimer_.stop();
    }
    // Tab and Shift+Tab go on to the same cell of the next or the previous row; the view's own
    // would go on to the next column.
    const bool onwards = hint == QAbstractItemDelegate::EditNextItem ||
                         hint == QAbstractItemDelegate::EditPreviousItem;
    // Keys typed next belong to the list, not to a button the focus chain happens to reach: the
    // view takes the focus back when the editor had it.
    QTreeView::closeEditor(editor, onwards ? QAbstractItemDelegate::NoHint : hint);
    if (onwards && closed.isValid()) {
        const int row = closed.row() + (hint == QAbstractItemDelegate::EditNextItem ? 1 : -1);
        if (row >= 0 && row < RowCount())
            EditCell(row, closed.column());
    }
}

void CPosesList::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    // The text of a row that goes has nowhere to go.
    if (EditorOpen() && editing_.row() >= start && editing_.row() <= end)
        CancelEdit();
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void CPosesList::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    // The editor is no child of the viewport, which moves only its own children along.
    if (EditorOpen())
        updateEditorGeometries();
}

void CPosesList::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    // The focus left the editor for the list, most likely for a click on it: the click, handled
    // next, decides whether the editing goes on.
    if (EditorOpen())
        deferredCommitTimer_.start(0, this);
}

void CPosesList::timerEvent(QTimerEvent* event) {
    if (event->timerId() == deferredCommitTimer_.timerId())
        CommitEdit();
    else
        QTreeView::timerEvent(event);
}

// Drawing.

void CPosesList::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);

    // The viewport starts below the header, so clipping to it keeps separators off the header.
    const QRect client = viewport()->rect();
    QPainter painter(viewport());
    painter.setClipRect(client);
    int top = client.top();
    if (RowCount() > 0) {
        // Start where the dash pattern would start had the list never scrolled: every dash
        // keeps its height relative to the rows. The remainder truncates toward zero.
        const int row0Top = visualRect(model()->index(0, 0)).top();
        top -= (client.top() - row0Top) % dashPeriod;
    }
    // The part above the viewport is clipped away anyway; the lines start at its edge with the
    // pattern advanced to match, because clipped dashed lines do not keep their phase.
    QPen pen = separatorPen_;
    pen.setDashOffset(client.top() - top);
    painter.setPen(pen);
    const QHeaderView* columns = header();
    for (int i = 0; i + 1 < columns->count(); ++i) {
        const int x = columns->sectionViewportPosition(i) + columns->sectionSize(i) - 1;
        painter.drawLine(x, client.top(), x, client.bottom() + 1);
    }

    if (dropRow_ >= 0) {
        const int count = RowCount();
        int y = 0;
        if (dropRow_ < count)
            y = visualRect(model()->index(dropRow_, 0)).top();
        else if (count > 0)
            y = visualRect(model()->index(count - 1, 0)).bottom() + 1;
        // Straddles the boundary between the rows, but stays inside the viewport.
        y = std::clamp(y - dropLineWidth / 2, 0, client.height() - dropLineWidth);
        painter.fillRect(QRect(client.left(), y, client.width(), dropLineWidth),
                         palette().color(QPalette::Highlight));
    }
}

void CPosesList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    // The delegate draws the row whole, across every column, with nothing of the style's.
    QStyleOptionViewItem row = option;
    row.rect = ItemBounds(index.row());
    row.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    // The selection shows whether or not the list has the focus.
    if (selectionModel()->isRowSelected(index.row(), index.parent()))
        row.state |= QStyle::State_Selected;
    if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
        delegate->paint(painter, row, model()->index(index.row(), 0, index.parent()));
}

// The pointer.

void CPosesList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const auto [item, subItem] = SubItemHitTest(point);
    SetHotCell(item, subItem);
    // A press that moves off as a drag is no click.
    if ((point - pressPoint_).manhattanLength() >= QApplication::startDragDistance())
        pressed_ = QPersistentModelIndex();
    // A press on a row may become a drag of it, the view's own. Any other press sweeps no
    // selection along, and only the left button drags.
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons == Qt::NoButton || (buttons == Qt::LeftButton && pressOnRow_))
        QTreeView::mouseMoveEvent(event);
}

void CPosesList::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    pressOnRow_ = false;
    pressKeptEditor_ = false;
    pressed_ = QPersistentModelIndex();
    if (event->button() == Qt::LeftButton) {
        deferredCommitTimer_.stop();
        // A press on the cell being edited only gives the editor its focus back.
        if (EditorOpen() && at == QModelIndex(editing_)) {
            pressKeptEditor_ = true;
            editor_->setFocus(Qt::MouseFocusReason);
            return;
        }
    }
    CommitEdit();
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && at.isValid()) {
        pressOnRow_ = true;
        pressed_ = at;
        pressPoint_ = event->position().toPoint();
    }
}

void CPosesList::mouseReleaseEvent(QMouseEvent* event) {
    pressOnRow_ = false;
    if (std::exchange(pressKeptEditor_, false))
        return;
    const QPersistentModelIndex pressed = std::exchange(pressed_, QPersistentModelIndex());
    QTreeView::mouseReleaseEvent(event);
    // A click on an editable cell opens its editor at once; the view's own edit triggers would
    // wait for a second click or a double click. A press that became a drag ends in no release.
    if (event->button() == Qt::LeftButton && pressed.isValid() && !EditorOpen() &&
        indexAt(event->position().toPoint()) == QModelIndex(pressed) &&
        (pressed.flags() & Qt::ItemIsEditable))
        edit(pressed);
}

void CPosesList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click on the cell being edited is the editor's, as the first.
    if (EditorOpen() && indexAt(event->position().toPoint()) == QModelIndex(editing_)) {
        pressKeptEditor_ = true;
        editor_->setFocus(Qt::MouseFocusReason);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void CPosesList::wheelEvent(QWheelEvent* event) {
    inWheel_ = true;
    QTreeView::wheelEvent(event);
    inWheel_ = false;
    emit Scrolled();
}

bool CPosesList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave)
        SetHotCell(-1, -1);
    return QTreeView::viewportEvent(event);
}

void CPosesList::OnScrollBarAction(QScrollBar* bar) {
    if (inWheel_)
        return; // the wheel reports once, after it has scrolled
    // The bar announces the action before it moves: move now, so the report comes after.
    bar->setValue(bar->sliderPosition());
    emit Scrolled();
}

void CPosesList::SetHotCell(int item, int subItem) {
    if (item == hotItem_ && subItem == hotSubItem_)
        return;
    // The rows left and entered draw what the pointer over them shows.
    for (int row : {hotItem_, item}) {
        if (row >= 0)
            viewport()->update(ItemBounds(row));
    }
    hotItem_ = item;
    hotSubItem_ = subItem;
    emit HotCellChanged();
}

// Dragging and dropping. Whether a drop is taken is the model's to say, through the view's own
// handling; where it goes in is the list's, as its line shows.

void CPosesList::ShowDropAt(int row) {
    if (row == dropRow_)
        return;
    dropRow_ = row;
    viewport()->update();
}

void CPosesList::startDrag(Qt::DropActions supportedActions) {
    QTreeView::startDrag(supportedActions);
    // The drag has run its course: the rest of the press neither clicks nor selects.
    pressOnRow_ = false;
    pressed_ = QPersistentModelIndex();
}

void CPosesList::dragEnterEvent(QDragEnterEvent* event) {
    CopyUnlessOwn(*event, this);
    QTreeView::dragEnterEvent(event);
    ShowDropAt(event->isAccepted() ? DropRow(event->position().toPoint()) : -1);
}

void CPosesList::dragMoveEvent(QDragMoveEvent* event) {
    CopyUnlessOwn(*event, this);
    // The view's own also scrolls the list on near an edge, so that a drop can reach rows out
    // of sight; it accepts the action the drag proposes.
    QTreeView::dragMoveEvent(event);
    CopyUnlessOwn(*event, this);
    ShowDropAt(event->isAccepted() ? DropRow(event->position().toPoint()) : -1);
}

void CPosesList::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeView::dragLeaveEvent(event);
    ShowDropAt(-1);
}

void CPosesList::dropEvent(QDropEvent* event) {
    ShowDropAt(-1);
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    // A drop is a click elsewhere too: the text being typed is kept first.
    CommitEdit();
    CopyUnlessOwn(*event, this);
    // Where the line showed it: the view's own would take the lower half of a row for after it.
    const int row = DropRow(event->position().toPoint());
    if (model() && model()->dropMimeData(event->mimeData(), event->dropAction(), row, 0, {}))
        event->accept();
    else
        event->ignore();
}

// What assistive technology hears. The tree view would name its cells, one by one, as children
// the list does not have to it: each row is one item here (PosesListAccessible).

void CPosesList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    for (const QModelIndex& index : {previous, current}) {
        if (index.isValid())
            viewport()->update(ItemBounds(index.row()));
    }
    if (current.isValid() && hasFocus())
        AnnouncePoseRow(this, current.row(), QAccessible::Focus);
    QAbstractItemView::currentChanged(current, previous);
}

void CPosesList::selectionChanged(const QItemSelection& selected,
                                  const QItemSelection& deselected) {
    for (const QModelIndex& index : selected.indexes()) {
        if (index.column() == 0)
            AnnouncePoseRow(this, index.row(), QAccessible::Selection);
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

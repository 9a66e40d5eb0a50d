#include "wizard/poses/PosesList.h"

#include "wizard/poses/PosesListAccessible.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>

namespace {

const QColor separatorColour(196, 198, 201);
// The dash pattern repeats every this many pixels; separators keep their phase to the rows.
constexpr int dashPeriod = 4;
// A row dragged within the list: which process and list it comes from, and which row it is.
const QString rowFormat = QStringLiteral("application/x-velmora-pose-row");
constexpr int dropLineWidth = 2;

QByteArray ListIdentity(const CPosesList* list) {
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(reinterpret_cast<quintptr>(list));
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
    // Drags are started and taken here: the item view's own would have the model move the rows
    // by itself, without saying where.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewport()->setMouseTracking(true);

    // A child of the list rather than of its viewport, so that it is one of the list's own
    // children to assistive technology, beside the rows.
    editor_ = new CListEdit(*this, this);
    editor_->hide();

    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar] { OnScrollBarAction(bar); });
    connect(this, &CPosesList::Scrolled, this, &CPosesList::CommitEdit);
}

CPosesList::~CPosesList() {
    // The editor's last focus loss, as the list goes, stores nothing.
    closing_ = true;
    startEditTimer_.stop();
    deferredCommitTimer_.stop();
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
    const QModelIndex index = model()->index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::EnsureVisible);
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

QMimeData* CPosesList::RowDragData(int row) const {
    auto* mime = new QMimeData;
    mime->setData(rowFormat, ListIdentity(this) + ':' + QByteArray::number(row));
    return mime;
}

QSize CPosesList::sizeHint() const {
    return minimumSize().isEmpty() ? QTreeView::sizeHint() : minimumSize();
}

// Editing in place.

bool CPosesList::EditorOpen() const {
    return !editor_->isHidden() && editing_.isValid();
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
    SelectRow(row);
    const QModelIndex index = model()->index(row, column);
    scrollTo(index, QAbstractItemView::EnsureVisible);
    edit(index, QAbstractItemView::AllEditTriggers, nullptr);
}

bool CPosesList::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!QTreeView::edit(index, trigger, event))
        return false;
    if (state() == QAbstractItemView::EditingState)
        editing_ = index;
    return true;
}

void CPosesList::CommitEdit() {
    deferredCommitTimer_.stop();
    if (!EditorOpen())
        return;
    commitData(editor_);
    // Storing the text may have closed the editor already (its row changed under it).
    if (EditorOpen())
        closeEditor(editor_, QAbstractItemDelegate::NoHint);
}

void CPosesList::CancelEdit() {
    deferredCommitTimer_.stop();
    if (EditorOpen())
        closeEditor(editor_, QAbstractItemDelegate::NoHint);
}

void CPosesList::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Moving on from row to row is the list's own: the view's would go on to the next column.
    (void)hint;
    closing_ = true;
    // Keys typed next belong to the list, not to a button the focus chain happens to reach:
    // the view takes the focus back when the editor had it.
    QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    closing_ = false;
    if (editor == editor_) {
        editing_ = QPersistentModelIndex();
        editor_->hide();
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

void CPosesList::OnTabKey(bool backwards) {
    const int row = editing_.row() + (backwards ? -1 : 1);
    const int column = editing_.column();
    CommitEdit();
    if (row < 0 || row >= RowCount())
        return;
    nextEdit_ = model()->index(row, column);
    startEditTimer_.start(0, this);
}

void CPosesList::OnFocusLost(QWidget* next) {
    if (closing_)
        return;
    // A click on the list moved the focus: the click, handled next, decides.
    if (next == this || next == viewport())
        deferredCommitTimer_.start(0, this);
    else
        CommitEdit();
}

void CPosesList::OnEnterKey() {
    CommitEdit();
}

void CPosesList::OnEscapeKey() {
    CancelEdit();
}

void CPosesList::timerEvent(QTimerEvent* event) {
    if (event->timerId() == startEditTimer_.timerId()) {
        startEditTimer_.stop();
        // A click between the Tab and now may have opened an editor already; it stays.
        if (!EditorOpen() && nextEdit_.isValid())
            EditCell(nextEdit_.row(), nextEdit_.column());
    } else if (event->timerId() == deferredCommitTimer_.timerId()) {
        CommitEdit();
    } else {
        QTreeView::timerEvent(event);
    }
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
    // Deliberately not passed on: dragging must not sweep the selection along.
    const QPoint point = event->position().toPoint();
    if (pressRow_ >= 0 && (event->buttons() & Qt::LeftButton) &&
        (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = pressRow_;
        pressRow_ = -1;
        StartRowDrag(row);
        return;
    }
    const auto [item, subItem] = SubItemHitTest(point);
    SetHotCell(item, subItem);
}

void CPosesList::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const QModelIndex at = indexAt(point);
    if (event->button() == Qt::LeftButton) {
        deferredCommitTimer_.stop();
        // A click on the cell being edited only gives the editor its focus back.
        if (EditorOpen() && at.isValid() && at.row() == editing_.row() &&
            at.column() == editing_.column()) {
            editor_->setFocus(Qt::MouseFocusReason);
            return;
        }
    }
    CommitEdit();
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    pressPoint_ = point;
    pressRow_ = at.isValid() ? at.row() : -1;
    if (at.isValid() && (at.flags() & Qt::ItemIsEditable))
        EditCell(at.row(), at.column());
}

void CPosesList::mouseReleaseEvent(QMouseEvent* event) {
    pressRow_ = -1;
    QTreeView::mouseReleaseEvent(event);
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

// Dragging and dropping.

QStringList CPosesList::DroppedFiles(const QMimeData* mime) const {
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        // All or nothing: a drop that is partly from elsewhere is not half taken.
        if (!url.isLocalFile())
            return {};
        paths.append(url.toLocalFile());
    }
    return paths;
}

int CPosesList::DraggedRow(const QMimeData* mime) const {
    if (!mime || !mime->hasFormat(rowFormat))
        return -1;
    const QByteArray carried = mime->data(rowFormat);
    const QByteArray identity = ListIdentity(this) + ':';
    if (!carried.startsWith(identity))
        return -1; // a row of another list, or of another run of the program
    bool number = false;
    const int row = carried.mid(identity.size()).toInt(&number);
    return number && row >= 0 && row < RowCount() ? row : -1;
}

bool CPosesList::Takes(const QMimeData* mime) const {
    return DraggedRow(mime) >= 0 || !DroppedFiles(mime).isEmpty();
}

void CPosesList::ShowDropAt(int row) {
    if (row == dropRow_)
        return;
    dropRow_ = row;
    viewport()->update();
}

void CPosesList::StartRowDrag(int row) {
    CommitEdit();
    auto* drag = new QDrag(this);
    drag->setMimeData(RowDragData(row));
    const QRect bounds = ItemBounds(row).intersected(viewport()->rect());
    if (!bounds.isEmpty()) {
        drag->setPixmap(viewport()->grab(bounds));
        drag->setHotSpot(pressPoint_ - bounds.topLeft());
    }
    (void)drag->exec(Qt::MoveAction); // the drop has done whatever there was to do
}

void CPosesList::dragEnterEvent(QDragEnterEvent* event) {
    if (!Takes(event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(DraggedRow(event->mimeData()) >= 0 ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    ShowDropAt(DropRow(event->position().toPoint()));
}

void CPosesList::dragMoveEvent(QDragMoveEvent* event) {
    if (!Takes(event->mimeData())) {
        event->ignore();
        ShowDropAt(-1);
        return;
    }
    const QPoint point = event->position().toPoint();
    // Near an edge the list scrolls on, so that a drop can reach rows out of sight.
    const int margin = autoScrollMargin();
    if (point.y() < margin)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() >= viewport()->height() - margin)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    event->setDropAction(DraggedRow(event->mimeData()) >= 0 ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    ShowDropAt(DropRow(point));
}

void CPosesList::dragLeaveEvent(QDragLeaveEvent* event) {
    ShowDropAt(-1);
    event->accept();
}

void CPosesList::dropEvent(QDropEvent* event) {
    ShowDropAt(-1);
    const int row = DropRow(event->position().toPoint());
    const int from = DraggedRow(event->mimeData());
    if (from >= 0) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // Dropped before a row below itself, the row lands one place higher than that row was.
        const int to = row > from ? row - 1 : row;
        if (to != from)
            emit RowMoved(from, to);
        return;
    }
    const QStringList paths = DroppedFiles(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit FilesDropped(row, paths);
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

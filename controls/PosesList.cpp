#include "controls/PosesList.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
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

CPosesList::CPosesList(IInfo& info, const IOwnerDraw& owner, QWidget* parent)
    : QTreeWidget(parent), info_(info), owner_(owner) {
    separatorPen_ = QPen(separatorColour, 1.0);
    separatorPen_.setDashPattern({2.0, 2.0});
    // Dashes of exactly two pixels: square caps would lengthen each by a pixel.
    separatorPen_.setCapStyle(Qt::FlatCap);

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    // Drags are started and taken here: the item view's own would move the items by itself,
    // behind the owner's back.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    viewport()->setMouseTracking(true);

    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()})
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar] { OnScrollBarAction(bar); });
}

QRect CPosesList::ItemBounds(int row) const {
    const QRect cell = visualRect(model()->index(row, 0));
    if (cell.isEmpty())
        return {};
    return {-horizontalOffset(), cell.top(), header()->length(), cell.height()};
}

QRect CPosesList::SubItemBounds(int row, int column) const {
    const QRect cell = visualRect(model()->index(row, 0));
    if (cell.isEmpty() || column < 0 || column >= header()->count())
        return {};
    return {header()->sectionViewportPosition(column), cell.top(), header()->sectionSize(column),
            cell.height()};
}

int CPosesList::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

std::pair<int, int> CPosesList::SubItemHitTest(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {-1, -1};
    return {index.row(), index.column()};
}

int CPosesList::DropRow(const QPoint& point) const {
    const int row = SubItemHitTest(point).first;
    return row >= 0 ? row : topLevelItemCount();
}

QMimeData* CPosesList::RowDragData(int row) const {
    auto* mime = new QMimeData;
    mime->setData(rowFormat, ListIdentity(this) + ':' + QByteArray::number(row));
    return mime;
}

QSize CPosesList::sizeHint() const {
    return minimumSize().isEmpty() ? QTreeWidget::sizeHint() : minimumSize();
}

void CPosesList::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);

    // The viewport starts below the header, so clipping to it keeps separators off the header.
    const QRect client = viewport()->rect();
    QPainter painter(viewport());
    painter.setClipRect(client);
    int top = client.top();
    if (topLevelItemCount() > 0) {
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
        const int count = topLevelItemCount();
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
    QTreeWidget::mousePressEvent(event);
    // Reported on the press, not the release: the owner's reaction to the focus having moved
    // here (a deferred step) must not run before it has heard which cell was clicked.
    if (event->button() == Qt::LeftButton) {
        const auto [row, column] = SubItemHitTest(event->position().toPoint());
        pressPoint_ = event->position().toPoint();
        pressRow_ = row;
        emit LeftClicked(row, column);
    }
}

void CPosesList::mouseReleaseEvent(QMouseEvent* event) {
    pressRow_ = -1;
    QTreeWidget::mouseReleaseEvent(event);
}

void CPosesList::wheelEvent(QWheelEvent* event) {
    inWheel_ = true;
    QTreeWidget::wheelEvent(event);
    inWheel_ = false;
    info_.OnListScrolled();
}

bool CPosesList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave)
        SetHotCell(-1, -1);
    return QTreeWidget::viewportEvent(event);
}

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
    return number && row >= 0 && row < topLevelItemCount() ? row : -1;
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

void CPosesList::drawRow(QPainter* painter, const QStyleOptionViewItem& /*option*/,
                         const QModelIndex& index) const {
    const int row = index.row();
    // The selection shows whether or not the list has the focus.
    owner_.DrawItem(*painter, row, ItemBounds(row),
                    selectionModel()->isRowSelected(row, index.parent()));
}

void CPosesList::OnScrollBarAction(QScrollBar* bar) {
    if (inWheel_)
        return; // the wheel reports once, after it has scrolled
    // The bar announces the action before it moves: move now, so the report comes after.
    bar->setValue(bar->sliderPosition());
    info_.OnListScrolled();
}

void CPosesList::SetHotCell(int item, int subItem) {
    if (item == hotItem_ && subItem == hotSubItem_)
        return;
    hotItem_ = item;
    hotSubItem_ = subItem;
    info_.OnHotCellChanged();
}

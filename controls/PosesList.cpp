#include "controls/PosesList.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

const QColor separatorColour(196, 198, 201);
// The dash pattern repeats every this many pixels; separators keep their phase to the rows.
constexpr int dashPeriod = 4;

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
    setDragEnabled(false);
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
}

void CPosesList::mouseMoveEvent(QMouseEvent* event) {
    // Deliberately not passed on: dragging must not sweep the selection along.
    const auto [item, subItem] = SubItemHitTest(event->position().toPoint());
    SetHotCell(item, subItem);
}

void CPosesList::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    // Reported on the press, not the release: the owner's reaction to the focus having moved
    // here (a deferred step) must not run before it has heard which cell was clicked.
    if (event->button() == Qt::LeftButton) {
        const auto [row, column] = SubItemHitTest(event->position().toPoint());
        emit LeftClicked(row, column);
    }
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

/*
 * Presents the poses list to assistive technology as one list item per row, with the open editor
 * as one more child after the rows. A factory, installed once, gives every CPosesList widget a
 * CPosesListAccessible. That interface makes row interfaces only when asked, registers them with
 * QAccessible and keeps their ids by row number, dropping any past the row count before each
 * lookup and all of them when it is destroyed. Rows have no QObject of their own, so each reads
 * its name, tooltips and state from the list through its row number. The list calls
 * AnnouncePoseRow when its current row or selection changes.
 */
#include "wizard/poses/PosesListAccessible.h"

#include "wizard/poses/PosesList.h"

#include <QPointer>
#include <utility>

namespace {

// One row of the list, read as one item.
class CPoseRowAccessible : public QAccessibleInterface {
public:
    CPoseRowAccessible(CPosesList* list, int row) : list_(list), row_(row) {}

    // A row stays valid while the list lives and its number is below the row count, so a row left
    // past the end of a shrunk list reads as empty.
    bool isValid() const override { return list_ && row_ < list_->RowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return list_ && list_->window() ? list_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(list_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // The description joins every non-empty tooltip of the row's cells, one per line; tips on two
    // of the cells give two lines.
    QString text(QAccessible::Text which) const override {
        if (!isValid())
            return {};
        const QAbstractItemModel* model = list_->model();
        if (which == QAccessible::Name)
            return model->index(row_, 0).data(Qt::AccessibleTextRole).toString();
        if (which == QAccessible::Description) {
            QStringList notes;
            for (int column = 0; column < model->columnCount(); ++column) {
                const QString note = model->index(row_, column).data(Qt::ToolTipRole).toString();
                if (!note.isEmpty())
                    notes.append(note);
            }
            return notes.join(QLatin1Char('\n'));
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        // Only the part inside the viewport counts, so a row scrolled wholly out of sight gets an
        // empty rectangle, and state() then reports it offscreen and invisible.
        const QRect shown = list_->ItemBounds(row_).intersected(list_->viewport()->rect());
        if (shown.isEmpty())
            return {};
        return {list_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = list_->SelectedRow() == row_;
        state.focused = list_->hasFocus() && list_->currentIndex().row() == row_;
        state.offscreen = rect().isEmpty();
        state.invisible = state.offscreen;
        // Marks the row whose cell is being edited now, not rows that could be edited.
        state.editable = list_->EditingRow() == row_;
        return state;
    }

private:
    QPointer<CPosesList> list_;
    int row_;
};

// A null return lets Qt ask its other factories, so widgets of other classes are not affected.
QAccessibleInterface* PosesListFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("CPosesList") && object && object->isWidgetType())
        return new CPosesListAccessible(static_cast<CPosesList*>(object));
    return nullptr;
}

} // namespace

void InstallPosesListAccessibility() {
    // The static's initializer runs once, so the factory is installed a single time however many
    // lists are made.
    static const bool installed = [] {
        QAccessible::installFactory(PosesListFactory);
        return true;
    }();
    (void)installed;
}

void AnnouncePoseRow(CPosesList* list, int row, QAccessible::Event event) {
    if (!QAccessible::isActive())
        return;
    // The cast holds because the installed factory makes this interface for every CPosesList.
    auto* iface = static_cast<CPosesListAccessible*>(QAccessible::queryAccessibleInterface(list));
    if (!iface)
        return;
    // Row() returns null for a row out of range, so a stale row number announces nothing.
    if (QAccessibleInterface* item = iface->Row(row)) {
        QAccessibleEvent announced(item, event);
        QAccessible::updateAccessibility(&announced);
    }
}

CPosesListAccessible::CPosesListAccessible(CPosesList* list)
    : QAccessibleWidget(list, QAccessible::List) {}

// Each registered row lives in QAccessible's cache until deleted by id, so none outlives the
// list's interface.
CPosesListAccessible::~CPosesListAccessible() {
    for (QAccessible::Id id : std::as_const(rows_))
        QAccessible::deleteAccessibleInterface(id);
}

CPosesList* CPosesListAccessible::List() const {
    return static_cast<CPosesList*>(widget());
}

// With rows 0 to 4 cached and the list down to 3 rows, the ids for rows 3 and 4 are deleted here.
void CPosesListAccessible::ForgetGoneRows() const {
    const int count = List()->RowCount();
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (it.key() >= count) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
}

QAccessibleInterface* CPosesListAccessible::Row(int row) const {
    ForgetGoneRows();
    if (row < 0 || row >= List()->RowCount())
        return nullptr;
    // A row asked for again gets its registered interface back, so a row keeps one identity across
    // queries.
    if (const auto found = rows_.constFind(row); found != rows_.constEnd())
        return QAccessible::accessibleInterface(found.value());
    auto* item = new CPoseRowAccessible(List(), row);
    rows_.insert(row, QAccessible::registerAccessibleInterface(item));
    return item;
}

int CPosesListAccessible::childCount() const {
    // The editor, while open, is the last child, at index RowCount().
    return List()->RowCount() + (List()->Editor() ? 1 : 0);
}

QAccessibleInterface* CPosesListAccessible::child(int index) const {
    const int rows = List()->RowCount();
    if (index >= 0 && index < rows)
        return Row(index);
    if (QWidget* editor = List()->Editor(); index == rows && editor)
        return QAccessible::queryAccessibleInterface(editor);
    return nullptr;
}

int CPosesListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child)
        return -1;
    // The rows are no objects of their own: only the editor is one.
    if (child->object())
        return child->object() == List()->Editor() ? List()->RowCount() : -1;
    // A kept id whose row is now past the count answers -1 until ForgetGoneRows drops it.
    for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key() < List()->RowCount() ? it.key() : -1;
    }
    return -1;
}

QAccessibleInterface* CPosesListAccessible::focusChild() const {
    CPosesList* list = List();
    // The editor wins over the current row while it holds the focus.
    if (QWidget* editor = list->Editor(); editor && editor->hasFocus())
        return QAccessible::queryAccessibleInterface(editor);
    if (list->hasFocus() && list->currentIndex().isValid())
        return Row(list->currentIndex().row());
    return nullptr;
}

QAccessibleInterface* CPosesListAccessible::childAt(int x, int y) const {
    CPosesList* list = List();
    const QPoint global(x, y);
    // The editor is tested first, since it lies over the cell it edits. The point is in global
    // coordinates and is mapped into the viewport before the hit test.
    if (QWidget* editor = list->Editor();
        editor && editor->rect().contains(editor->mapFromGlobal(global)))
        return QAccessible::queryAccessibleInterface(editor);
    const QPoint inViewport = list->viewport()->mapFromGlobal(global);
    if (!list->viewport()->rect().contains(inViewport))
        return nullptr;
    const int row = list->SubItemHitTest(inViewport).first;
    return row >= 0 ? Row(row) : nullptr;
}

#include "wizard/poses/PoseRowDelegate.h"

#include "wizard/poses/ListEdit.h"
#include "wizard/poses/PoseRows.h"
#include "wizard/poses/PosesList.h"
#include "wizard/poses/PosesModel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

CPoseRowDelegate::CPoseRowDelegate(CPosesList& list)
    : QAbstractItemDelegate(&list), list_(list), painter_(list) {}

QRect CPoseRowDelegate::EditorRect(int row) const {
    return painter_.EditorRect(row);
}

void CPoseRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const int row = index.row();
    // The painter lays the row out where the list shows it: moved so that the cell of `index`
    // lands on the place asked for.
    const QRect cell = list_.SubItemBounds(row, index.column());
    if (cell.isEmpty())
        return;
    const QModelIndex image = index.siblingAtColumn(pose_column::image);
    const QImage thumbnail = image.data(CPosesModel::ThumbnailRole).value<QImage>();
    const QVariant mark = image.data(CPosesModel::MarkRole);
    const bool hinted = list_.HotItem() == row && list_.HotSubItem() == pose_column::description;
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    painter->translate(option.rect.topLeft() - cell.topLeft());
    painter_.Draw(
        *painter, row, list_.ItemBounds(row), option.state.testFlag(QStyle::State_Selected), hinted,
        &thumbnail, image.data(CPosesModel::ComingRole).toBool(),
        mark.isValid() ? std::optional(static_cast<PictureMark>(mark.toInt())) : std::nullopt);
    painter->restore();
}

QSize CPoseRowDelegate::sizeHint(const QStyleOptionViewItem& /*option*/,
                                 const QModelIndex& /*index*/) const {
    return {0, itemHeight_};
}

QWidget* CPoseRowDelegate::createEditor(QWidget* /*parent*/, const QStyleOptionViewItem& /*option*/,
                                        const QModelIndex& /*index*/) const {
    // A child of the list rather than of its viewport, so that it is one of the list's own
    // children to assistive technology, beside the rows.
    auto* editor = new CListEdit(&list_);
    editor->setFont(list_.font());
    return editor;
}

void CPoseRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = static_cast<CListEdit*>(editor);
    edit->setText(index.data(Qt::EditRole).toString());
    edit->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
}

void CPoseRowDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    model->setData(index, static_cast<CListEdit*>(editor)->text(), Qt::EditRole);
}

void CPoseRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& /*option*/,
                                            const QModelIndex& index) const {
    // The editor is a child of the list, not of its viewport.
    editor->setGeometry(EditorRect(index.row()).translated(list_.viewport()->pos()));
}

std::optional<QAbstractItemDelegate::EndEditHint> CPoseRowDelegate::EndedBy(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return SubmitModelCache;
    case Qt::Key_Escape:
        return RevertModelCache;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return std::nullopt;
        // Shift+Tab arrives as Backtab, or as Tab with Shift held, depending on the window
        // system.
        return key.key() == Qt::Key_Backtab || (key.modifiers() & Qt::ShiftModifier)
                   ? EditPreviousItem
                   : EditNextItem;
    default:
        return std::nullopt;
    }
}

bool CPoseRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* editor = qobject_cast<CListEdit*>(watched);
    if (!editor)
        return QAbstractItemDelegate::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        // Caught before the editor would move the focus along the tab chain, or let Enter travel
        // on to the dialog's default button.
        if (const std::optional<EndEditHint> end = EndedBy(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            if (*end != RevertModelCache)
                emit commitData(editor);
            emit closeEditor(editor, *end);
            return true;
        }
        break;
    case QEvent::ShortcutOverride: {
        // Claimed here, so that no shortcut of the window takes them from the editor.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        const QWidget* next = QApplication::focusWidget();
        // The editor's own context menu takes the focus for a moment; editing goes on under it.
        // A click on the list took it: the list decides once it has the click.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason || next == &list_ ||
            next == list_.viewport())
            break;
        emit commitData(editor);
        emit closeEditor(editor, NoHint);
        break;
    }
    default:
        break;
    }
    return QAbstractItemDelegate::eventFilter(watched, event);
}

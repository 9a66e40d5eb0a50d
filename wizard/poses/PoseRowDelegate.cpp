#include "wizard/poses/PoseRowDelegate.h"

#include "wizard/poses/PoseRows.h"
#include "wizard/poses/PosesList.h"
#include "wizard/poses/PosesModel.h"

#include <QPainter>

CPoseRowDelegate::CPoseRowDelegate(CPosesList& list)
    : QAbstractItemDelegate(&list), list_(list), painter_(list) {}

QRect CPoseRowDelegate::EditorRect(int row) const {
    return painter_.EditorRect(row);
}

void CPoseRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const int row = index.row();
    const QModelIndex image = index.siblingAtColumn(pose_column::image);
    const QImage thumbnail = image.data(CPosesModel::ThumbnailRole).value<QImage>();
    const QVariant mark = image.data(CPosesModel::MarkRole);
    const bool hinted = list_.HotItem() == row && list_.HotSubItem() == pose_column::description;
    painter_.Draw(*painter, row, option.rect, option.state.testFlag(QStyle::State_Selected), hinted,
                  &thumbnail, image.data(CPosesModel::ComingRole).toBool(),
                  mark.isValid() ? std::optional(static_cast<PictureMark>(mark.toInt()))
                                 : std::nullopt);
}

QSize CPoseRowDelegate::sizeHint(const QStyleOptionViewItem& /*option*/,
                                 const QModelIndex& /*index*/) const {
    return {0, itemHeight_};
}

QWidget* CPoseRowDelegate::createEditor(QWidget* /*parent*/, const QStyleOptionViewItem& /*option*/,
                                        const QModelIndex& /*index*/) const {
    // The list's one editor, whatever the view offers to hold it.
    CListEdit* editor = list_.Editor();
    editor->setFont(list_.font());
    return editor;
}

void CPoseRowDelegate::destroyEditor(QWidget* /*editor*/, const QModelIndex& /*index*/) const {
    // The list keeps its editor for the next cell.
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

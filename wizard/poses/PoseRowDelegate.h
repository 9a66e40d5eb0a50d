#pragma once

#include "wizard/poses/PoseRowPainter.h"

#include <QAbstractItemDelegate>

class CPosesList;

// Draws each row of the poses list whole as CPoseRowPainter does, from what the model
// (CPosesModel) holds for it, with the hint frame over the description under the pointer; and
// edits a description in place in the list's own editor, which starts from the whole text the
// model holds and hands it back whole.
class CPoseRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit CPoseRowDelegate(CPosesList& list);

    // Every row this high, once known.
    void SetItemHeight(int height) { itemHeight_ = height; }
    // Where the description editor of `row` sits in the viewport, and where its hint frame is
    // drawn.
    QRect EditorRect(int row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    CPosesList& list_;
    CPoseRowPainter painter_;
    int itemHeight_ = 0;
};

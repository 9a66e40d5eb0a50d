#pragma once

#include "wizard/poses/PoseRowPainter.h"

#include <QAbstractItemDelegate>
#include <optional>

class CPosesList;
class QKeyEvent;

// Draws each row of the poses list whole as CPoseRowPainter does, from what the model
// (CPosesModel) holds for it, with the hint frame over the description under the pointer; and
// makes the in-place editor of a description (CListEdit), which starts from the whole text the
// model holds and hands it back whole.
//
// Watching the keys and the focus of its editor, it tells the list when the editing ends: Enter
// keeps the text, Escape drops it, Tab and Shift+Tab keep it and go on to the next or the previous
// row, and the focus leaving for elsewhere keeps it, but for the list itself, where the click that
// took the focus decides, and the editor's own context menu. None of these keys reaches the window
// around, so the dialog's default and cancel buttons stay still while the editor has the focus.
class CPoseRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT

public:
    explicit CPoseRowDelegate(CPosesList& list);

    // Every row this high, once known.
    void SetItemHeight(int height) { itemHeight_ = height; }
    // Where the description editor of `row` sits in the viewport, and where its hint frame is
    // drawn.
    QRect EditorRect(int row) const;

    // Draws the part of the row that falls in the cell of `index`, placed at `option.rect`: the
    // row whole where the list draws it, or one cell at a time, as for the picture a drag carries.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How `key` in the editor ends the editing, if it does.
    static std::optional<EndEditHint> EndedBy(const QKeyEvent& key);

    CPosesList& list_;
    CPoseRowPainter painter_;
    int itemHeight_ = 0;
};

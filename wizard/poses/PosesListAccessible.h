#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

class CPosesList;

// Has every poses list made from now on read through CPosesListAccessible; once per process.
void InstallPosesListAccessibility();

// Tells assistive technology of `event` (focus, selection) on row `row` of `list`.
void AnnouncePoseRow(CPosesList* list, int row, QAccessible::Event event);

// The poses list to assistive technology: a list, named as the widget is, whose items are its
// rows, each one item named by the row's Qt::AccessibleTextRole in the first column and described
// by the tooltips of its cells; while a cell is edited, the editor follows the rows as the last
// child, and it is what has the focus.
class CPosesListAccessible : public QAccessibleWidget {
public:
    explicit CPosesListAccessible(CPosesList* list);
    ~CPosesListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    CPosesList* List() const;
    // The item of `row`, made on first asking and kept while the row exists.
    QAccessibleInterface* Row(int row) const;

private:
    // Drops the items of rows the list no longer has.
    void ForgetGoneRows() const;

    mutable QHash<int, QAccessible::Id> rows_;
};

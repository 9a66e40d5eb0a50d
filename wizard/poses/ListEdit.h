#pragma once

#include <QLineEdit>

// The one-line editor laid over a cell of a list, with a thin border of its own. It decides
// nothing: the delegate that makes it watches its keys and its focus and tells the list when the
// editing ends (CPoseRowDelegate).
class CListEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CListEdit(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

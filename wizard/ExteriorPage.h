#pragma once

#include <QWizardPage>

class QLabel;

// The first and the last page: the watermark at the left, no header, a large title line.
class CExteriorPage : public QWizardPage {
    Q_OBJECT

public:
    CExteriorPage(int id, int adjacentId);

    int nextId() const override { return adjacentId_; }

    // The title font: the page font with its size scaled by 3/2, everything else unchanged.
    static QFont TitleFont(const QFont& pageFont);

protected:
    // The title label, named "title", already in the title font.
    QLabel* MakeTitle(const QString& text);

private:
    int adjacentId_;
};

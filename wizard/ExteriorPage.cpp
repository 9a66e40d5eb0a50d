#include "wizard/ExteriorPage.h"

#include "resources/ResourcePaths.h"
#include "wizard/DialogUnits.h"

#include <QLabel>
#include <QStyle>
#include <QStyleOption>
#include <QWizard>
#include <algorithm>

CExteriorPage::CExteriorPage(int id, int adjacentId) : adjacentId_(adjacentId) {
    setObjectName(QString::number(id));
    const QPixmap watermark = SharpPicture(watermarkPicturePath, devicePixelRatioF());
    setPixmap(QWizard::WatermarkPixmap, watermark);
    // Beside the watermark the page takes what an interior page takes of the window, and it is
    // as tall as the watermark, so the window keeps one size from the first page to the last.
    // An interior page sits within the window's margins, this one reaches to the window's
    // edges: it takes the margins' width as well.
    const CDialogUnits units(font());
    const QSize watermarkSize = watermark.deviceIndependentSize().toSize();
    QStyleOption window;
    window.state |= QStyle::State_Window;
    const int margins = style()->pixelMetric(QStyle::PM_LayoutLeftMargin, &window) +
                        style()->pixelMetric(QStyle::PM_LayoutRightMargin, &window);
    setMinimumSize(std::max(units.X(196), units.X(317) - watermarkSize.width()) + margins,
                   watermarkSize.height());
}

QFont CExteriorPage::TitleFont(const QFont& pageFont) {
    QFont font = pageFont;
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 3 / 2);
    else
        font.setPointSizeF(font.pointSizeF() * 3 / 2);
    return font;
}

QLabel* CExteriorPage::MakeTitle(const QString& text) {
    auto* title = new QLabel(text, this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(TitleFont(font()));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return title;
}

#include "wizard/InteriorPage.h"

CInteriorPage::CInteriorPage(int id, const QString& headerTitle, int adjacentId)
    : adjacentId_(adjacentId) {
    setObjectName(QString::number(id));
    setTitle(headerTitle);
    // The modern wizard style draws the header band only for pages with a subtitle; these
    // pages have nothing to say there, so the subtitle is a blank.
    setSubTitle(QStringLiteral(" "));
    const CDialogUnits units = Units();
    setMinimumSize(units.X(317), units.Y(143));
}

/*
 * Builds the first page: a title and a wrapped greeting stacked in a column. Margins, spacing and
 * the title's height are in dialog units taken from the page font, so the layout scales with the
 * font.
 */
#include "wizard/WelcomePage.h"

#include "wizard/DialogUnits.h"
#include "wizard/PageIds.h"

#include <QLabel>
#include <QVBoxLayout>

CWelcomePage::CWelcomePage() : CExteriorPage(page_id::welcome, page_id::action) {
    const CDialogUnits units(font());
    QLabel* title = MakeTitle(tr("Welcome to Velmora Character Wizard"));
    title->setMinimumHeight(units.Y(49));

    auto* body = new QLabel(
        tr("Velmora Character Wizard allows you to create a new character for subsequent "
           "use in Velmora products.\nClick Next to continue."),
        this);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(units.X(8), units.Y(16), units.X(4), 0);
    layout->setSpacing(units.Y(1));
    layout->addWidget(title);
    layout->addWidget(body);
    // The stretch keeps the title and text at the top when the page is taller than they need.
    layout->addStretch();
}

#include "wizard/OpenDescriptionPage.h"

#include "wizard/PageIds.h"

COpenDescriptionPage::COpenDescriptionPage(IInfo& info)
    : COpenFilePage(page_id::openDescription, QStringLiteral("Open Character Description File"),
                    QStringLiteral("Select the description file you would like to open, then "
                                   "click Next to continue."),
                    {{L"Description File (*.txt)", L"*.txt"}, {L"All Files (*.*)", L"*.*"}}),
      info_(info) {}

#include "wizard/OpenDescriptionPage.h"

#include "app/Dialogs.h"
#include "wizard/PageIds.h"

COpenDescriptionPage::COpenDescriptionPage(IInfo& info)
    : COpenFilePage(
          page_id::openDescription, tr("Open Character Description File"),
          tr("Select the description file you would like to open, then click Next to continue."),
          {{tr("Description File (*.txt)").toStdWString(), L"*.txt"}, AnyFileType()},
          tr("Loading the description file…")),
      info_(info) {}

#include "wizard/OpenPage.h"

#include "app/Dialogs.h"
#include "wizard/PageIds.h"

COpenPage::COpenPage(IInfo& info)
    : COpenFilePage(
          page_id::openPackage, tr("Open Existing Character Package"),
          tr("Select the character package you want to edit, then click Next to continue."),
          {{tr("Velmora Character (*.vmcharacter)").toStdWString(), L"*.vmcharacter"},
           AnyFileType()},
          tr("Opening the character package…")),
      info_(info) {}

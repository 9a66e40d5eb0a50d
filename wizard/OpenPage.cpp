#include "wizard/OpenPage.h"

#include "wizard/PageIds.h"

COpenPage::COpenPage(IInfo& info)
    : COpenFilePage(
          page_id::openPackage, QStringLiteral("Open Existing Character Package"),
          QStringLiteral("Select the character package you want to edit, then click "
                         "Next to continue."),
          {{L"Velmora Character (*.vmcharacter)", L"*.vmcharacter"}, {L"All Files (*.*)", L"*.*"}}),
      info_(info) {}

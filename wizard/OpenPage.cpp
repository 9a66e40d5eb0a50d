/*
 * Fills in the shared open-file form for character packages: the page id, captions, a filter for
 * the package extension with an any-file fallback, and object names. Opening goes through the
 * background work, and the path shown afterwards is read back from the document's package path.
 */
#include "wizard/OpenPage.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "wizard/BackgroundWork.h"
#include "wizard/PageIds.h"

COpenPage::COpenPage(const CCharacterDocument& document, CBackgroundWork& work, CWayBack& wayBack)
    : COpenFilePage(
          page_id::openPackage,
          Form{
              .headerTitle = tr("Open Existing Character Package"),
              .instruction = tr("Select the character package you want to edit, then click "
                                "Next to continue."),
              .filter = {{tr("Velmora Character (*.vmcharacter)").toStdWString(), L"*.vmcharacter"},
                         AnyFileType()},
              .workCaption = tr("Opening the character package…"),
              .pathName = QStringLiteral("packagePath"),
              .browseName = QStringLiteral("browsePackage")},
          wayBack),
      document_(document), work_(work) {}

std::wstring COpenPage::OpenedPath() const {
    return document_.record.packagePath;
}

// A null runner makes Open return without following any progress.
CWorkRunner* COpenPage::StartOpen(const std::wstring& path) {
    return work_.StartOpenPackage(path);
}

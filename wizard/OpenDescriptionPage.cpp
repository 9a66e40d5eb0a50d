/*
 * Fills in the shared open-file form for hand-written descriptions: the page id, captions, a .txt
 * filter with an any-file fallback, and object names. Opening is handed to the background work,
 * and the path shown afterwards is read back from the document's record.
 */
#include "wizard/OpenDescriptionPage.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "wizard/BackgroundWork.h"
#include "wizard/PageIds.h"

COpenDescriptionPage::COpenDescriptionPage(const CCharacterDocument& document,
                                           CBackgroundWork& work, CWayBack& wayBack)
    : COpenFilePage(
          page_id::openDescription,
          Form{.headerTitle = tr("Open Character Description File"),
               .instruction = tr("Select the description file you would like to open, then "
                                 "click Next to continue."),
               .filter = {{tr("Description File (*.txt)").toStdWString(), L"*.txt"}, AnyFileType()},
               .workCaption = tr("Loading the description file…"),
               .pathName = QStringLiteral("descriptionPath"),
               .browseName = QStringLiteral("browseDescription")},
          wayBack),
      document_(document), work_(work) {}

// Refresh shows this once a load has finished, so the path comes from the document rather than
// from the file dialog.
std::wstring COpenDescriptionPage::OpenedPath() const {
    return document_.record.descriptionPath;
}

// A null runner means nothing was started, and Open then leaves the page as it was.
CWorkRunner* COpenDescriptionPage::StartOpen(const std::wstring& path) {
    return work_.StartLoadDescription(path);
}

#pragma once

#include "app/Dialogs.h"
#include "wizard/InteriorPage.h"

#include <string>

class QLineEdit;

// The common form of the two open pages: a read-only path that only Browse can fill. The file
// is opened as soon as it is chosen, so Next is offered only once the document holds it.
class COpenFilePage : public CInteriorPage {
    Q_OBJECT

public:
    void Activate() override { Refresh(); }
    bool isComplete() const override;
    bool validatePage() override;

protected:
    COpenFilePage(int id, const QString& headerTitle, const QString& instruction,
                  FileFilter filter);

    // The file the document was last opened from; empty for a fresh character.
    virtual std::wstring OpenedPath() const = 0;
    // Opens `path` into the document; on false the user has been told why.
    virtual bool Open(const std::wstring& path) = 0;
    virtual void SetBackPage(int pageId) = 0;

private:
    void Browse();
    void Refresh();

    FileFilter filter_;
    QLineEdit* path_;
};

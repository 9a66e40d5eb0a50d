#pragma once

#include "app/Dialogs.h"
#include "wizard/InteriorPage.h"

#include <string>

class CProgressPanel;
class CWayBack;
class CWorkRunner;
class QLineEdit;
class QPushButton;

// The common form of the two open pages: a read-only path that only Browse can fill. The file
// is opened as soon as it is chosen, in the background with its progress shown on the page, so
// Next is offered only once the document holds it.
//
// The path is there to be read and copied, not typed into: Tab passes it by for Browse, a click
// or its label's Alt key still reaches it.
class COpenFilePage : public CInteriorPage {
    Q_OBJECT

public:
    void Activate() override { Refresh(); }
    bool isComplete() const override;
    bool validatePage() override;
    QWidget* FirstField() const override;

    // Opens `path` as Browse would with it chosen, and once it has opened goes on to the next
    // page; a file that does not open is reported and the page stays.
    void OpenAndGoOn(const std::wstring& path);

protected:
    // What the page opens: the words it shows, the files it offers, and the object names of its
    // path and its Browse.
    struct Form {
        QString headerTitle;
        QString instruction;
        FileFilter filter;
        // What the page does while the file opens.
        QString workCaption;
        QString pathName;
        QString browseName;
    };

    COpenFilePage(int id, Form form, CWayBack& wayBack);

    // The file the document was last opened from; empty for a fresh character.
    virtual std::wstring OpenedPath() const = 0;
    // Starts opening `path` into the document in the background and returns the runner doing
    // it. On failure the user is told why and the document stays as it was.
    virtual CWorkRunner* StartOpen(const std::wstring& path) = 0;

private:
    void Browse();
    void Open(const std::wstring& path, bool goOn);
    void Refresh();

    int id_;
    FileFilter filter_;
    CWayBack& wayBack_;
    QLineEdit* path_;
    QPushButton* browse_;
    CProgressPanel* progress_;
};

#pragma once

#include "wizard/InteriorPage.h"

#include <string>

class CBackgroundWork;
class CCharacterDocument;
class CProgressPanel;
class QLineEdit;

// Package name and destination folder; Next writes the package, and only a written package
// leads on to the finish page. The writing runs in the background with its progress shown on
// the page; a cancelled or failed save stays here.
class CSavePage : public CInteriorPage {
    Q_OBJECT

public:
    CSavePage(CCharacterDocument& document, CBackgroundWork& work);

    // The folder and the name joined, with the package extension always appended.
    static std::wstring BuildPackagePath(const std::wstring& folder, const std::wstring& name);
    // The stored package name, or the character's name while none is stored.
    static std::wstring PackageName(const CCharacterDocument& document);
    // Where the document's package goes, or went.
    static std::wstring PackagePath(const CCharacterDocument& document);

    void Activate() override;
    bool isComplete() const override;
    QWidget* FirstField() const override;
    bool validatePage() override;

private:
    void Browse();
    // The typed folder made absolute, once it is known to be a folder the package can be
    // written into; otherwise the user is told why not, and the result is empty.
    QString CheckedFolder(const QString& typed);
    // Whether the typed name, with the package extension, can name a file in `folder` (a
    // checked one); otherwise the user is told why not and the name field takes the focus.
    bool CheckName(const QString& name, const QString& folder);

    QLineEdit* name_;
    QLineEdit* folder_;
    CProgressPanel* progress_;
    CCharacterDocument& document_;
    CBackgroundWork& work_;
    // Set when the background save has written the package, for the Next that it then presses.
    bool written_ = false;
};

#pragma once

#include "wizard/OpenFilePage.h"

class CBackgroundWork;
class CCharacterDocument;

// Picks an existing package to edit; the package is opened into the document at once.
class COpenPage : public COpenFilePage {
    Q_OBJECT

public:
    COpenPage(const CCharacterDocument& document, CBackgroundWork& work, CWayBack& wayBack);

protected:
    std::wstring OpenedPath() const override;
    CWorkRunner* StartOpen(const std::wstring& path) override;

private:
    const CCharacterDocument& document_;
    CBackgroundWork& work_;
};

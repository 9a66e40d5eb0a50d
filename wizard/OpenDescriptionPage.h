#pragma once

#include "wizard/OpenFilePage.h"

class CBackgroundWork;
class CCharacterDocument;

// Picks a hand-written description file; it is loaded into the document at once.
class COpenDescriptionPage : public COpenFilePage {
    Q_OBJECT

public:
    COpenDescriptionPage(const CCharacterDocument& document, CBackgroundWork& work,
                         CWayBack& wayBack);

protected:
    std::wstring OpenedPath() const override;
    CWorkRunner* StartOpen(const std::wstring& path) override;

private:
    const CCharacterDocument& document_;
    CBackgroundWork& work_;
};

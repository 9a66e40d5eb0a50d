#pragma once

#include "wizard/ExteriorPage.h"

#include <string>

class CCharacterDocument;
class QLabel;

// Reached only after the package was written; says where it went, offers its folder in the file
// manager, and Finish merely closes the wizard.
class CFinishPage : public CExteriorPage {
    Q_OBJECT

public:
    explicit CFinishPage(const CCharacterDocument& document);

    void initializePage() override;

private:
    void ShowFolder();

    const CCharacterDocument& document_;
    QLabel* path_;
};

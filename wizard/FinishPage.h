#pragma once

#include "wizard/ExteriorPage.h"

// Reached only after the package was written; Finish merely closes the wizard.
class CFinishPage : public CExteriorPage {
    Q_OBJECT

public:
    CFinishPage();
};

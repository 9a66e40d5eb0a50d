/*
 * Declares the wizard's first page, laid out entirely in its constructor.
 */
#pragma once

#include "wizard/ExteriorPage.h"

class CWelcomePage : public CExteriorPage {
    Q_OBJECT

public:
    CWelcomePage();
};

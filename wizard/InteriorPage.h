#pragma once

#include "characters/character/Character.h"
#include "characters/export/ExportSettings.h"
#include "wizard/DialogUnits.h"

#include <QWizardPage>

// A page between the welcome and the finish page: header band with its title and the logo,
// no subtitle. The wizard calls Activate() every time the page becomes current, whichever
// way the user came, because what a page shows must follow the document.
class CInteriorPage : public QWizardPage {
    Q_OBJECT

public:
    CInteriorPage(int id, const QString& headerTitle, int adjacentId);

    virtual void Activate() {}
    // Where the focus goes whenever the page is shown: the field a person would type into first.
    // Null leaves it where the wizard puts it.
    virtual QWidget* FirstField() const { return nullptr; }
    // Whether a field holds an edit not yet made a change of the document (the text being typed
    // into a field, committed once the field is left), so that the wizard can tell whether
    // closing would lose anything beside what the undo stack holds.
    virtual bool HoldsUncommittedEdit() const { return false; }

    int nextId() const override { return adjacentId_; }

protected:
    CDialogUnits Units() const { return CDialogUnits(font()); }

private:
    int adjacentId_;
};
